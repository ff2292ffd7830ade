// The update service's downloads against the scripted loopback HTTP server,
// on the real data store inside the simulated platform's root: the update
// list, update files into the download folder, the free-space test, the
// watchdog and resumption with their limit, cancel, refused names, and the
// update-file check before a file is handed on.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "platform/VolumeQuery.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/HangBound.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/PanelPlatformStore.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

using testsupport::HttpScript;

const int kWaitMs = testsupport::hangBoundMs();
const QString kFolder = QStringLiteral("/data/downloads/zip/");

QByteArray bodyOf(int size)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char('a' + i % 26);
    return body;
}

HttpScript closeAfter(qint64 bytes)
{
    HttpScript script;
    script.stopAfter = bytes;
    return script;
}

class UpdateHelperDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isLaidOut());
        ASSERT_TRUE(m_store.load());
        ASSERT_TRUE(QDir().mkpath(m_root.path(kFolder)));
        m_previousVolume = platform::VolumeQuery::setFunction([this](const QString& path) {
            m_volumePaths.append(path);
            return m_freeBytes;
        });
        m_helper = std::make_unique<UpdateHelper>(&m_engine, &m_store.store(), m_store.access().getDesktopAdmin());
        UpdateTiming timing;
        timing.resumePauseMs = 1;
        m_helper->setTiming(timing);
        m_progress = std::make_unique<QSignalSpy>(m_helper.get(), &UpdateHelper::processProgressChanged);
        m_list = std::make_unique<QSignalSpy>(m_helper.get(), &UpdateHelper::updateListDownloaded);
        m_finished = std::make_unique<QSignalSpy>(m_helper.get(), &UpdateHelper::downloadFinished);
        m_failed = std::make_unique<QSignalSpy>(m_helper.get(), &UpdateHelper::downloadFailed);
        m_canceled = std::make_unique<QSignalSpy>(m_helper.get(), &UpdateHelper::downloadCanceled);
        m_noSpace = std::make_unique<QSignalSpy>(m_helper.get(), &UpdateHelper::notEnoughSpace);
    }

    void TearDown() override
    {
        m_helper.reset();
        platform::VolumeQuery::setFunction(m_previousVolume);
    }

    void setTiming(int watchdogMs, int resumePauseMs)
    {
        UpdateTiming timing;
        timing.watchdogMs = watchdogMs;
        timing.resumePauseMs = resumePauseMs;
        m_helper->setTiming(timing);
    }

    int ends() const
    {
        return m_list->count() + m_finished->count() + m_failed->count() + m_canceled->count() + m_noSpace->count();
    }

    // Waits for the download's end and lets the event loop settle, so that
    // a second end would show.
    bool waitForEnd()
    {
        const bool ended = QTest::qWaitFor([this] { return ends() > 0; }, kWaitMs);
        QCoreApplication::processEvents();
        return ended;
    }

    QString target(const QString& name) const { return m_root.path(kFolder + name); }

    // The largest gap in ms between two progress reports (or the start and
    // the first) of a download from a server of its own that answers as
    // scripted and never stalls: how late this machine delivers the pieces
    // now. The download's reports are cleared.
    qint64 largestProgressGapMs(const HttpScript& script)
    {
        testsupport::LoopbackHttpServer server;
        server.setDefaultScript(script);
        server.setFile("/probe.bin", bodyOf(1000));
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 largest = 0;
        const QMetaObject::Connection counting =
            QObject::connect(m_helper.get(), &UpdateHelper::processProgressChanged, [&] {
                largest = qMax(largest, clock.elapsed() - last);
                last = clock.elapsed();
            });
        m_helper->startUpdateDownload(server.url(QStringLiteral("/")), QStringLiteral("probe.bin"));
        const bool ended = waitForEnd();
        QObject::disconnect(counting);
        EXPECT_TRUE(ended && m_finished->count() == 1);
        m_progress->clear();
        m_finished->clear();
        return largest;
    }

    QList<int> progressValues() const
    {
        QList<int> values;
        for (const QList<QVariant>& call : *m_progress)
            values.append(call.at(0).toInt());
        return values;
    }

    QQmlEngine m_engine;
    testsupport::PanelPlatformRoot m_root;
    testsupport::PanelPlatformStore m_store{m_root, &m_engine};
    testsupport::LoopbackHttpServer m_server;
    platform::VolumeQuery::Function m_previousVolume;
    qint64 m_freeBytes = qint64(1) << 40;
    QStringList m_volumePaths;
    std::unique_ptr<UpdateHelper> m_helper;
    std::unique_ptr<QSignalSpy> m_progress;
    std::unique_ptr<QSignalSpy> m_list;
    std::unique_ptr<QSignalSpy> m_finished;
    std::unique_ptr<QSignalSpy> m_failed;
    std::unique_ptr<QSignalSpy> m_canceled;
    std::unique_ptr<QSignalSpy> m_noSpace;
};

