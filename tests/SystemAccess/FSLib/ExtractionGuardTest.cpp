/*
 * Tests ExtractionGuard on a real folder tree that contains symbolic links. linkStaysInside
 * decides whether a link's target, read from the link's own folder, ends up under the root.
 * pathRefusal gives nullptr for an acceptable path or a fixed reason string otherwise. written
 * reports paths as they are created, and a folder later replaced by a link is refused from then
 * on.
 */
#include "SystemAccess/FSLib/ExtractionGuard.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Below the root: folders a/b, the file a/f, the links up -> .. (in a),
// self -> . , abs -> / and loop -> loop.
class ExtractionGuardTest : public ::testing::Test
{
protected:
    // The tree and its links are built first, and the guard is bound to root last.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("root/a/b")));
        ASSERT_TRUE(dir.write("root/a/f", "f"));
        for (const auto& link : {std::make_pair("a/up", ".."), std::make_pair("self", "."), std::make_pair("abs", "/"),
                                 std::make_pair("loop", "loop")})
            ASSERT_EQ(::symlink(link.second, dir.localPath(QString("root/") + link.first).constData()), 0);
        guard.reset(dir.localPath("root"));
    }

    testsupport::TempDir dir;
    ExtractionGuard guard;
};

TEST_F(ExtractionGuardTest, LinkTargetsAreResolvedOnDisk)
{
    // Each case gives where the link would be created, its target text, and whether that target
    // must stay under root.
    const struct
    {
        const char* link;
        const char* target;
        bool inside;
    } cases[] = {
        {"x", "a/f", true},           {"a/b/x", "../../a/f", true},
        {"a/b/x", "../../..", false}, {"x", "a/up", true},
        {"x", "a/up/a", true},        {"a/x", "up/self", true},
        {"x", "self/..", false},      {"x", "a/..", false},
        {"x", "missing/../a", false}, {"x", "abs", false},
        {"x", "abs/tmp", false},      {"x", "loop/a", false},
        {"x", "/root/a", false},      {"x", "", false},
        {"x", "later/name", true},
    };
    // For example, a/x -> up/self goes a/up to root and self to root again, so it stays inside,
    // while x -> self/.. climbs from root to its parent. Targets naming components that don't
    // exist are accepted, as with later/name, except when '..' comes after them.
    for (const auto& c : cases)
        EXPECT_EQ(guard.linkStaysInside(c.link, c.target), c.inside) << c.link << " -> " << c.target;
}

TEST_F(ExtractionGuardTest, PathsAreRefusedForTheirShapeOrALinkOnTheWay)
{
    // A null refusal means the path is accepted, even through folders that don't exist yet, such
    // as a/new.
    const struct
    {
        const char* path;
        const char* refusal;
    } cases[] = {
        {"a/b/new", nullptr},
        {"a/new/deeper", nullptr},
        {".", "the destination itself"},
        {"./a/..", "'..' in the path"},
        {"self/x", "path through a symbolic link"},
        {"a/up/x", "path through a symbolic link"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(guard.pathRefusal(c.path), c.refusal) << c.path;
}

TEST_F(ExtractionGuardTest, AFolderReplacedByALinkIsNoLongerTrusted)
{
    // The same path a/b/x is accepted before a/b becomes a link to itself and refused once that
    // replacement is reported through written.
    ASSERT_EQ(guard.pathRefusal("a/b/x"), nullptr);
    guard.written("a/b/x", false);
    ASSERT_TRUE(QDir(dir.filePath("root/a/b")).removeRecursively());
    ASSERT_EQ(::symlink(".", dir.localPath("root/a/b").constData()), 0);
    guard.written("a/b", false);
    EXPECT_STREQ(guard.pathRefusal("a/b/x"), "path through a symbolic link");
}

} // namespace
