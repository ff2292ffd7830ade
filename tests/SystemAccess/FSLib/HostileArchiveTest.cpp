/*
 * Builds tar archives from Item lists with hostilearchive::tarOf and extracts them with ArchiveIn
 * in a child process. Every test then checks that nothing outside the destination folder changed.
 * The fixture snapshots type, mode, link count and content of everything outside box/dest before
 * and after each extraction. The child reports through its exit code whether Read succeeded and
 * whether ArchiveIn flagged a failure, while its stderr becomes the log searched for refusal
 * lines. RefusedArchiveTest runs the entries that must be refused. The TEST_F cases cover entries
 * that must be extracted, rewritten below the destination or stripped of special mode bits.
 */
#include "tests/SystemAccess/FSLib/HostileArchive.h"
#include "SystemAccess/FSLib/ArchiveIn.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Archives from USB sticks and the network must not reach outside the folder
// they are extracted to. Layout of every test:
//   <tmp>/hostile.tar            the archive
//   <tmp>/box/dest/              the destination (the current folder when
//                                no destination is given)
//   <tmp>/box/outside/victim.txt a file that must stay as it is
// "@" in paths and link targets stands for <tmp>.

namespace {

using hostilearchive::Item;
using hostilearchive::Kind;
using hostilearchive::resolved;
using hostilearchive::tarOf;

// read is true only when both Open and Read returned true. failed mirrors ArchiveIn::failed(). log
// is the child's stderr.
struct Extraction
{
    bool read = false;
    bool failed = false;
    QString log;
};

class HostileArchiveTest : public ::testing::Test
{
protected:
    // victim.txt holds "original", so any write through a link or an escaping path changes the
    // outside snapshot.
    void SetUp() override
    {
        ASSERT_TRUE(dir.write("box/outside/victim.txt", "original"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("box/dest")));
    }

    // Replaces "@" in item paths, link targets and expected log lines, so absolute paths point
    // into this test's temp folder.
    std::string root() const { return dir.path().toStdString(); }
    QString destination() const { return dir.filePath("box/dest"); }

    // Extracts every entry in a child process, below the destination or, with
    // useDestination off, into the current folder set to the destination.
    // Nothing outside the destination may change.
    Extraction extract(const std::vector<Item>& items, bool extractLinks, bool useDestination = true)
    {
        dir.write("hostile.tar", tarOf(items, root()));
        // Taken after the archive is written, so the archive itself counts as unchanged and only
        // the extraction can alter the snapshot.
        const QMap<QString, QString> before = outside();
        const QByteArray archivePath = dir.localPath("hostile.tar");
        const QByteArray dest = dir.localPath("box/dest");
        const platform::ProcessResult child = testsupport::ChildProcess::run(
            [&] {
                // Exit code 8 lies outside the 0–3 range accepted below, so a failed chdir fails
                // the test instead of extracting into the wrong folder.
                if (!useDestination && ::chdir(dest.constData()) != 0)
                    return 8;
                DummyArchiveOwner owner;
                ArchiveIn in(&owner);
                in.setExtractSymLinks(extractLinks);
                // Read runs only if Open succeeded. A null destination makes it extract relative
                // to the current folder set above.
                const bool read = in.Open(archivePath) && in.Read("*", nullptr, useDestination ? dest : nullptr);
                // Packs two flags into the exit code. For example, 2 means Read returned false and
                // failed() is set, as every refused case expects, while 1 means a clean read.
                return (read ? 1 : 0) | (in.failed() ? 2 : 0);
            },
            testsupport::hangBoundMs());
        // Codes 0 to 3 are the only ones the lambda yields after extracting. Anything else, or a
        // child that never started, means the extraction result cannot be trusted.
        EXPECT_TRUE(child.started && child.exitCode >= 0 && child.exitCode < 4) << child.errors.constData();
        EXPECT_EQ(outside(), before);
        return {(child.exitCode & 1) != 0, (child.exitCode & 2) != 0, QString::fromLocal8Bit(child.errors)};
    }