// The list's lines, the empty one included, reach QML, with or without a
// Content-Length; the list file is gone afterwards.
TEST_F(UpdateHelperDownloadTest, UpdateListArrivesLineByLineAndItsFileGoes)
{
    for (bool withLength : {true, false}) {
        SCOPED_TRACE(withLength);
        m_list->clear();
        HttpScript script;
        script.sendContentLength = withLength;
        m_server.pushScript(script);
        m_server.setFile("/list.txt", "a\n\nb\n");
        m_helper->checkForOnlineUpdate(m_server.url(QStringLiteral("/list.txt")));
        ASSERT_TRUE(waitForEnd());
        ASSERT_EQ(ends(), 1);
        ASSERT_EQ(m_list->count(), 1);
        EXPECT_EQ(m_list->at(0).at(0).toStringList(), QStringList({"a", "", "b"}));
        EXPECT_FALSE(QFileInfo::exists(m_root.path(UpdateHelper::ONLINE_UPDATE_LIST)));
    }
}

// An error status or a list broken off is no list: the download fails and
// its file goes.
TEST_F(UpdateHelperDownloadTest, UpdateListThatFailsGivesDownloadFailed)
{
    struct Case
    {
        const char* label;
        HttpScript script;
    };
    HttpScript notFound;
    notFound.status = 404;
    HttpScript serverError;
    serverError.status = 500;
    for (const Case& c : {Case{"404", notFound}, Case{"500", serverError}, Case{"broken off", closeAfter(3)}}) {
        SCOPED_TRACE(c.label);
        m_failed->clear();
        m_server.pushScript(c.script);
        m_server.setFile("/list.txt", "first\nsecond\nthird\n");
        m_helper->checkForOnlineUpdate(m_server.url(QStringLiteral("/list.txt")));
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(ends(), 1);
        EXPECT_EQ(m_failed->count(), 1);
        EXPECT_FALSE(QFileInfo::exists(m_root.path(UpdateHelper::ONLINE_UPDATE_LIST)));
    }
}

// A list of names up to the list's bound: its lines one after the other.
QByteArray listOf(qint64 size)
{
    QByteArray list;
    for (int i = 0; list.size() < size; ++i)
        list += "update-package-" + QByteArray::number(i) + ".tar\n";
    list.truncate(int(size));
    list.back() = '\n';
    return list;
}

