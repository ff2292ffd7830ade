#include "panel/devices/ImageTransfer.h"

#include "panel/devices/DownloadFolderRecord.h"
#include "platform/TerminationRequest.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/platform/ToolEndPipe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PanelPlatformRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QQmlEngine>
#include <QRegularExpression>

#include <csignal>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::HttpScript;

const char* const kPython = "/usr/bin/python3";

// An entry of a zip archive: a file with its content, a symbolic link with
// its target, or a file of that many zero bytes.
struct ZipEntry
{
    enum Kind
    {
        File,
        Link,
        Zeros,
    };
    QString name;
    QString content;
    Kind kind = File;
};

// The archive maker: its arguments are the archive, then kind, name and
// content of each entry.
const char* const kZipScript = R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
a = sys.argv[2:]
for i in range(0, len(a), 3):
    kind, name, content = a[i:i + 3]
    info = zipfile.ZipInfo(name)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    mode = 0o120777 if kind == 'link' else 0o100644
    info.external_attr = mode << 16
    z.writestr(info, bytes(int(content)) if kind == 'zeros' else content.encode())
z.close()
)";

// A stored archive of two members whose second member's data no longer
// matches its checksum: unzip writes both and exits with 2.
const char* const kBadChecksumZipScript = R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED)
z.writestr('a.txt', 'alpha')
z.writestr('b.txt', 'bravo bytes')
z.close()
data = open(sys.argv[1], 'rb').read()
open(sys.argv[1], 'wb').write(data.replace(b'bravo bytes', b'BRAVO bytes', 1))
)";

// Stands in for the panel's handler of its terminating signals.
void requestTermination(int)
{
    platform::TerminationRequest::set();
}

QByteArray bodyOf(qint64 size)
{
    QByteArray body(int(size), '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    return body;
}

// Runs the call in a child process under the deadline: exit code 0 for
// true, 1 for false.
platform::ProcessResult inChild(const std::function<bool()>& call, qint64 deadlineMs)
{
    return testsupport::ChildProcess::run([&call] { return call() ? 0 : 1; }, int(deadlineMs));
}

// The real wget against python3's http.server on loopback, and the real
// unzip, as the simulated panel's platform has them below its root; the
// working folder lies below the root, as touchpanel-sim's does.
class ImageTransferDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_platform.isLaidOut());
        m_previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("home/panel"))));
        ASSERT_TRUE(QDir::setCurrent(rootPath(QStringLiteral("home/panel"))));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_previousFolder);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

    QString rootPath(const QString& relative) const { return m_platform.path(QLatin1Char('/') + relative); }
    bool write(const QString& relative, const QByteArray& content) const
    {
        return m_platform.dir().write(QStringLiteral("root/") + relative, content);
    }
    QByteArray read(const QString& relative) const { return m_platform.dir().read(QStringLiteral("root/") + relative); }

    // Replaces the platform's tool by a stand-in that tells the pipe of its
    // start and sleeps far beyond every wait of the test.
    bool putStandIn(const QString& relative, const testsupport::ToolEndPipe& pipe) const
    {
        const QString tool = rootPath(relative);
        return QFile::remove(tool) &&
               write(relative, "#!/bin/sh\n" + pipe.standInCommands(10 * testsupport::hangBoundMs() / 1000)) &&
               QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    }

    // Serves the folder "<root>/served" and returns the server's port.
    int startServer()
    {
        m_server.setProgram(QString::fromLatin1(kPython));
        m_server.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                               QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--directory"), rootPath(QStringLiteral("served"))});
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start();
        const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        QByteArray output;
        while (m_server.waitForReadyRead(testsupport::hangBoundMs())) {
            output += m_server.readAll();
            const QRegularExpressionMatch match = portLine.match(QString::fromLatin1(output));
            if (match.hasMatch())
                return match.captured(1).toInt();
        }
        return 0;
    }

    // A zip archive made with python3's zipfile.
    bool makeZip(const QString& zipPath, const QList<ZipEntry>& entries) const
    {
        QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(kZipScript), zipPath};
        for (const ZipEntry& entry : entries) {
            const char* const kinds[] = {"file", "link", "zeros"};
            arguments << QString::fromLatin1(kinds[entry.kind]) << entry.name << entry.content;
        }
        return QProcess::execute(QString::fromLatin1(kPython), arguments) == 0;
    }

    // A fresh working folder below the root, made the current one.
    bool enterWorkingFolder(const QString& relative) const
    {
        return QDir().mkpath(rootPath(relative)) && QDir::setCurrent(rootPath(relative));
    }

    // The time of a first download from the scripted server, which nothing
    // can slow but the machine: the windows of the bounds scale with it.
    qint64 measuredDownloadMs()
    {
        m_http.setFile("/measure.bin", bodyOf(1000));
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(m_transfer.downloadFile(m_http.url(QStringLiteral("/measure.bin")), rootPath("measure.bin")));
        return qMax<qint64>(timer.elapsed(), 20);
    }

    qint64 measuredUnzipMs()
    {
        EXPECT_TRUE(enterWorkingFolder(QStringLiteral("measure")));
        EXPECT_TRUE(makeZip(rootPath(QStringLiteral("measure.zip")), {{"m.txt", "measure"}}));
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(m_transfer.unzipFile(rootPath(QStringLiteral("measure.zip"))));
        return qMax<qint64>(timer.elapsed(), 20);
    }

    QString outside() const { return m_platform.dir().filePath(QStringLiteral("outside")); }

    testsupport::PanelPlatformRoot m_platform;
    QQmlEngine m_engine;
    ImageTransfer m_transfer{&m_engine, QStringLiteral("/views/main/MainView.qml"), QStringLiteral("/data/desktop")};
    QProcess m_server;
    testsupport::LoopbackHttpServer m_http;
    QString m_previousFolder;
};

