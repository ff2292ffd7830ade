/*
 * Tests PersistentFileLayer, which hands out integer handles for reading, writing and appending
 * files under one root folder. Write and append handles fill "<name>.tmp", which replaces the
 * target when the handle is closed. Building a layer scans the root: it creates a missing root and
 * removes temporaries that lie beside an existing target. The fixture builds each layer over a
 * fresh temporary folder and captures Qt messages, so tests can check both the files and the exact
 * reports. Cases that need process-wide limits, dropped rights, or a possible hang run in child
 * processes. The last tests pin the meta-object interface and its use from QML.
 */
#include "SystemAccess/FSLib/PersistentFileLayer.h"
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/SystemAccess/FSLib/InterruptedSaves.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/SystemAccess/FSLib/ReadOnlyFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PersistentFileLayerTest : public ::testing::Test
{
protected:
    // path gives the full path inside the test folder as a QString. local gives the same path as
    // bytes for the POSIX calls.
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QByteArray local(const QString& relative) const { return dir.localPath(relative); }

    // A fixed text printed through DebugDumpAt.
    bool reported(const QString& text) const { return capture.contains("DD: " + text + " at line "); }

    // stat follows links, so a hard-linked name reports the inode it shares with the target. The
    // result is -1 when stat fails.
    long inode(const QString& relative) const
    {
        struct stat info;
        return ::stat(local(relative).constData(), &info) == 0 ? static_cast<long>(info.st_ino) : -1;
    }

    // Lists every "*.tmp" below the test folder, relative to it. Without FollowSymlinks the
    // iterator does not descend through a linked folder, so a file reached through a link is
    // listed once, under its real folder.
    QStringList temporaries() const
    {
        QStringList found;
        QDirIterator entries(dir.path(), {"*.tmp"}, QDir::AllEntries, QDirIterator::Subdirectories);
        while (entries.hasNext())
            found << QDir(dir.path()).relativeFilePath(entries.next());
        return found;
    }

    // Building the layer runs its scan at once. The layer is kept in the fixture, so the returned
    // reference stays valid until the next call or the end of the test.
    PersistentFileLayer& layerOver(const QString& relative)
    {
        m_layer = std::make_unique<PersistentFileLayer>(path(relative), QLatin1Char('/'));
        return *m_layer;
    }

    testsupport::TempDir dir;
    testsupport::QtMessageCapture capture;

private:
    // Declared after dir and capture, so it is destroyed first. The layer's destructor then still
    // writes into the capture and still finds its folder.
    std::unique_ptr<PersistentFileLayer> m_layer;
};