// The update list has a bound on disk and in memory whatever the server
// announces: a list past it, sent endless, chunked or with its length, ends
// as a failed download, within the bound on a hang scaled from what a list
// of the bound's size takes to arrive whole; its file never grows past the
// bound and is gone afterwards.
TEST_F(UpdateHelperDownloadTest, UpdateListPastItsBoundFails)
{
    const qint64 bound = UpdateHelper::MAX_UPDATE_LIST_SIZE;
    const QString listPath = m_root.path(UpdateHelper::ONLINE_UPDATE_LIST);
    qint64 largestFile = 0;
    const auto waitWatchingTheFile = [&](int ms) {
        return QTest::qWaitFor(
            [&] {
                largestFile = qMax(largestFile, QFileInfo(listPath).size());
                return ends() > 0;
            },
            ms);
    };
    // The time a list of the bound's size takes, the slowest of three.
    m_server.setFile("/full.txt", listOf(bound));
    qint64 fullListMs = 0;
    for (int i = 0; i < 3; ++i) {
        m_list->clear();
        QElapsedTimer clock;
        clock.start();
        m_helper->checkForOnlineUpdate(m_server.url(QStringLiteral("/full.txt")));
        ASSERT_TRUE(waitWatchingTheFile(kWaitMs));
        fullListMs = qMax(fullListMs, clock.elapsed());
        ASSERT_EQ(m_list->count(), 1);
        EXPECT_EQ(m_list->at(0).at(0).toStringList().size(), listOf(bound).count('\n'));
    }
    EXPECT_LE(largestFile, bound);

    struct Case
    {
        const char* label;
        bool chunked;
        bool endless;
        qint64 size;
    };
    m_server.setFile("/list.txt", listOf(bound));
    for (const Case& c :
         {Case{"endless chunked", true, true, 0}, Case{"endless without length", false, true, 0},
          Case{"one byte more, with length", false, false, bound + 1},
          Case{"large, with length", false, false, 64 * bound}, Case{"large, chunked", true, false, 64 * bound}}) {
        SCOPED_TRACE(c.label);
        m_list->clear();
        m_failed->clear();
        largestFile = 0;
        HttpScript script;
        script.chunked = c.chunked;
        script.endless = c.endless;
        script.sendContentLength = !c.endless;
        m_server.pushScript(script);
        if (!c.endless)
            m_server.setFile("/list.txt", listOf(c.size));
        m_helper->checkForOnlineUpdate(m_server.url(QStringLiteral("/list.txt")));
        ASSERT_TRUE(waitWatchingTheFile(testsupport::hangBoundMs(fullListMs))) << "full list: " << fullListMs << " ms";
        QCoreApplication::processEvents();
        EXPECT_EQ(ends(), 1);
        EXPECT_EQ(m_failed->count(), 1);
        EXPECT_EQ(m_list->count(), 0);
        EXPECT_LE(largestFile, bound);
        EXPECT_FALSE(QFileInfo::exists(listPath));
        m_server.setFile("/list.txt", listOf(bound));
    }
}