TEST_F(ImageTransferDownloadTest, DownloadsAFileAndReportsA404)
{
    ASSERT_TRUE(write(QStringLiteral("served/f.txt"), "served bytes"));
    const int port = startServer();
    ASSERT_GT(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const QString target = rootPath(QStringLiteral("f.txt"));
    EXPECT_TRUE(m_transfer.downloadFile(base + "f.txt", target));
    EXPECT_EQ(read(QStringLiteral("f.txt")), QByteArray("served bytes"));
    EXPECT_FALSE(m_transfer.downloadFile(base + "missing.txt", rootPath(QStringLiteral("missing.txt"))));
    EXPECT_TRUE(preparedtemporary::snapshot(rootPath(QStringLiteral("home/panel"))).isEmpty());
}

TEST_F(ImageTransferDownloadTest, UrlCannotAddOptions)
{
    ASSERT_TRUE(write(QStringLiteral("served/f"), "served bytes"));
    const int port = startServer();
    ASSERT_GT(port, 0);
    const QString evil = rootPath(QStringLiteral("evil"));
    const QString url = QStringLiteral("http://127.0.0.1:%1/f -O %2").arg(port).arg(evil);
    EXPECT_FALSE(m_transfer.downloadFile(url, rootPath(QStringLiteral("out"))));
    EXPECT_FALSE(QFileInfo::exists(evil));
    EXPECT_FALSE(m_transfer.downloadFile(QStringLiteral("-O") + evil, rootPath(QStringLiteral("out"))));
    EXPECT_FALSE(QFileInfo::exists(evil));
}

// A FIFO, a link or a second name of another file at the destination is
// replaced by the downloaded file, never written through; a folder there
// fails the download.
TEST_F(ImageTransferDownloadTest, DownloadedFileReplacesWhateverStoodAtItsName)
{
    m_http.setFile("/pkg.bin", bodyOf(1000));
    const QString target = rootPath(QStringLiteral("data/downloads/pkg.bin"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    preparedtemporary::expectSafeWrites(target, outside(), [this, target] {
        return m_transfer.downloadFile(m_http.url(QStringLiteral("/pkg.bin")), target);
    });
}

// A failed download leaves the destination as it was and nothing beside it.
TEST_F(ImageTransferDownloadTest, FailedDownloadLeavesTheEarlierFile)
{
    ASSERT_TRUE(write(QStringLiteral("dl/f.txt"), "earlier"));
    EXPECT_FALSE(m_transfer.downloadFile(m_http.url(QStringLiteral("/missing.txt")), rootPath("dl/f.txt")));
    EXPECT_EQ(preparedtemporary::snapshot(rootPath(QStringLiteral("dl"))),
              (QMap<QString, QByteArray>{{"f.txt", "file:earlier"}}));
}

// A download ends within its time bound and its file within its size
// bound: a server trickling one byte every 5 s and a body beyond the bound
// without a length end in failure, with no file and nothing left beside
// it; a file of exactly the bound arrives whole.
TEST_F(ImageTransferDownloadTest, DownloadsEndAtTheirTimeAndSizeBounds)
{
    const qint64 normalMs = measuredDownloadMs();
    ImageTransferLimits limits;
    limits.downloadMs = int(2000 + 20 * normalMs);
    limits.downloadBytes = 64 << 10;
    m_transfer.setLimits(limits);
    HttpScript trickle;
    trickle.pieceBytes = 1;
    trickle.pieceDelayMs = 5000;
    HttpScript withoutLength;
    withoutLength.sendContentLength = false;
    const struct
    {
        const char* name;
        qint64 size;
        HttpScript script;
        bool arrives;
    } cases[] = {
        {"exactly the size bound", limits.downloadBytes, HttpScript(), true},
        {"one byte over the size bound", limits.downloadBytes + 1, HttpScript(), false},
        {"far beyond the size bound without a length", 16 * limits.downloadBytes, withoutLength, false},
        {"one byte every 5 s", 1000, trickle, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray body = bodyOf(test.size);
        m_http.setFile("/f.bin", body);
        m_http.pushScript(test.script);
        ASSERT_TRUE(QDir(rootPath(QStringLiteral("dl"))).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("dl"))));
        const platform::ProcessResult result =
            inChild([&] { return m_transfer.downloadFile(m_http.url(QStringLiteral("/f.bin")), rootPath("dl/f.bin")); },
                    limits.downloadMs + testsupport::hangBoundMs(normalMs));
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, test.arrives ? 0 : 1);
        const QMap<QString, QByteArray> expected =
            test.arrives ? QMap<QString, QByteArray>{{"f.bin", "file:" + body}} : QMap<QString, QByteArray>();
        EXPECT_EQ(preparedtemporary::snapshot(rootPath(QStringLiteral("dl"))), expected);
    }
}

// An archive that is no regular file is refused before unzip starts, so a
// FIFO without a writer never holds the caller.
TEST_F(ImageTransferDownloadTest, ArchiveThatIsNoRegularFileIsRefusedAtOnce)
{
    const qint64 normalMs = measuredUnzipMs();
    ASSERT_TRUE(enterWorkingFolder(QStringLiteral("work")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(rootPath(QStringLiteral("fifo.zip"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), rootPath(QStringLiteral("zero.zip"))));
    ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("folder.zip"))));
    for (const char* archive : {"fifo.zip", "zero.zip", "folder.zip"}) {
        SCOPED_TRACE(archive);
        const platform::ProcessResult result =
            inChild([&] { return m_transfer.unzipFile(rootPath(QString::fromLatin1(archive))); },
                    testsupport::hangBoundMs(normalMs));
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(preparedtemporary::snapshot(rootPath(QStringLiteral("work"))).isEmpty());
    }
}