    // Type, mode, link count and content (or link target) of everything that
    // is not below the destination.
    QMap<QString, QString> outside() const
    {
        QMap<QString, QString> state;
        // Hidden and System are included so dot files, dangling links and special files outside
        // the destination are compared too.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The trailing '/' keeps a sibling such as box/dest2 from being skipped as if it were
            // below box/dest.
            if (path == destination() || path.startsWith(destination() + '/'))
                continue;
            // lstat records a link itself rather than what it points to, so a replaced link or a
            // retargeted one shows as a change.
            struct stat status;
            ::lstat(QFile::encodeName(path).constData(), &status);
            QFile file(path);
            const QByteArray content =
                S_ISLNK(status.st_mode)
                    ? QFile::symLinkTarget(path).toLocal8Bit()
                    : (S_ISREG(status.st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            // The link count is part of the entry. A new hard link to victim.txt raises it from 1
            // to 2 and shows up even though the content is unchanged.
            state.insert(path,
                         QString("%1 %2 %3").arg(status.st_mode, 0, 8).arg(status.st_nlink).arg(QString(content)));
        }
        return state;
    }

    // Uses lstat and keeps the type bits, so callers can tell a link from a folder. Returns 0 when
    // the entry is missing.
    mode_t modeOf(const QString& relative) const
    {
        struct stat status;
        return ::lstat(dir.localPath("box/dest/" + relative).constData(), &status) == 0 ? status.st_mode : 0;
    }

    testsupport::TempDir dir;
};

// what names the test instance. log is searched for after its "@" is replaced by the temp path.
struct HostileCase
{
    const char* what;
    std::vector<Item> items;
    bool extractLinks;
    bool useDestination;
    const char* log; // expected among the messages
};

class RefusedArchiveTest : public HostileArchiveTest, public ::testing::WithParamInterface<HostileCase>
{
};

// The read fails with a clear line (and nothing outside the destination is
// created or changed).
TEST_P(RefusedArchiveTest, FailsWithAClearLine)
{
    const HostileCase& c = GetParam();
    const Extraction result = extract(c.items, c.extractLinks, c.useDestination);
    EXPECT_FALSE(result.read);
    EXPECT_TRUE(result.failed);
    // The expected line names the entry and the reason for refusing, e.g. "'..' in the path" or
    // "link target outside the destination".
    EXPECT_TRUE(result.log.contains(QString::fromStdString(resolved(c.log, root())))) << qPrintable(result.log);
    // Every refused archive must also leave this error when ArchiveIn is torn down.
    EXPECT_TRUE(result.log.contains("AIn\tDestroy() ERROR IN PROCESS"));
}

// Instance names come from what, e.g. Archives/RefusedArchiveTest.FailsWithAClearLine/dot_dot.
// Each name must therefore be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Archives, RefusedArchiveTest,
    ::testing::Values(HostileCase{"dot_dot",
                                  {{Kind::File, "../../escape.txt", "x"}},
                                  false,
                                  true,
                                  "AIn\trefusing\t'../../escape.txt'\t'..' in the path"},
                      HostileCase{"dot_dot_inside",
                                  {{Kind::Folder, "sub"}, {Kind::File, "sub/../../outside/victim.txt", "PWNED"}},
                                  false,
                                  true,
                                  "AIn\trefusing\t'sub/../../outside/victim.txt'\t'..' in the path"},
                      HostileCase{"absolute_without_destination",
                                  {{Kind::File, "@/box/outside/victim.txt", "PWNED"}},
                                  false,
                                  false,
                                  "AIn\trefusing\t'@/box/outside/victim.txt'\tabsolute path"},
                      HostileCase{"link_out_then_write_through_it",
                                  {{Kind::SymLink, "lnk", "@/box/outside"}, {Kind::File, "lnk/evil.txt", "PWNED"}},
                                  true,
                                  true,
                                  "AIn\trefusing\t'lnk'\tlink target outside the destination"},
                      HostileCase{
                          "relative_link_out",
                          {{Kind::SymLink, "sub/lnk", "../../outside"}, {Kind::File, "sub/lnk/evil.txt", "PWNED"}},
                          true,
                          true,
                          "AIn\trefusing\t'sub/lnk'\tlink target outside the destination"},
                      HostileCase{"link_in_place_of_the_destination",
                                  {{Kind::SymLink, "./", "outside"}, {Kind::File, "pwned", "PWNED"}},
                                  true,
                                  true,
                                  "AIn\trefusing\t'./'\tthe destination itself"},
                      HostileCase{"file_in_place_of_the_destination",
                                  {{Kind::File, ".", "PWNED"}},
                                  false,
                                  true,
                                  "AIn\trefusing\t'.'\tthe destination itself"},
                      HostileCase{"link_up_through_a_link_to_the_destination",
                                  {{Kind::SymLink, "x", "."}, {Kind::SymLink, "b", "x/.."}},
                                  true,
                                  true,
                                  "AIn\trefusing\t'b'\tlink target outside the destination"},
                      HostileCase{"link_up_through_a_link_up",
                                  {{Kind::Folder, "d"}, {Kind::SymLink, "d/x", ".."}, {Kind::SymLink, "b", "d/x/.."}},
                                  true,
                                  true,
                                  "AIn\trefusing\t'b'\tlink target outside the destination"},
                      HostileCase{"link_up_through_a_name_linked_later",
                                  {{Kind::SymLink, "b", "x/.."}, {Kind::SymLink, "x", "."}},
                                  true,
                                  true,
                                  "AIn\trefusing\t'b'\tlink target outside the destination"},
                      HostileCase{"write_through_a_link_that_replaced_a_folder",
                                  {{Kind::Folder, "d"}, {Kind::SymLink, "d", "e"}, {Kind::File, "d/x", "x"}},
                                  true,
                                  true,
                                  "AIn\trefusing\t'd/x'\tpath through a symbolic link"},
                      HostileCase{"hard_link_up",
                                  {{Kind::HardLink, "hl", "../outside/victim.txt"}},
                                  false,
                                  true,
                                  "AIn\trefusing\t'hl'\thard link target outside the destination"},
                      HostileCase{"absolute_hard_link_without_destination",
                                  {{Kind::HardLink, "hl", "@/box/outside/victim.txt"}},
                                  false,
                                  false,
                                  "AIn\trefusing\t'hl'\thard link target outside the destination"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.what); });

// pre already exists in the destination as a link to box/outside. A file whose path passes through
// it must be refused, not written into box/outside.
TEST_F(HostileArchiveTest, PathThroughALinkAlreadyInTheDestinationIsRefused)
{
    ASSERT_EQ(::symlink(dir.localPath("box/outside").constData(), dir.localPath("box/dest/pre").constData()), 0);
    const Extraction result = extract({{Kind::File, "pre/evil.txt", "PWNED"}}, true);
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.log.contains("AIn\trefusing\t'pre/evil.txt'\tpath through a symbolic link"));
}