// A temporary is removed only when a file named like it without ".tmp" exists. packed.tmp stays
// because "packed" does not exist; "packed.lzo" is a different name. The scan descends into
// sub/deeper.
TEST_F(PersistentFileLayerTest, ScanRemovesUnfinishedSavesBesideIntactTargets)
{
    ASSERT_TRUE(dir.write("root/data.xml", "target"));
    ASSERT_TRUE(dir.write("root/data.xml.tmp", "unfinished"));
    ASSERT_TRUE(dir.write("root/alone.xml.tmp", "no target"));
    ASSERT_TRUE(dir.write("root/packed.lzo", "compressed target"));
    ASSERT_TRUE(dir.write("root/packed.tmp", "temporary file of a compressed save"));
    ASSERT_TRUE(dir.write("root/sub/deeper/user.xml", "user"));
    ASSERT_TRUE(dir.write("root/sub/deeper/user.xml.tmp", "unfinished"));
    ASSERT_TRUE(dir.write("root/sub/lonely.xml.tmp", "no target"));
    // A linked folder is not followed.
    ASSERT_TRUE(dir.write("other/linked.xml", "target"));
    ASSERT_TRUE(dir.write("other/linked.xml.tmp", "unfinished"));
    // A relative link from root/link to the other folder. If the scan followed it, the scan would
    // remove other/linked.xml.tmp.
    ASSERT_EQ(::symlink("../other", local("root/link").constData()), 0);

    layerOver("root");
    EXPECT_EQ(dir.read("root/data.xml"), "target");
    EXPECT_EQ(dir.read("root/sub/deeper/user.xml"), "user");
    QStringList left = temporaries();
    left.sort();
    // Only the orphaned temporaries remain, together with the one behind the link.
    EXPECT_EQ(left, QStringList(
                        {"other/linked.xml.tmp", "root/alone.xml.tmp", "root/packed.tmp", "root/sub/lonely.xml.tmp"}));
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(PersistentFileLayerTest, ScanResolvesATemporaryNameOnTheTargetsInode)
{
    ASSERT_TRUE(dir.write("root/data.xml", "content"));
    // The temporary is a second name of the target's inode, so removing it as junk must not touch
    // the shared content.
    ASSERT_EQ(::link(local("root/data.xml").constData(), local("root/data.xml.tmp").constData()), 0);
    const long shared = inode("root/data.xml");

    layerOver("root");
    const QString temp = path("root/data.xml.tmp");
    // The scan reports the shared inode, then unlinks only the temporary name. The target keeps
    // its content.
    EXPECT_EQ(capture.messages(),
              QStringList({QString("PFL\tCONFLICT: Both '%1' and '%2' are referenced by the same inode %3")
                               .arg(temp, path("root/data.xml"))
                               .arg(shared),
                           QString("PFL\tHINT: Conflict resolved successfully, '%1' has been unlinked").arg(temp)}));
    EXPECT_FALSE(dir.exists("root/data.xml.tmp"));
    EXPECT_EQ(dir.read("root/data.xml"), "content");
}

TEST_F(PersistentFileLayerTest, MissingRootIsCreated)
{
    // Every missing level of a/b/c is created, with no complaint.
    layerOver("a/b/c");
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(PersistentFileLayerTest, RootThatCannotBeCreatedIsReported)
{
    // A regular file sits where the parent folder of the root should be, so creating the root must
    // fail.
    ASSERT_TRUE(dir.write("file", "a file where the folder should be"));
    layerOver("file/root");
    // Two fatal reports are printed: one for the failed creation and one for the folder still
    // missing afterwards.
    EXPECT_EQ(capture.count("DD: FATAL ERROR! WHY! at line "), 2);
    EXPECT_TRUE(capture.has("DD: PFL\tERROR: Creating folder '" + path("file/root") + "'"));
    EXPECT_TRUE(capture.has("DD: PFL\tERROR: Folder '" + path("file/root") + "' is missing"));
}

TEST_F(PersistentFileLayerTest, ScanReportsWhatItCannotRemove)
{
    ASSERT_TRUE(dir.write("ro/data.xml", "target"));
    ASSERT_TRUE(dir.write("ro/data.xml.tmp", "unfinished"));
    ASSERT_TRUE(dir.write("ro/shared.xml", "content"));
    ASSERT_EQ(::link(local("ro/shared.xml").constData(), local("ro/shared.xml.tmp").constData()), 0);
    const QString root = path("ro");
    // The lambda returns 1 when ProcessDesasterRecovery reports success. Exit code 0 therefore
    // requires it to report failure when it cannot remove anything. The child's reports arrive in
    // result.errors.
    const auto result = readonlyfolder::run(dir, "ro", [root] {
        PersistentFileLayer layer(root, QLatin1Char('/'));
        return layer.ProcessDesasterRecovery(root, QStringLiteral("shared.xml")) ? 1 : 0;
    });
    if (result.exitCode == readonlyfolder::kCannotDropRights)
        GTEST_SKIP() << "cannot drop root rights";
    EXPECT_EQ(result.exitCode, 0);
    const QString errors = QString::fromUtf8(result.errors);
    EXPECT_TRUE(errors.contains("PFL\tWARNING: Junk '" + path("ro/data.xml.tmp") + "' could not be removed"));
    EXPECT_TRUE(errors.contains(QString("PFL\tFATAL ERROR: '%1' could not have been unlinked from inode %2")
                                    .arg(path("ro/shared.xml.tmp"))
                                    .arg(inode("ro/shared.xml"))));
    EXPECT_TRUE(errors.contains("DD: ProcessDesasterRecovery() failed at line "));
    EXPECT_TRUE(dir.exists("ro/data.xml.tmp"));
    EXPECT_TRUE(dir.exists("ro/shared.xml.tmp"));
}

TEST_F(PersistentFileLayerTest, ScanCleansUpAfterAKilledSave)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("data"));
    const QString target = path("data/program.dat");
    // Kill saves of a complete target until one dies before its rename.
    int rounds = 0;
    // Each round kills one save of the target, seeded with the number of rounds so far, until a
    // kill leaves "<target>.tmp" behind or 100 rounds have passed.
    while (rounds < 100 && !dir.exists("data/program.dat.tmp"))
        rounds += interruptedsaves::killSavesRepeatedly(target, 1, 15000, static_cast<unsigned>(rounds)).rounds;
    ASSERT_TRUE(dir.exists("data/program.dat"));
    ASSERT_TRUE(dir.exists("data/program.dat.tmp"));

    // The scan finds the leftover beside the target and removes it. The target must still hold one
    // whole version.
    layerOver("data");
    EXPECT_FALSE(dir.exists("data/program.dat.tmp"));
    EXPECT_TRUE(interruptedsaves::isCompleteVersion(dir.read("data/program.dat")));
}