// unzip ends within its time bound: a stand-in that never ends is killed
// there and nothing is unpacked.
TEST_F(ImageTransferDownloadTest, UnzipEndsAtItsTimeBound)
{
    const qint64 normalMs = measuredUnzipMs();
    const QString tool = rootPath(QStringLiteral("usr/bin/unzip"));
    ASSERT_TRUE(QFile::remove(tool));
    ASSERT_TRUE(write(QStringLiteral("usr/bin/unzip"), "#!/bin/sh\nexec sleep 600\n"));
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner));
    ImageTransferLimits limits;
    limits.unzipMs = int(1000 + 10 * normalMs);
    m_transfer.setLimits(limits);
    ASSERT_TRUE(enterWorkingFolder(QStringLiteral("work")));
    const platform::ProcessResult result =
        inChild([&] { return m_transfer.unzipFile(rootPath(QStringLiteral("measure.zip"))); },
                limits.unzipMs + testsupport::hangBoundMs(normalMs));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(preparedtemporary::snapshot(rootPath(QStringLiteral("work"))).isEmpty());
}

// What an archive unpacks stays within the size bound, in one file and in
// all: an archive beyond it fails and unpacks nothing; one of exactly the
// bound arrives whole.
TEST_F(ImageTransferDownloadTest, UnpackedFilesStayWithinTheSizeBound)
{
    ImageTransferLimits limits;
    limits.unzipBytes = 64 << 10;
    m_transfer.setLimits(limits);
    const QString quarter = QString::number(limits.unzipBytes / 4);
    const struct
    {
        const char* name;
        QList<ZipEntry> entries;
        bool fits;
    } cases[] = {
        {"one file beyond the bound",
         {{"small.txt", "small"}, {"big.bin", QString::number(1 << 20), ZipEntry::Zeros}},
         false},
        {"files below the bound each, beyond it in all",
         {{"a.bin", quarter, ZipEntry::Zeros},
          {"sub/b.bin", quarter, ZipEntry::Zeros},
          {"sub/c.bin", quarter, ZipEntry::Zeros},
          {"sub/deeper/d.bin", quarter, ZipEntry::Zeros},
          {"sub/deeper/e.txt", "one byte too many"}},
         false},
        {"files of exactly the bound in all",
         {{"a.bin", quarter, ZipEntry::Zeros},
          {"sub/b.bin", quarter, ZipEntry::Zeros},
          {"sub/c.bin", quarter, ZipEntry::Zeros},
          {"sub/deeper/d.bin", quarter, ZipEntry::Zeros}},
         true},
    };
    int number = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QString work = QStringLiteral("work/%1").arg(++number);
        ASSERT_TRUE(enterWorkingFolder(work));
        const QString zip = rootPath(work + ".zip");
        ASSERT_TRUE(makeZip(zip, test.entries));
        EXPECT_EQ(m_transfer.unzipFile(zip), test.fits);
        const QMap<QString, QByteArray> unpacked = preparedtemporary::snapshot(rootPath(work));
        if (test.fits) {
            EXPECT_EQ(unpacked.size(), 6);
            EXPECT_EQ(unpacked.value("sub/deeper/d.bin"), "file:" + QByteArray(limits.unzipBytes / 4, '\0'));
        } else {
            EXPECT_TRUE(unpacked.isEmpty());
        }
    }
}