// The target pre/victim.txt looks local, but pre resolves to box/outside, so the link must be
// judged by where it really ends up.
TEST_F(HostileArchiveTest, LinkThroughALinkAlreadyInTheDestinationIsResolved)
{
    ASSERT_EQ(::symlink(dir.localPath("box/outside").constData(), dir.localPath("box/dest/pre").constData()), 0);
    const Extraction result = extract({{Kind::SymLink, "b", "pre/victim.txt"}}, true);
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.log.contains("AIn\trefusing\t'b'\tlink target outside the destination"));
}

// sub/y → x → ../cur/f → lib/f. Every step stays inside, so the whole chain is extracted and
// reading sub/y yields the file's "f".
TEST_F(HostileArchiveTest, LinksThroughEarlierLinksInsideAreExtracted)
{
    const Extraction result = extract({{Kind::File, "lib/f", "f"},
                                       {Kind::SymLink, "cur", "lib"},
                                       {Kind::SymLink, "sub/x", "../cur/f"},
                                       {Kind::SymLink, "sub/y", "x"}},
                                      true);
    EXPECT_TRUE(result.read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(dir.read("box/dest/sub/y"), QByteArray("f"));
}

// Both pre and victim.txt start as links out of the destination. The archive's folder and file
// must replace these links rather than write through them. The outside snapshot check confirms
// that box/outside/victim.txt keeps "original".
TEST_F(HostileArchiveTest, LinkInTheWayIsReplacedNotFollowed)
{
    ASSERT_EQ(::symlink(dir.localPath("box/outside").constData(), dir.localPath("box/dest/pre").constData()), 0);
    ASSERT_EQ(::symlink(dir.localPath("box/outside/victim.txt").constData(),
                        dir.localPath("box/dest/victim.txt").constData()),
              0);
    const Extraction result = extract({{Kind::Folder, "pre", "", 0700}, {Kind::File, "victim.txt", "PWNED"}}, false);
    EXPECT_TRUE(result.read);
    // S_IFDIR with 0700 shows pre is now a real folder with the archive's mode, not the old link.
    EXPECT_EQ(modeOf("pre"), static_cast<mode_t>(S_IFDIR | 0700));
    EXPECT_EQ(dir.read("box/dest/victim.txt"), QByteArray("PWNED"));
}

TEST_F(HostileArchiveTest, AbsoluteHardLinkTargetIsTakenBelowTheDestination)
{
    // dir.path() is absolute, so this is the absolute target re-rooted below the destination.
    const QString mirror = "box/dest/" + dir.path() + "/box/outside/victim.txt";
    ASSERT_TRUE(dir.write(mirror, "mirror"));
    // The hard link resolves to the mirror below the destination, so the real victim.txt gains no
    // extra link.
    const Extraction result = extract({{Kind::HardLink, "hl", "@/box/outside/victim.txt"}}, false);
    EXPECT_TRUE(result.read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(dir.read("box/dest/hl"), QByteArray("mirror"));
}

// With links off the link entry is only logged and skipped. The later lnk/evil.txt then creates
// lnk as an ordinary folder inside the destination.
TEST_F(HostileArchiveTest, LinkOutIsSkippedWhenLinksAreOff)
{
    const Extraction result =
        extract({{Kind::SymLink, "lnk", "@/box/outside"}, {Kind::File, "lnk/evil.txt", "PWNED"}}, false);
    EXPECT_TRUE(result.read);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(result.log.contains("AIn\tskipping link\tlnk"));
    EXPECT_TRUE(S_ISDIR(modeOf("lnk")));
    EXPECT_EQ(dir.read("box/dest/lnk/evil.txt"), QByteArray("PWNED"));
}

TEST_F(HostileArchiveTest, LinkInsideIsExtractedWhenLinksAreOn)
{
    const Extraction result = extract({{Kind::File, "sub/f", "f"}, {Kind::SymLink, "sub/lnk", "../sub/f"}}, true);
    EXPECT_TRUE(result.read);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(S_ISLNK(modeOf("sub/lnk")));
    // symLinkTarget returns the resolved absolute path, so the relative ../sub/f must point back
    // to destination/sub/f.
    EXPECT_EQ(QFile::symLinkTarget(destination() + "/sub/lnk"), destination() + "/sub/f");
}

TEST_F(HostileArchiveTest, AbsolutePathGoesBelowTheDestination)
{
    const Extraction result = extract({{Kind::File, "@/box/outside/victim.txt", "PWNED"}}, false);
    EXPECT_TRUE(result.read);
    // The leading '/' of the absolute entry path is kept below the destination, giving
    // box/dest/<tmp>/box/outside/victim.txt.
    EXPECT_EQ(dir.read("box/dest/" + dir.path() + "/box/outside/victim.txt"), QByteArray("PWNED"));
}

// A link count of 2 on a shows that b is a true hard link to the extracted a, not a copy.
TEST_F(HostileArchiveTest, HardLinkTargetMovesBelowTheDestination)
{
    const Extraction result = extract({{Kind::File, "a", "one"}, {Kind::HardLink, "b", "a"}}, false);
    EXPECT_TRUE(result.read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(dir.read("box/dest/b"), QByteArray("one"));
    struct stat status;
    ASSERT_EQ(::stat(dir.localPath("box/dest/a").constData(), &status), 0);
    EXPECT_EQ(status.st_nlink, 2u);
}

// 04755 and 02755 lose the setuid and setgid bits to become 0755, and 01777 loses the sticky bit
// to become 0777.
TEST_F(HostileArchiveTest, SpecialModeBitsAreNeverRestored)
{
    const Extraction result = extract({{Kind::File, "suid", "#!/bin/sh\n", 04755},
                                       {Kind::File, "sgid", "#!/bin/sh\n", 02755},
                                       {Kind::Folder, "sticky", "", 01777}},
                                      false);
    EXPECT_TRUE(result.read);
    EXPECT_EQ(modeOf("suid") & 07777, 0755u);
    EXPECT_EQ(modeOf("sgid") & 07777, 0755u);
    EXPECT_EQ(modeOf("sticky") & 07777, 0777u);
}

} // namespace