TEST_F(PersistentFileLayerTest, WrittenFileReplacesTheTargetWhenClosed)
{
    ASSERT_TRUE(dir.write("root/data.txt", "old"));
    PersistentFileLayer& layer = layerOver("root");
    // openFileWrite is assumed here to be a write handle that saves atomically; the bytes go into
    // data.txt.tmp and the target is left alone.
    const int handle = layer.openFileWrite("data.txt");
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(layer.writeToFile(handle, QString::fromUtf8("Grüße\n")));
    EXPECT_EQ(dir.read("root/data.txt"), "old");
    EXPECT_TRUE(dir.exists("root/data.txt.tmp"));
    // Size by name reads the target while it exists, so it still gives 3, the length of "old", not
    // the size of the pending write.
    EXPECT_EQ(layer.getFileSize(QStringLiteral("data.txt")), 3);

    EXPECT_TRUE(layer.closeFileHandle(handle));
    EXPECT_EQ(dir.read("root/data.txt"), "Grüße\n");
    EXPECT_TRUE(temporaries().isEmpty());

    const int reader = layer.openFileRead("data.txt");
    ASSERT_GE(reader, 0);
    // The text was stored as UTF-8: G, r, e and newline take one byte each, while ü and ß take two
    // each, which gives 8 bytes.
    EXPECT_EQ(layer.getFileSize(reader), 8);
    EXPECT_EQ(layer.readFromFile(reader, 1000), 8);
    EXPECT_EQ(layer.getReadResult(reader), QString::fromUtf8("Grüße\n"));
    EXPECT_TRUE(layer.closeFileHandle(reader));
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(PersistentFileLayerTest, SizeByNameFallsBackToTheTemporaryFile)
{
    ASSERT_TRUE(dir.write("root/new.txt.tmp", "12345"));
    PersistentFileLayer& layer = layerOver("root");
    // With no target, the size by name falls back to "new.txt.tmp", which is 5 bytes long. A name
    // with neither file gives 0.
    EXPECT_EQ(layer.getFileSize(QStringLiteral("new.txt")), 5);
    EXPECT_EQ(layer.getFileSize(QStringLiteral("missing.txt")), 0);
}

TEST_F(PersistentFileLayerTest, ANameCannotBeOpenedTwice)
{
    PersistentFileLayer& layer = layerOver("root");
    const int handle = layer.openFileWrite("a.txt");
    ASSERT_GE(handle, 0);
    // While a write handle holds a.txt, no other handle on that name opens. Each refused open
    // prints two reports, which gives the counts of 2 below.
    EXPECT_EQ(layer.openFileRead("a.txt"), -1);
    EXPECT_EQ(layer.openFileAppend("a.txt"), -1);
    EXPECT_EQ(capture.count("DD: BAD! DOUBLE OPEN! at line "), 2);
    EXPECT_EQ(capture.count("DD: PFL\tWARNING: Double open for a.txt?!"), 2);
    // Closing the handle frees the name, so a reader opens afterwards.
    EXPECT_TRUE(layer.closeFileHandle(handle));
    const int reader = layer.openFileRead("a.txt");
    EXPECT_GE(reader, 0);
    EXPECT_TRUE(layer.closeFileHandle(reader));
}

TEST_F(PersistentFileLayerTest, AppendStartsWithACopyOfTheTarget)
{
    QByteArray old;
    // Builds more than 40000 bytes of numbered lines, so the copy into the temporary is not a
    // single small block.
    for (int line = 0; old.size() < 40000; ++line)
        old += "line " + QByteArray::number(line) + '\n';
    ASSERT_TRUE(dir.write("root/log.txt", old));
    PersistentFileLayer& layer = layerOver("root");
    const int handle = layer.openFileAppend("log.txt");
    ASSERT_GE(handle, 0);
    // An append handle starts its temporary as a full copy of the target. The target itself stays
    // unchanged until close.
    EXPECT_EQ(dir.read("root/log.txt.tmp"), old);
    EXPECT_TRUE(layer.writeToFile(handle, "appended\n"));
    EXPECT_EQ(dir.read("root/log.txt"), old);
    EXPECT_TRUE(layer.closeFileHandle(handle));
    EXPECT_EQ(dir.read("root/log.txt"), old + "appended\n");

    // Appending to a name with no target starts from an empty temporary.
    const int fresh = layer.openFileAppend("fresh.txt");
    ASSERT_GE(fresh, 0);
    EXPECT_TRUE(layer.writeToFile(fresh, "first line\n"));
    EXPECT_TRUE(layer.closeFileHandle(fresh));
    EXPECT_EQ(dir.read("root/fresh.txt"), "first line\n");
    EXPECT_TRUE(temporaries().isEmpty());
}

TEST_F(PersistentFileLayerTest, AppendFailsWhenTheTargetCannotBeCopied)
{
    // A folder carries the name, so copying the target for an append fails with errno 21.
    ASSERT_TRUE(QDir(dir.path()).mkpath("root/folder.txt"));
    PersistentFileLayer& layer = layerOver("root");
    EXPECT_EQ(layer.openFileAppend("folder.txt"), -1);
    EXPECT_TRUE(reported("BAD! ::read() failed!"));
    EXPECT_TRUE(capture.has("DD: PFL\tERROR: 'folder.txt' gave errno 21 ('Is a directory')"));
    EXPECT_TRUE(capture.has("DD: PFL\tERROR: ::open('folder.txt') [true/true/true] gave errno 21 ('Is a directory')"));
    // The failed open leaves no temporary behind.
    EXPECT_TRUE(temporaries().isEmpty());
    capture.clear();
    // A second try is not refused as a double open, so the failed open did not keep the name
    // reserved.
    EXPECT_EQ(layer.openFileAppend("folder.txt"), -1);
    EXPECT_FALSE(capture.contains("DOUBLE OPEN"));
}

TEST_F(PersistentFileLayerTest, OpenFailuresAreReported)
{
    PersistentFileLayer& layer = layerOver("root");
    struct Case
    {
        QString name;
        bool append;
        bool write;
        bool atomic;
        const char* modes;
    };
    // The bracket in each report shows append/write/atomic. Case one reads a missing file. Cases
    // two and three write into a missing subfolder, which no mode creates. Case four is a plain
    // append, which does not create a missing file.
    const Case cases[] = {
        {"missing.txt", false, false, false, "false/false/false"},
        {"missing/new.txt", false, true, true, "false/true/true"},
        {"missing/new.txt", false, true, false, "false/true/false"},
        {"absent.txt", true, true, false, "true/true/false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes);
        capture.clear();
        // Open takes the name, then the append, write and atomic flags, in that order.
        EXPECT_EQ(layer.Open(c.name, c.append, c.write, c.atomic), -1);
        EXPECT_TRUE(reported("BAD! ::open() failed!"));
        EXPECT_TRUE(capture.has(QString("DD: PFL\tERROR: ::open('%1') [%2] gave errno 2 ('No such file or directory')")
                                    .arg(c.name, c.modes)));
    }
    EXPECT_TRUE(temporaries().isEmpty());
}

TEST_F(PersistentFileLayerTest, PlainWriteHandlesWriteTheTargetDirectly)
{
    PersistentFileLayer& layer = layerOver("root");
    // With atomic false, the handle writes plain.txt itself and uses no temporary.
    const int writer = layer.Open("plain.txt", false, true, false);
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(layer.writeToFile(writer, "abc"));
    EXPECT_TRUE(layer.closeFileHandle(writer));

    // An append without write is switched to write mode with a warning, and it appends after the
    // existing "abc".
    const int appender = layer.Open("plain.txt", true, false, false);
    ASSERT_GE(appender, 0);
    EXPECT_TRUE(capture.has("DD: PFL\tWARNING: Append mode is always write mode, re-assigned (plain.txt)!"));
    EXPECT_TRUE(layer.writeToFile(appender, "def"));
    EXPECT_TRUE(layer.closeFileHandle(appender));
    EXPECT_EQ(dir.read("root/plain.txt"), "abcdef");
    EXPECT_TRUE(temporaries().isEmpty());
}

// A write handle creates its temporary file afresh (an append handle opens
// it the same way); the layer is made before anything is put at that name,
// as its scan would remove a leftover beside the target.
TEST_F(PersistentFileLayerTest, WriteHandlesCreateTheTemporaryFileAfresh)
{
    ASSERT_TRUE(dir.write("root/data.xml", "old"));
    // The layer is made before the helper prepares entries at data.xml.tmp, so its scan does not
    // remove them. The lambda runs in the helper's child processes with this layer.
    PersistentFileLayer& layer = layerOver("root");
    preparedtemporary::expectSafeSaves(path("root/data.xml"), path("outside"), [&layer] {
        const int handle = layer.openFileWrite("data.xml");
        // True only when the open, the write and the close all succeed. The helper turns that into
        // exit code 0.
        return handle >= 0 && layer.writeToFile(handle, "<new/>") && layer.closeFileHandle(handle);
    });
}

// A plain write handle writes only a regular file: it never follows a link
// and never waits for or truncates a FIFO.
TEST_F(PersistentFileLayerTest, PlainWriteHandlesRefuseAnythingButARegularFile)
{
    ASSERT_TRUE(dir.write("outside/victim.txt", "outside"));
    ASSERT_TRUE(QDir().mkpath(path("root")));
    // A FIFO with no reader: a write open that waited for it would block.
    ASSERT_EQ(::mkfifo(local("root/fifo.txt").constData(), 0644), 0);
    ASSERT_EQ(::symlink(local("outside/victim.txt").constData(), local("root/link.txt").constData()), 0);
    ASSERT_EQ(::symlink(local("outside/missing.txt").constData(), local("root/dangling.txt").constData()), 0);
    const QString root = path("root");
    // Run in a child process: a handle that waited for a FIFO's reader would
    // never come back.
    const auto result = testsupport::ChildProcess::run(
        [root] {
            // Tries the three names in both write and append mode, six opens in all.
            PersistentFileLayer layer(root, QLatin1Char('/'));
            int opened = 0;
            for (const char* name : {"fifo.txt", "link.txt", "dangling.txt"}) {
                for (const bool append : {false, true}) {
                    if (layer.Open(name, append, true, false) >= 0)
                        ++opened;
                }
            }
            // The exit code counts the opens that succeeded, so 0 means all six were refused.
            return opened;
        },
        testsupport::hangBoundMs());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    // Neither the file behind link.txt nor the missing file behind dangling.txt may be written or
    // created.
    EXPECT_EQ(dir.read("outside/victim.txt"), "outside");
    EXPECT_FALSE(dir.exists("outside/missing.txt"));
}

// A handle whose close cannot replace the target leaves no temporary file.
TEST_F(PersistentFileLayerTest, FailedCloseRemovesTheTemporaryFile)
{
    // A non-empty folder at the target name, so the close cannot put the temporary in its place.
    ASSERT_TRUE(QDir().mkpath(path("root/folder.xml/child")));
    PersistentFileLayer& layer = layerOver("root");
    const int handle = layer.openFileWrite("folder.xml");
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(layer.writeToFile(handle, "text"));
    // The close reports failure. The folder and its child stay as they were.
    EXPECT_FALSE(layer.closeFileHandle(handle));
    EXPECT_TRUE(QFileInfo(path("root/folder.xml/child")).isDir());
    EXPECT_TRUE(temporaries().isEmpty());
}

TEST_F(PersistentFileLayerTest, HandlesRefuseTheWrongDirection)
{
    ASSERT_TRUE(dir.write("root/read.txt", "text"));
    PersistentFileLayer& layer = layerOver("root");
    const int writer = layer.openFileWrite("write.txt");
    const int reader = layer.openFileRead("read.txt");
    ASSERT_GE(writer, 0);
    ASSERT_GE(reader, 0);

    // A null string and an empty string are both accepted and counted as written. Each prints one
    // warning.
    EXPECT_TRUE(layer.writeToFile(writer, QString()));
    EXPECT_TRUE(layer.writeToFile(writer, QStringLiteral("")));
    EXPECT_EQ(capture.count("DD: PFL\tWarning: File write.txt, nothing provided for write?!"), 2);
    // Writing to a read handle fails, and the file it reads stays unchanged.
    EXPECT_FALSE(layer.writeToFile(reader, "x"));
    EXPECT_TRUE(reported("FATAL ERROR! WRONG FUNCTION! (cannot write)"));
    // Reading from a write handle gives -1 and an empty result. Each of the two calls prints the
    // report once.
    EXPECT_EQ(layer.readFromFile(writer, 10), -1);
    EXPECT_EQ(layer.getReadResult(writer), QString());
    EXPECT_EQ(capture.count("DD: CANNOT READ FOR NOW! at line "), 2);
    EXPECT_EQ(dir.read("root/read.txt"), "text");
}

TEST_F(PersistentFileLayerTest, UnknownHandlesAreReported)
{
    PersistentFileLayer& layer = layerOver("root");
    const int handle = layer.openFileWrite("a.txt");
    ASSERT_TRUE(layer.closeFileHandle(handle));
    capture.clear();

    // After a handle is closed, every call with it fails. Each of the five calls prints both
    // reports, which gives the counts of 5.
    EXPECT_FALSE(layer.closeFileHandle(handle));
    EXPECT_FALSE(layer.writeToFile(handle, "x"));
    EXPECT_EQ(layer.readFromFile(handle, 10), -1);
    EXPECT_EQ(layer.getReadResult(handle), QString());
    EXPECT_EQ(layer.getFileSize(handle), 0);
    EXPECT_EQ(capture.count("DD: BAD ERROR! WHY! at line "), 5);
    EXPECT_EQ(capture.count(QString("DD: PFL\tWARNING: File handle %1 has not been found!").arg(handle)), 5);
}

TEST_F(PersistentFileLayerTest, WritesReachTheFileInBlocksOf256KiB)
{
    PersistentFileLayer& layer = layerOver("root");
    const int handle = layer.openFileWrite("big.txt");
    ASSERT_GE(handle, 0);
    // Text is buffered and written to the file in whole blocks of 262144 bytes.
    // getFileSize(handle) reports what has reached the file, not what is buffered.
    const QString part(100000, QLatin1Char('a'));
    EXPECT_TRUE(layer.writeToFile(handle, part));
    // 100000 bytes are buffered, below one block, so nothing is in the file yet.
    EXPECT_EQ(layer.getFileSize(handle), 0);
    EXPECT_TRUE(layer.writeToFile(handle, part + part));
    // 300000 bytes are buffered now. One block of 262144 is written and 37856 bytes stay buffered.
    EXPECT_EQ(layer.getFileSize(handle), 262144);
    EXPECT_TRUE(layer.writeToFile(handle, QString(600000, QLatin1Char('b'))));
    // 37856 + 600000 = 637856 bytes are buffered now. Two more blocks are written, 786432 bytes in
    // all, and 113568 bytes wait for the close.
    EXPECT_EQ(layer.getFileSize(handle), 3 * 262144);
    EXPECT_TRUE(layer.closeFileHandle(handle));
    EXPECT_EQ(dir.read("root/big.txt"), QByteArray(300000, 'a') + QByteArray(600000, 'b'));
}

TEST_F(PersistentFileLayerTest, ReadsUpToTheSizeOrTheEnd)
{
    QByteArray content(50000, Qt::Uninitialized);
    for (int index = 0; index < content.size(); ++index)
        content[index] = static_cast<char>('a' + index % 26);
    ASSERT_TRUE(dir.write("root/text.txt", content));
    ASSERT_TRUE(dir.write("root/binary.bin", QByteArray("abc\0def", 7)));
    PersistentFileLayer& layer = layerOver("root");

    const int reader = layer.openFileRead("text.txt");
    // Each read returns the count read, and getReadResult returns only that read's text, not
    // everything read so far.
    EXPECT_EQ(layer.readFromFile(reader, 20000), 20000);
    EXPECT_EQ(layer.getReadResult(reader), QString::fromLatin1(content.left(20000)));
    // Asking for more than is left gives the 30000 bytes up to the end.
    EXPECT_EQ(layer.readFromFile(reader, 100000), 30000);
    EXPECT_EQ(layer.getReadResult(reader), QString::fromLatin1(content.mid(20000)));
    // At the end, and for a size of 0, the count is 0 and the result is empty.
    EXPECT_EQ(layer.readFromFile(reader, 10), 0);
    EXPECT_EQ(layer.readFromFile(reader, 0), 0);
    EXPECT_EQ(layer.getReadResult(reader), QString());

    const int binary = layer.openFileRead("binary.bin");
    // The count covers all 7 bytes, but the text result stops at the NUL byte.
    EXPECT_EQ(layer.readFromFile(binary, 100), 7);
    EXPECT_EQ(layer.getReadResult(binary), QStringLiteral("abc"));
    EXPECT_TRUE(capture.complaints().isEmpty());
}

TEST_F(PersistentFileLayerTest, FailedWriteNeverReplacesTheTarget)
{
    ASSERT_TRUE(dir.write("root/data.txt", "old"));
    const QString root = path("root");
    // The child may not write files beyond 100000 bytes.
    const auto result = testsupport::ChildProcess::run(
        [root] {
            // Exit code 8 means the child could not set the file size limit.
            if (!limitFileSize(100000))
                return 8;
            PersistentFileLayer layer(root, QLatin1Char('/'));
            const int handle = layer.openFileWrite("data.txt");
            // 300000 bytes fill one whole block of 262144, which goes past the 100000-byte limit
            // when written, so this write must fail with EFBIG (errno 27).
            const bool bigWritten = layer.writeToFile(handle, QString(300000, QLatin1Char('x')));
            // Five characters are only buffered, so this call succeeds even after the failed
            // write.
            const bool smallWritten = layer.writeToFile(handle, "small");
            const bool closed = layer.closeFileHandle(handle);
            // Each bit marks an unexpected result: 1 when the big write succeeded, 2 when the
            // small one failed, 4 when the close succeeded. 0 means the failed handle refused to
            // replace the target.
            return (bigWritten ? 1 : 0) | (smallWritten ? 0 : 2) | (closed ? 4 : 0);
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0);
    const QString errors = QString::fromUtf8(result.errors);
    EXPECT_TRUE(errors.contains("DD: BAD! ::write() failed! at line "));
    EXPECT_TRUE(errors.contains(QRegularExpression("PFL\tERROR: ::write\\(\\d+/'data.txt'\\) gave errno 27 "
                                                   "\\('File too large'\\)")));
    EXPECT_TRUE(errors.contains("DD: BAD! WHY! at line "));
    EXPECT_TRUE(errors.contains("DD: PFL\tERROR: File data.txt is incomplete and has not been stored!"));
    EXPECT_EQ(dir.read("root/data.txt"), "old");
    EXPECT_TRUE(temporaries().isEmpty());
}

TEST_F(PersistentFileLayerTest, DestroyingTheLayerDropsOpenHandles)
{
    ASSERT_TRUE(dir.write("root/data.txt", "old"));
    ASSERT_TRUE(dir.write("root/other.txt", "other"));
    int writer = -1;
    int reader = -1;
    {
        PersistentFileLayer layer(path("root"), QLatin1Char('/'));
        writer = layer.openFileWrite("data.txt");
        reader = layer.openFileRead("other.txt");
        ASSERT_GE(writer, 0);
        ASSERT_GE(reader, 0);
        // 300000 bytes fill one whole block of 262144, so part of the text has reached the
        // temporary before the layer is destroyed.
        EXPECT_TRUE(layer.writeToFile(writer, QString(300000, QLatin1Char('n'))));
    }
    // Destroying the layer stores no unclosed write. The target keeps "old" and the temporary is
    // gone.
    EXPECT_EQ(dir.read("root/data.txt"), "old");
    EXPECT_EQ(dir.read("root/other.txt"), "other");
    EXPECT_TRUE(temporaries().isEmpty());
    EXPECT_TRUE(capture.has(QString("DD: PFL\tWARNING: File data.txt (%1) has not been closed?!").arg(writer)));
    EXPECT_TRUE(capture.has(QString("DD: PFL\tWARNING: File other.txt (%1) has not been closed?!").arg(reader)));
    EXPECT_TRUE(capture.has(QString("DD: PFL\tWARNING: Error while removing other.txt (%1)!").arg(reader)));
    // The removal warning is printed for the reader only, never for the writer.
    EXPECT_FALSE(capture.contains("data.txt (" + QString::number(writer) + ")!"));
}

TEST_F(PersistentFileLayerTest, RemoveAllForgetsEveryHandle)
{
    PersistentFileLayer& layer = layerOver("root");
    const int handle = layer.openFileWrite("a.txt");
    ASSERT_GE(handle, 0);
    // RemoveAll drops the unclosed handle. Its file is never stored, and its temporary is removed.
    layer.RemoveAll();
    EXPECT_FALSE(dir.exists("root/a.txt"));
    EXPECT_TRUE(temporaries().isEmpty());
    capture.clear();
    EXPECT_FALSE(layer.closeFileHandle(handle));
    EXPECT_TRUE(capture.contains("has not been found!"));
    // The forgotten handle no longer reserves the name, so a new write handle opens.
    EXPECT_GE(layer.openFileWrite("a.txt"), 0);
}

TEST_F(PersistentFileLayerTest, SelfTestOfTheHandles)
{
    PersistentFileLayer& layer = layerOver("root");
    layer.TestHandles();
    // TestHandles writes eight lines of eleven bytes (88), then eight more (176). Its reports show
    // these sizes, the 176 bytes it read, and the text.
    const QByteArray expected = QByteArray("xxxxxxxxxx\n").repeated(8) + QByteArray("yyyyyyyyyy\n").repeated(8);
    EXPECT_EQ(dir.read("root/bla.test.txt"), expected);
    EXPECT_EQ(capture.messages(),
              QStringList({"DD: TEST_DEBUG\tsize = 88", "DD: TEST_DEBUG\tsize = 176", "DD: TEST_DEBUG\tsize = 176",
                           "DD: TEST_DEBUG\tread = 176", "DD: TEST_DEBUG\tResult\n" + QString::fromLatin1(expected)}));
}

TEST_F(PersistentFileLayerTest, InvokableMethodsInTheirFixedOrder)
{
    const QMetaObject& meta = PersistentFileLayer::staticMetaObject;
    const QList<QByteArray> expected = {"openFileAppend(QString)",  "openFileWrite(QString)",
                                        "openFileRead(QString)",    "closeFileHandle(int)",
                                        "writeToFile(int,QString)", "readFromFile(int,int)",
                                        "getReadResult(int)",       "getFileSize(int)",
                                        "getFileSize(QString)",     "justSync()"};
    // Only the methods the class adds itself are counted, after QObject's. There must be exactly
    // these ten, in this order, and no properties of its own.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), expected.size());
    for (int index = 0; index < expected.size(); ++index)
        EXPECT_EQ(meta.method(meta.methodOffset() + index).methodSignature(), expected[index]);
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
}

TEST_F(PersistentFileLayerTest, QmlUsesTheHandleInterface)
{
    PersistentFileLayer::RegisterType();
    // Registration sets the type id, which is non-negative.
    EXPECT_GE(PersistentFileLayer::m_iPFLType, 0);
    PersistentFileLayer& layer = layerOver("root");
    QQmlEngine engine;
    // QML reaches the layer only as this context property, through its invokable methods.
    engine.rootContext()->setContextProperty("fileLayer", &layer);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml 2.2
QtObject {
    property int writeHandle: -1
    property bool written: false
    property bool emptyWritten: false
    property bool closed: false
    property int readHandle: -1
    property int secondOpen: 0
    property double sizeByHandle: -1
    property double sizeByName: -1
    property int bytesRead: -1
    property string text: ""
    property bool readerClosed: false
    Component.onCompleted: {
        writeHandle = fileLayer.openFileWrite("notes.txt")
        written = fileLayer.writeToFile(writeHandle, "Grüße\n") && fileLayer.writeToFile(writeHandle, "line 2\n")
        emptyWritten = fileLayer.writeToFile(writeHandle, "")
        closed = fileLayer.closeFileHandle(writeHandle)
        readHandle = fileLayer.openFileRead("notes.txt")
        secondOpen = fileLayer.openFileRead("notes.txt")
        sizeByHandle = fileLayer.getFileSize(readHandle)
        sizeByName = fileLayer.getFileSize("notes.txt")
        bytesRead = fileLayer.readFromFile(readHandle, 1000)
        text = fileLayer.getReadResult(readHandle)
        readerClosed = fileLayer.closeFileHandle(readHandle)
    }
}
)",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();

    const QString expected = QString::fromUtf8("Grüße\nline 2\n");
    const int bytes = expected.toUtf8().size();
    EXPECT_GE(object->property("writeHandle").toInt(), 0);
    EXPECT_TRUE(object->property("written").toBool());
    EXPECT_TRUE(object->property("emptyWritten").toBool());
    EXPECT_TRUE(object->property("closed").toBool());
    EXPECT_GE(object->property("readHandle").toInt(), 0);
    // The second open of a name a reader already holds is refused with -1 and a double-open
    // warning.
    EXPECT_EQ(object->property("secondOpen").toInt(), -1);
    // Sizes are compared as doubles because the QML properties hold them as numbers.
    EXPECT_EQ(object->property("sizeByHandle").toDouble(), bytes);
    EXPECT_EQ(object->property("sizeByName").toDouble(), bytes);
    EXPECT_EQ(object->property("bytesRead").toInt(), bytes);
    EXPECT_EQ(object->property("text").toString(), expected);
    EXPECT_TRUE(object->property("readerClosed").toBool());
    EXPECT_EQ(dir.read("root/notes.txt"), expected.toUtf8());
    EXPECT_TRUE(temporaries().isEmpty());
    EXPECT_TRUE(capture.has("DD: PFL\tWarning: File notes.txt, nothing provided for write?!"));
    EXPECT_TRUE(capture.has("DD: PFL\tWARNING: Double open for notes.txt?!"));
}

TEST_F(PersistentFileLayerTest, QmlCannotCreateTheType)
{
    PersistentFileLayer::RegisterType();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The type is registered in YQUtilTypes 1.0 but cannot be created from QML, so creating the
    // component fails with that error.
    component.setData("import YQUtilTypes 1.0\nPersistentFileLayer {}\n", QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_FALSE(object);
    EXPECT_TRUE(component.errorString().contains("Object cannot be registered"))
        << component.errorString().toStdString();
}

} // namespace