// A link entry is not restored, so that a later archive cannot write
// through it: the archive's files arrive, the call says false, and the
// entry of the next archive below the link's name lands in a folder of the
// working folder.
TEST_F(ImageTransferDownloadTest, LinkEntriesAreNotRestored)
{
    ASSERT_TRUE(QDir().mkpath(outside()));
    const QString first = rootPath(QStringLiteral("first.zip"));
    ASSERT_TRUE(makeZip(first, {{"ziplink", outside(), ZipEntry::Link}, {"a.txt", "alpha"}}));
    EXPECT_FALSE(m_transfer.unzipFile(first));
    EXPECT_EQ(read(QStringLiteral("home/panel/a.txt")), QByteArray("alpha"));
    EXPECT_EQ(preparedtemporary::kindOf(rootPath(QStringLiteral("home/panel/ziplink"))), QStringLiteral("nothing"));
    const QString second = rootPath(QStringLiteral("second.zip"));
    ASSERT_TRUE(makeZip(second, {{"ziplink/evil.txt", "evil"}}));
    EXPECT_TRUE(m_transfer.unzipFile(second));
    EXPECT_EQ(read(QStringLiteral("home/panel/ziplink/evil.txt")), QByteArray("evil"));
    EXPECT_TRUE(preparedtemporary::snapshot(outside()).isEmpty());
}