TEST_F(UpdateHelperDownloadTest, UpdateFileLandsInTheDownloadFolderExecutable)
{
    const QByteArray body = bodyOf(5000);
    m_server.setFile("/base/pkg.tar", body);
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/base/")), QStringLiteral("pkg.tar"));
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(m_finished->count(), 1);
    EXPECT_EQ(ends(), 1);
    EXPECT_EQ(m_finished->at(0).at(0).toString(), target(QStringLiteral("pkg.tar")));
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(m_server.requests().at(0).target, QByteArray("/base/pkg.tar"));
    EXPECT_FALSE(m_server.requests().at(0).hasHeader("Range"));
    QFile file(target(QStringLiteral("pkg.tar")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file.fileName()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_EQ(progressValues().first(), 0);
    EXPECT_EQ(progressValues().last(), 100);
    EXPECT_EQ(m_volumePaths, QStringList({m_root.path(QStringLiteral("/data"))}));
}

// The download folder is open to the update packages' scripts: a FIFO, a
// link or a second name of another file at the file's name is replaced by
// the downloaded file, never written through; a folder there fails the
// download.
TEST_F(UpdateHelperDownloadTest, UpdateFileIsANewFileWhateverStoodAtItsName)
{
    m_server.setFile("/pkg.bin", bodyOf(1000));
    preparedtemporary::expectSafeWrites(
        target(QStringLiteral("pkg.bin")), m_root.path(QStringLiteral("/outside")), [this] {
            m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
            return waitForEnd() && m_finished->count() == 1;
        });
}

// Content-Length 1000 needs more than 1.2 times as much free on "/data".
TEST_F(UpdateHelperDownloadTest, FreeSpaceIsTestedAgainstTheAnnouncedLength)
{
    struct Case
    {
        qint64 freeBytes;
        bool fits;
    };
    m_server.setFile("/pkg.bin", bodyOf(1000));
    for (const Case& c : {Case{1199, false}, Case{1200, true}}) {
        SCOPED_TRACE(c.freeBytes);
        m_freeBytes = c.freeBytes;
        m_finished->clear();
        m_noSpace->clear();
        m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(ends(), 1);
        EXPECT_EQ(m_noSpace->count(), c.fits ? 0 : 1);
        EXPECT_EQ(m_finished->count(), c.fits ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(target(QStringLiteral("pkg.bin"))), c.fits);
    }
}

TEST_F(UpdateHelperDownloadTest, FileWithoutContentLengthFailsAndLeavesNoFile)
{
    HttpScript script;
    script.sendContentLength = false;
    m_server.setDefaultScript(script);
    m_server.setFile("/pkg.bin", bodyOf(3000));
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), 1);
    EXPECT_EQ(m_failed->count(), 1);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("pkg.bin"))));
    // Nothing is resumed. (Qt's transport may send the aborted request once
    // more when the server closes the connection at that moment.)
    for (const testsupport::HttpRequest& request : m_server.requests())
        EXPECT_FALSE(request.hasHeader("Range"));
}

// The watchdog ends a stalled transfer; after the pause the rest is asked
// for from the file's size on, and the progress counts on from there. The
// watchdog waits a second, or eight times the largest gap between the
// pieces of a slow download measured just before, so that a machine that
// delivers the pieces late does not set it off while they flow.
TEST_F(UpdateHelperDownloadTest, StalledTransferResumesWithRangeAndCompletes)
{
    // The reply reports its progress at most every 100 ms.
    HttpScript slow;
    slow.pieceBytes = 100;
    slow.pieceDelayMs = 120;
    setTiming(kWaitMs, 5);
    const qint64 gapMs = largestProgressGapMs(slow);
    SCOPED_TRACE("largest gap " + std::to_string(gapMs) + " ms");
    setTiming(int(qMax<qint64>(1000, 8 * gapMs)), 5);
    HttpScript stall = closeAfter(400);
    stall.atStop = HttpScript::AtStop::Stall;
    m_server.pushScript(stall);
    m_server.setDefaultScript(slow);
    const QByteArray body = bodyOf(1000);
    m_server.setFile("/pkg.bin", body);
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(m_finished->count(), 1);
    EXPECT_EQ(ends(), 1);
    const QList<testsupport::HttpRequest> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).header("Range"), QByteArray("bytes=400-"));
    QFile file(target(QStringLiteral("pkg.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    const QList<int> values = progressValues();
    for (int i = 1; i < values.size(); ++i)
        EXPECT_LE(values.at(i - 1), values.at(i)) << i;
    EXPECT_EQ(values.last(), 100);
    EXPECT_TRUE(values.contains(40));
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int v) { return v > 40 && v < 100; }));
}

