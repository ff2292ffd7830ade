// The rule for the file paths of link resources, over a real folder with
// files, folders and symbolic links inside and outside it.

#include "Interfaces/DataInterface/DesktopResourcePath.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

// One row of the parameterised table: the name gtest shows, the path relative to the base folder
// (or an absolute path after "@" is replaced), and the verdict the resolver must give.
struct PathCase
{
    const char* name;
    QString path; // "@" stands for the temporary folder
    ResourcePathVerdict verdict;
};

// gtest looks for a PrintTo overload next to the parameter type, so failure messages print just
// the case name instead of the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResourcePathTest : public ::testing::TestWithParam<PathCase>
{
protected:
    // Builds base/a.png, base/sub/b.png, an empty folder base/empty and a file "secret" beside
    // base, so secret is outside the base folder. It then adds four symbolic links: via to sub,
    // alias.png to a.png, out.png to ../secret, and dangling.png to gone.png, which is never made.
    // Any ASSERT failing here stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.write("base/a.png", "a"));
        ASSERT_TRUE(dir.write("base/sub/b.png", "b"));
        ASSERT_TRUE(dir.write("secret", "s"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("base/empty")));
        // Relative link targets resolve from the link's own folder, so "sub" here means base/sub
        // and "../secret" below means the file beside base.
        ASSERT_EQ(::symlink("sub", dir.localPath("base/via").constData()), 0);
        ASSERT_EQ(::symlink("a.png", dir.localPath("base/alias.png").constData()), 0);
        ASSERT_EQ(::symlink("../secret", dir.localPath("base/out.png").constData()), 0);
        ASSERT_EQ(::symlink("gone.png", dir.localPath("base/dangling.png").constData()), 0);
    }

    testsupport::TempDir dir;
};

// Only a usable path gives a file, and that file lies in the base folder
// under the path.
TEST_P(ResourcePathTest, Verdict)
{
    // The Absolute case becomes the full path of the existing base/a.png, so its refusal shows
    // that absolute paths are refused even when they point at a real file inside the base.
    const QString path = QString(GetParam().path).replace(QLatin1Char('@'), dir.path());
    // Pre-filled so the test catches a resolver that leaves the out-parameter untouched: every
    // verdict other than Usable must clear it.
    QString file = QStringLiteral("stale");
    EXPECT_EQ(resolveResourcePath(dir.filePath("base"), path, file), GetParam().verdict);
    // For a usable path the file is the base folder joined with the path unchanged, e.g.
    // "sub/b.png" gives <temp>/base/sub/b.png.
    if (GetParam().verdict == ResourcePathVerdict::Usable)
        EXPECT_EQ(file, dir.filePath("base/" + path));
    else
        EXPECT_TRUE(file.isEmpty());
}

// Missing is only for well-formed names whose file or folder is absent. Every path with an empty,
// "." or ".." component, a backslash, a NUL, an absolute start, a folder or file in the wrong
// place, or a link anywhere on the way is Refused. This holds even when the target stays inside
// the base, as in UpAndBackIn and LinkToAFileInside.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResourcePathTest,
    ::testing::Values(PathCase{"BareName", "a.png", ResourcePathVerdict::Usable},
                      PathCase{"InASubFolder", "sub/b.png", ResourcePathVerdict::Usable},
                      PathCase{"MissingFile", "none.png", ResourcePathVerdict::Missing},
                      PathCase{"MissingFolderOnTheWay", "none/b.png", ResourcePathVerdict::Missing},
                      PathCase{"Empty", "", ResourcePathVerdict::Refused},
                      PathCase{"Absolute", "@/base/a.png", ResourcePathVerdict::Refused},
                      PathCase{"UpAndOut", "../secret", ResourcePathVerdict::Refused},
                      PathCase{"UpTwice", "../../secret", ResourcePathVerdict::Refused},
                      PathCase{"UpAndBackIn", "sub/../a.png", ResourcePathVerdict::Refused},
                      PathCase{"Dot", "./a.png", ResourcePathVerdict::Refused},
                      PathCase{"EmptyComponent", "sub//b.png", ResourcePathVerdict::Refused},
                      PathCase{"TrailingSlash", "sub/", ResourcePathVerdict::Refused},
                      PathCase{"Backslash", "sub\\b.png", ResourcePathVerdict::Refused},
                      PathCase{"Nul", QString("a.png") + QChar(0) + "x", ResourcePathVerdict::Refused},
                      PathCase{"Folder", "empty", ResourcePathVerdict::Refused},
                      PathCase{"FileOnTheWay", "a.png/b.png", ResourcePathVerdict::Refused},
                      PathCase{"LinkToAFileInside", "alias.png", ResourcePathVerdict::Refused},
                      PathCase{"LinkToAFileOutside", "out.png", ResourcePathVerdict::Refused},
                      PathCase{"DanglingLink", "dangling.png", ResourcePathVerdict::Refused},
                      PathCase{"LinkOnTheWay", "via/b.png", ResourcePathVerdict::Refused}));

} // namespace