// A folder of the archive is merged into a real folder of its name in the
// working folder, as unzip does.
TEST_F(ImageTransferDownloadTest, FoldersAreMergedIntoTheWorkingFolder)
{
    ASSERT_TRUE(write(QStringLiteral("home/panel/sub/old.txt"), "old"));
    const QString zip = rootPath(QStringLiteral("merge.zip"));
    ASSERT_TRUE(makeZip(zip, {{"sub/new.txt", "new"}, {"sub/deeper/d.txt", "deep"}}));
    EXPECT_TRUE(m_transfer.unzipFile(zip));
    EXPECT_EQ(preparedtemporary::snapshot(rootPath(QStringLiteral("home/panel"))),
              (QMap<QString, QByteArray>{{"sub", "folder"},
                                         {"sub/old.txt", "file:old"},
                                         {"sub/new.txt", "file:new"},
                                         {"sub/deeper", "folder"},
                                         {"sub/deeper/d.txt", "file:deep"}}));
}

// What already stands in the working folder at an entry's name stays as it
// is and is never written through, as unzip leaves an existing entry when
// nobody answers its question; the call says false and the other entries
// arrive.
TEST_F(ImageTransferDownloadTest, EntriesNeverGoThroughWhatStandsInTheWorkingFolder)
{
    const QString victim = outside() + "/victim.txt";
    const auto local = [](const QString& path) { return QFile::encodeName(path); };
    const struct
    {
        const char* name;
        const char* entry;
        std::function<bool(const QString&)> prepare;
        const char* kind;
    } cases[] = {
        {"link to a folder outside", "ziplink/evil.txt",
         [&](const QString& at) { return QFile::link(outside(), at + "/ziplink"); }, "link"},
        {"link to a file outside", "a.txt", [&](const QString& at) { return QFile::link(victim, at + "/a.txt"); },
         "link"},
        {"link to a missing file", "a.txt",
         [&](const QString& at) { return QFile::link(outside() + "/missing.txt", at + "/a.txt"); }, "link"},
        {"second name of a file outside", "a.txt",
         [&](const QString& at) { return ::link(local(victim).constData(), local(at + "/a.txt").constData()) == 0; },
         "file"},
        {"FIFO", "a.txt", [&](const QString& at) { return ::mkfifo(local(at + "/a.txt").constData(), 0600) == 0; },
         "FIFO"},
        {"earlier file", "a.txt",
         [](const QString& at) {
             QFile file(at + "/a.txt");
             return file.open(QIODevice::WriteOnly) && file.write("earlier") == 7;
         },
         "file"},
    };
    int number = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QString work = QStringLiteral("work/%1").arg(++number);
        ASSERT_TRUE(enterWorkingFolder(work));
        ASSERT_TRUE(QDir(outside()).removeRecursively());
        ASSERT_TRUE(m_platform.dir().write(QStringLiteral("outside/victim.txt"), "outside"));
        const QMap<QString, QByteArray> before = preparedtemporary::snapshot(outside());
        const QString at = rootPath(work);
        ASSERT_TRUE(test.prepare(at));
        const QString first = QString::fromLatin1(test.entry).section(QLatin1Char('/'), 0, 0);
        const QByteArray standing = preparedtemporary::snapshot(at).value(first);
        const QString zip = rootPath(work + ".zip");
        ASSERT_TRUE(makeZip(zip, {{test.entry, "from the archive"}, {"fresh.txt", "fresh"}}));
        EXPECT_FALSE(m_transfer.unzipFile(zip));
        EXPECT_EQ(preparedtemporary::kindOf(at + "/" + first), QLatin1String(test.kind));
        EXPECT_EQ(preparedtemporary::snapshot(at).value(first), standing);
        EXPECT_EQ(read(work + "/fresh.txt"), QByteArray("fresh"));
        EXPECT_EQ(preparedtemporary::snapshot(outside()), before);
    }
}