// The counter is tested before it is raised: the 100th failure still
// resumes, the 101st ends the download.
TEST_F(UpdateHelperDownloadTest, ResumesUpToTheLimit)
{
    struct Case
    {
        int failures;
        bool completes;
    };
    m_server.setFile("/pkg.bin", bodyOf(1000));
    for (const Case& c : {Case{100, true}, Case{101, false}}) {
        SCOPED_TRACE(c.failures);
        testsupport::LoopbackHttpServer server;
        server.setFile("/pkg.bin", bodyOf(1000));
        server.pushScript(closeAfter(10));
        HttpScript unavailable;
        unavailable.status = 503;
        for (int i = 1; i < c.failures; ++i)
            server.pushScript(unavailable);
        m_finished->clear();
        m_failed->clear();
        testsupport::QtMessageCapture log;
        m_helper->startUpdateDownload(server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(ends(), 1);
        EXPECT_EQ(m_finished->count(), c.completes ? 1 : 0);
        EXPECT_EQ(m_failed->count(), c.completes ? 0 : 1);
        EXPECT_EQ(log.has(QStringLiteral("ERROR during download, maxRetries exceeded, aborting download")),
                  !c.completes);
        EXPECT_EQ(server.requestCount(), 101);
        EXPECT_EQ(QFileInfo::exists(target(QStringLiteral("pkg.bin"))), c.completes);
    }
}

// A resume answered with the whole file instead of the rest leaves a file
// of the wrong size.
TEST_F(UpdateHelperDownloadTest, WrongFinalSizeFailsAndDeletesTheFile)
{
    m_server.pushScript(closeAfter(400));
    HttpScript whole;
    whole.honourRange = false;
    m_server.setDefaultScript(whole);
    m_server.setFile("/pkg.bin", bodyOf(1000));
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), 1);
    EXPECT_EQ(m_failed->count(), 1);
    // The rest was asked for. (Qt's transport may send a request once more
    // when the server closes the connection at that moment.)
    int resumes = 0;
    for (const testsupport::HttpRequest& request : m_server.requests()) {
        if (!request.hasHeader("Range"))
            continue;
        ++resumes;
        EXPECT_EQ(request.header("Range"), QByteArray("bytes=400-"));
    }
    EXPECT_GE(resumes, 1);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("pkg.bin"))));
}

// A resume answered with an endless body, chunked or without a length,
// fails as soon as the file would pass the first reply's length; the file
// never grows past it and is deleted.
TEST_F(UpdateHelperDownloadTest, ResumedReplyPastTheAnnouncedLengthFails)
{
    for (bool chunked : {true, false}) {
        SCOPED_TRACE(chunked);
        m_failed->clear();
        m_server.pushScript(closeAfter(400));
        HttpScript endless;
        endless.honourRange = false;
        endless.endless = true;
        endless.chunked = chunked;
        endless.sendContentLength = false;
        m_server.pushScript(endless);
        m_server.setFile("/pkg.bin", bodyOf(1000));
        qint64 largestFile = 0;
        m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                largestFile = qMax(largestFile, QFileInfo(target(QStringLiteral("pkg.bin"))).size());
                return ends() > 0;
            },
            kWaitMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(ends(), 1);
        EXPECT_EQ(m_failed->count(), 1);
        EXPECT_LE(largestFile, 1000);
        EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("pkg.bin"))));
    }
}

// Cancel during a transfer and during the pause before a resume.
TEST_F(UpdateHelperDownloadTest, CancelDeletesTheFile)
{
    HttpScript stall = closeAfter(400);
    stall.atStop = HttpScript::AtStop::Stall;
    m_server.setFile("/pkg.bin", bodyOf(1000));
    for (bool inPause : {false, true}) {
        SCOPED_TRACE(inPause);
        setTiming(inPause ? 50 : kWaitMs, kWaitMs);
        m_canceled->clear();
        m_server.pushScript(stall);
        const int requestsBefore = m_server.requestCount();
        testsupport::QtMessageCapture log;
        m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
        // In the pause the short watchdog has ended the transfer; on a loaded
        // machine it may do so before the first 400 bytes arrived.
        const QString awaited = inPause ? QStringLiteral("ERROR during download    size: ")
                                        : QStringLiteral("bytesTotalSize: 1000   bytesFreeOnData: 1099511627776");
        ASSERT_TRUE(QTest::qWaitFor([&log, &awaited] { return log.contains(awaited); }, kWaitMs));
        m_helper->cancelDownload();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(ends(), 1);
        EXPECT_EQ(m_canceled->count(), 1);
        EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("pkg.bin"))));
        // No resume after the cancel; in the pause the watchdog may even
        // have ended the first request before the server took it.
        if (inPause)
            EXPECT_LE(m_server.requestCount(), requestsBefore + 1);
        else
            EXPECT_EQ(m_server.requestCount(), requestsBefore + 1);
    }
}