TEST_F(ImageTransferDownloadTest, UnzipsIntoTheWorkingFolder)
{
    const QString zip = rootPath(QStringLiteral("pack.zip"));
    ASSERT_TRUE(makeZip(zip, {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
    EXPECT_TRUE(m_transfer.unzipFile(zip));
    EXPECT_EQ(read(QStringLiteral("home/panel/a.txt")), QByteArray("alpha"));
    EXPECT_EQ(read(QStringLiteral("home/panel/sub/b.txt")), QByteArray("beta"));
    EXPECT_FALSE(m_transfer.unzipFile(rootPath(QStringLiteral("missing.zip"))));
}

// unzip 6.0 writes an entry that climbs out as a plain name inside the
// folder and exits with 1.
TEST_F(ImageTransferDownloadTest, EntryThatClimbsOutStaysInside)
{
    const QString zip = rootPath(QStringLiteral("climb.zip"));
    ASSERT_TRUE(makeZip(zip, {{"../x", "escaped"}}));
    EXPECT_FALSE(m_transfer.unzipFile(zip));
    EXPECT_EQ(read(QStringLiteral("home/panel/x")), QByteArray("escaped"));
    EXPECT_FALSE(QFileInfo::exists(rootPath(QStringLiteral("home/x"))));
}

// unzip that finds a member's data broken writes it all the same and exits
// with 2: the call says false and the working folder stays as it was.
TEST_F(ImageTransferDownloadTest, ArchiveWithABrokenMemberUnpacksNothing)
{
    ASSERT_TRUE(write(QStringLiteral("home/panel/kept.txt"), "kept"));
    const QString zip = rootPath(QStringLiteral("broken.zip"));
    ASSERT_EQ(QProcess::execute(QString::fromLatin1(kPython),
                                {QStringLiteral("-c"), QString::fromLatin1(kBadChecksumZipScript), zip}),
              0);
    QProcess check;
    check.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-tq"), zip});
    ASSERT_TRUE(check.waitForFinished(testsupport::hangBoundMs()));
    ASSERT_EQ(check.exitCode(), 2) << "the archive is not broken as unzip should find it";
    const QMap<QString, QByteArray> before = preparedtemporary::snapshot(rootPath(QStringLiteral("home/panel")));
    EXPECT_FALSE(m_transfer.unzipFile(zip));
    EXPECT_EQ(preparedtemporary::snapshot(rootPath(QStringLiteral("home/panel"))), before);
}

// wget and unzip go with the process that started them, also when it is
// killed in the midst of the run: the stand-in holds a pipe whose end of
// file shows its end, long before its own sleep and its limit would end it.
TEST_F(ImageTransferDownloadTest, ToolsEndWithTheProcessThatStartedThem)
{
    ImageTransferLimits limits;
    limits.downloadMs = 10 * testsupport::hangBoundMs();
    limits.unzipMs = limits.downloadMs;
    m_transfer.setLimits(limits);
    ASSERT_TRUE(makeZip(rootPath(QStringLiteral("pack.zip")), {{"a.txt", "alpha"}}));
    const struct
    {
        const char* tool;
        std::function<bool()> call;
    } cases[] = {
        {"usr/bin/wget",
         [this] { return m_transfer.downloadFile(m_http.url(QStringLiteral("/f.bin")), rootPath("dl/f.bin")); }},
        {"usr/bin/unzip", [this] { return m_transfer.unzipFile(rootPath(QStringLiteral("pack.zip"))); }},
    };
    ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("dl"))));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tool);
        testsupport::ToolEndPipe pipe;
        ASSERT_TRUE(pipe.valid());
        ASSERT_TRUE(putStandIn(QLatin1String(test.tool), pipe));
        testsupport::ChildProcess starter([&test] { return test.call() ? 0 : 1; });
        pipe.closeWriteEnd();
        ASSERT_TRUE(pipe.awaitStart(testsupport::hangBoundMs()));
        starter.kill(SIGKILL);
        const qint64 endMs = pipe.awaitEnd(testsupport::hangBoundMs());
        std::cout << test.tool << " ended " << endMs << " ms after its starter was killed" << std::endl;
        EXPECT_GE(endMs, 0);
    }
}

// A termination request ends a running download at once, far within its
// limit: the download fails and leaves nothing beside its destination.
TEST_F(ImageTransferDownloadTest, TerminationRequestEndsADownloadAtOnce)
{
    ImageTransferLimits limits;
    limits.downloadMs = 10 * testsupport::hangBoundMs();
    m_transfer.setLimits(limits);
    ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("dl"))));
    testsupport::ToolEndPipe pipe;
    ASSERT_TRUE(pipe.valid());
    ASSERT_TRUE(putStandIn(QStringLiteral("usr/bin/wget"), pipe));
    testsupport::ChildProcess starter([this] {
        std::signal(SIGTERM, requestTermination);
        return m_transfer.downloadFile(m_http.url(QStringLiteral("/f.bin")), rootPath("dl/f.bin")) ? 0 : 1;
    });
    pipe.closeWriteEnd();
    ASSERT_TRUE(pipe.awaitStart(testsupport::hangBoundMs()));
    ::kill(starter.pid(), SIGTERM);
    const qint64 endMs = pipe.awaitEnd(testsupport::hangBoundMs());
    std::cout << "wget ended " << endMs << " ms after the termination request" << std::endl;
    EXPECT_GE(endMs, 0);
    const platform::ProcessResult result = starter.wait(testsupport::hangBoundMs());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(preparedtemporary::snapshot(rootPath(QStringLiteral("dl"))).isEmpty());
}