// Cancel, the watchdog, the resume and the reply's slots do nothing while
// no download runs, before the first and after one has ended.
TEST_F(UpdateHelperDownloadTest, SlotsWithoutDownloadDoNothing)
{
    const auto callAll = [this] {
        m_helper->cancelDownload();
        for (const char* slot : {"downloadTimerTimeout", "resumeDownload", "httpDownloadFinished", "httpReadyRead"})
            ASSERT_TRUE(QMetaObject::invokeMethod(m_helper.get(), slot)) << slot;
        ASSERT_TRUE(QMetaObject::invokeMethod(m_helper.get(), "updateDownloadProgress", Q_ARG(qlonglong, 1),
                                              Q_ARG(qlonglong, 2)));
        QCoreApplication::processEvents();
    };
    callAll();
    EXPECT_EQ(ends(), 0);
    EXPECT_EQ(m_progress->count(), 0);
    m_server.setFile("/pkg.bin", bodyOf(100));
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
    ASSERT_TRUE(waitForEnd());
    const int progress = m_progress->count();
    callAll();
    EXPECT_EQ(ends(), 1);
    EXPECT_EQ(m_progress->count(), progress);
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(target(QStringLiteral("pkg.bin"))));
}

TEST_F(UpdateHelperDownloadTest, FileNamesThatAreNoPlainNameAreRefused)
{
    for (const char* name : {"../x", "a/b", ".x", "", ".."}) {
        SCOPED_TRACE(name);
        m_failed->clear();
        m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QString::fromLatin1(name));
        EXPECT_EQ(m_failed->count(), 1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_EQ(m_progress->count(), 0);
}

// Only startUpdateDownload leaves list mode: a direct start after the list
// is still taken as a list, which needs no Content-Length.
TEST_F(UpdateHelperDownloadTest, DirectStartAfterTheListStaysInListMode)
{
    m_server.setFile("/list.txt", "x\n");
    m_helper->checkForOnlineUpdate(m_server.url(QStringLiteral("/list.txt")));
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(m_list->count(), 1);
    HttpScript script;
    script.sendContentLength = false;
    m_server.setDefaultScript(script);
    m_server.setFile("/other.txt", "y\nz\n");
    m_helper->startDownload(m_server.url(QStringLiteral("/other.txt")), target(QStringLiteral("other.txt")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return ends() > 1; }, kWaitMs));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_list->count(), 2);
    EXPECT_EQ(ends(), 2);
    EXPECT_EQ(m_list->at(1).at(0).toStringList(), QStringList({"y", "z"}));
}

// A second start cancels the running download, which reports as a cancel.
TEST_F(UpdateHelperDownloadTest, SecondStartCancelsTheFirst)
{
    HttpScript stall = closeAfter(400);
    stall.atStop = HttpScript::AtStop::Stall;
    m_server.pushScript(stall);
    m_server.setFile("/first.bin", bodyOf(1000));
    m_server.setFile("/second.bin", bodyOf(2000));
    testsupport::QtMessageCapture log;
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("first.bin"));
    ASSERT_TRUE(QTest::qWaitFor([&log] { return log.contains(QStringLiteral("bytesTotalSize: 1000 ")); }, kWaitMs));
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("second.bin"));
    EXPECT_EQ(m_canceled->count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ends() > 1; }, kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends(), 2);
    ASSERT_EQ(m_finished->count(), 1);
    EXPECT_EQ(m_finished->at(0).at(0).toString(), target(QStringLiteral("second.bin")));
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("first.bin"))));
    EXPECT_EQ(QFileInfo(target(QStringLiteral("second.bin"))).size(), 2000);
}

// A link put in the file's place while it downloads fails the update-file
// check: the link goes, what it points to stays as it was.
TEST_F(UpdateHelperDownloadTest, FileFailingTheUpdateFileCheckIsDeleted)
{
    const QString elsewhere = m_root.dir().filePath(QStringLiteral("elsewhere.bin"));
    ASSERT_TRUE(m_root.dir().write(QStringLiteral("elsewhere.bin"), "kept"));
    ASSERT_TRUE(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner));
    const QFile::Permissions permissions = QFile::permissions(elsewhere);
    // The transfer stalls until the watchdog resumes it; the file is
    // replaced meanwhile.
    setTiming(300, 1);
    HttpScript stall = closeAfter(400);
    stall.atStop = HttpScript::AtStop::Stall;
    m_server.pushScript(stall);
    m_server.setFile("/pkg.bin", bodyOf(1000));
    testsupport::QtMessageCapture log;
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
    ASSERT_TRUE(QTest::qWaitFor([&log] { return log.contains(QStringLiteral("bytesTotalSize: 1000 ")); }, kWaitMs));
    ASSERT_TRUE(QFile::remove(target(QStringLiteral("pkg.bin"))));
    ASSERT_TRUE(QFile::link(elsewhere, target(QStringLiteral("pkg.bin"))));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), 1);
    EXPECT_EQ(m_failed->count(), 1);
    EXPECT_EQ(m_server.requestCount(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Download successfull")));
    EXPECT_FALSE(QFileInfo(target(QStringLiteral("pkg.bin"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("pkg.bin"))));
    EXPECT_EQ(m_root.dir().read(QStringLiteral("elsewhere.bin")), QByteArray("kept"));
    EXPECT_EQ(QFile::permissions(elsewhere), permissions);
}

// An empty answer is no update file.
TEST_F(UpdateHelperDownloadTest, EmptyFileFailsTheUpdateFileCheck)
{
    m_server.setFile("/pkg.bin", QByteArray());
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(ends(), 1);
    EXPECT_EQ(m_failed->count(), 1);
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("pkg.bin"))));
}

TEST_F(UpdateHelperDownloadTest, LoggedUrlsLeaveOutThePassword)
{
    m_server.setFile("/pkg.bin", bodyOf(100));
    testsupport::QtMessageCapture log;
    QString url = m_server.url(QStringLiteral("/pkg.bin"));
    url.replace(QStringLiteral("http://"), QStringLiteral("http://user:secret@"));
    m_helper->startDownload(url, target(QStringLiteral("pkg.bin")));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_finished->count(), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
    EXPECT_TRUE(log.contains(QStringLiteral("startDownload: http://user@127.0.0.1:")));
}

// The service may go while a download runs; the reply reports nothing
// more.
TEST_F(UpdateHelperDownloadTest, ServiceGoesWhileADownloadRuns)
{
    HttpScript stall = closeAfter(400);
    stall.atStop = HttpScript::AtStop::Stall;
    m_server.pushScript(stall);
    m_server.setFile("/pkg.bin", bodyOf(1000));
    testsupport::QtMessageCapture log;
    m_helper->startUpdateDownload(m_server.url(QStringLiteral("/")), QStringLiteral("pkg.bin"));
    ASSERT_TRUE(QTest::qWaitFor([&log] { return log.contains(QStringLiteral("bytesTotalSize: 1000 ")); }, kWaitMs));
    m_helper.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(log.contains(QStringLiteral("httpDownloadFinished")));
}

TEST_F(UpdateHelperDownloadTest, DownloadUpdateFileDownloadsNothing)
{
    EXPECT_EQ(m_helper->downloadUpdateFile(QStringLiteral("pkg.bin")), QStringLiteral("nothing happened yet"));
    EXPECT_EQ(m_server.requestCount(), 0);
}

} // namespace