// A download killed together with its process leaves its private folder
// beside the destination, in any folder; the start-up's removal takes that
// folder, never a neighbour of such a name that no download made, and the
// record that named it.
TEST_F(ImageTransferDownloadTest, StartUpRemovesTheFolderOfAKilledDownloadWhereverItLay)
{
    ImageTransferLimits limits;
    limits.downloadMs = 10 * testsupport::hangBoundMs();
    m_transfer.setLimits(limits);
    const QString destination = rootPath(QStringLiteral("dl/deeper"));
    ASSERT_TRUE(write(QStringLiteral("dl/deeper/.download-Kept00/kept.txt"), "kept"));
    testsupport::ToolEndPipe pipe;
    ASSERT_TRUE(pipe.valid());
    ASSERT_TRUE(putStandIn(QStringLiteral("usr/bin/wget"), pipe));
    testsupport::ChildProcess starter([this, &destination] {
        return m_transfer.downloadFile(m_http.url(QStringLiteral("/f.bin")), destination + "/f.bin") ? 0 : 1;
    });
    pipe.closeWriteEnd();
    ASSERT_TRUE(pipe.awaitStart(testsupport::hangBoundMs()));
    starter.kill(SIGKILL);
    ASSERT_GE(pipe.awaitEnd(testsupport::hangBoundMs()), 0);
    const QStringList left =
        QDir(destination)
            .entryList({QStringLiteral(".download-*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(left.size(), 2) << "the killed download left no folder of its own";

    EXPECT_TRUE(DownloadFolderRecord::removeLeftovers(QDir::currentPath()));
    EXPECT_EQ(preparedtemporary::snapshot(destination),
              (QMap<QString, QByteArray>{{".download-Kept00", "folder"}, {".download-Kept00/kept.txt", "file:kept"}}));
    EXPECT_TRUE(preparedtemporary::snapshot(rootPath(QStringLiteral("home/panel"))).isEmpty());
}

// A line of the record removes only a private download folder named by a
// plain absolute path, and a link of such a name goes without what it
// names; whatever else a line names stays.
TEST_F(ImageTransferDownloadTest, RecordRemovesNothingButPrivateDownloadFolders)
{
    ASSERT_TRUE(m_platform.dir().write(QStringLiteral("outside/victim.txt"), "outside"));
    for (const char* folder : {"folder", ".download-abc", ".unzip-abcdef", ".download-abcdef", ".download-abcdefg"})
        ASSERT_TRUE(m_platform.dir().write(QStringLiteral("outside/%1/kept.txt").arg(QLatin1String(folder)), "kept"));
    ASSERT_TRUE(write(QStringLiteral("home/panel/rel/.download-Abcdef/kept.txt"), "kept"));
    ASSERT_TRUE(write(QStringLiteral("dl/kept.txt"), "kept"));
    ASSERT_TRUE(QFile::link(outside() + "/folder", rootPath(QStringLiteral("dl/.download-Linked"))));
    const QStringList lines = {
        outside() + "/victim.txt",
        outside() + "/folder",
        outside() + "/.download-abc",
        outside() + "/.unzip-abcdef",
        outside() + "/.download-abcdefg",
        outside() + "/.download-abcdef/",
        outside() + "/folder/../.download-abcdef",
        QStringLiteral("rel/.download-Abcdef"),
        outside(),
        rootPath(QStringLiteral("dl/.download-Linked")),
    };
    const QMap<QString, QByteArray> before = preparedtemporary::snapshot(outside());
    ASSERT_TRUE(write(QStringLiteral("home/panel/.downloads-in-progress"), lines.join(QLatin1Char('\n')).toUtf8()));

    EXPECT_TRUE(DownloadFolderRecord::removeLeftovers(QDir::currentPath()));
    EXPECT_EQ(preparedtemporary::snapshot(outside()), before);
    EXPECT_EQ(preparedtemporary::snapshot(rootPath(QStringLiteral("home/panel"))),
              (QMap<QString, QByteArray>{{"rel", "folder"},
                                         {"rel/.download-Abcdef", "folder"},
                                         {"rel/.download-Abcdef/kept.txt", "file:kept"}}));
    EXPECT_EQ(preparedtemporary::snapshot(rootPath(QStringLiteral("dl"))),
              (QMap<QString, QByteArray>{{"kept.txt", "file:kept"}}));
}

// A record that cannot be saved in the working folder, here as a folder
// stands at its name, does not fail the download.
TEST_F(ImageTransferDownloadTest, DownloadArrivesWhenItsRecordCannotBeSaved)
{
    ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("home/panel/.downloads-in-progress"))));
    ASSERT_TRUE(QDir().mkpath(rootPath(QStringLiteral("dl"))));
    m_http.setFile("/f.bin", bodyOf(1000));
    EXPECT_TRUE(m_transfer.downloadFile(m_http.url(QStringLiteral("/f.bin")), rootPath("dl/f.bin")));
    EXPECT_EQ(preparedtemporary::snapshot(rootPath(QStringLiteral("dl"))),
              (QMap<QString, QByteArray>{{"f.bin", "file:" + bodyOf(1000)}}));
}

TEST_F(ImageTransferDownloadTest, NameWithALeadingDashIsNoOption)
{
    ASSERT_TRUE(makeZip(rootPath(QStringLiteral("home/panel/-l.zip")), {{"c.txt", "gamma"}}));
    EXPECT_TRUE(m_transfer.unzipFile(QStringLiteral("-l.zip")));
    EXPECT_EQ(read(QStringLiteral("home/panel/c.txt")), QByteArray("gamma"));
}

} // namespace
