// The upload of the local all-data archive to a real FTP server on the
// loopback address (python3-pyftpdlib), serving the panel's process-data
// folder as the boards' uploads find it.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "tests/Interfaces/UpdateInterface/ExportBench.h"
#include "tests/support/HangBound.h"
#include "tests/support/LoopbackFtpServer.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>

namespace {

const char* const kLocalArchive = "/data/downloads/qLumAllDataLocal.tar";

class DataExportUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = testsupport::LoopbackFtpServer::missingPackages();
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing;
        ASSERT_TRUE(bench.platformRoot.isLaidOut());
        server =
            std::make_unique<testsupport::LoopbackFtpServer>(bench.platformRoot.dir().filePath(QStringLiteral("ftp")),
                                                             bench.path(QStringLiteral("/ovendata/processdata")));
        port = server->waitForPort();
        ASSERT_GT(port, 0);
        finishedSpy =
            std::make_unique<QSignalSpy>(bench.controller.get(), &DataExportController::exportUploadFileFinished);
        uploadSpy =
            std::make_unique<QSignalSpy>(bench.controller.get(), &DataExportController::exportUploadProgressChanged);
    }

    QString url(const QString& authority, const QString& name) const
    {
        return QStringLiteral("ftp://") + authority + QStringLiteral("127.0.0.1:") + QString::number(port) +
               QLatin1Char('/') + name;
    }

    // The finish signal's value; false also when none came in time.
    bool finished(int timeoutMs = testsupport::hangBoundMs())
    {
        ExportBench::processUntil([&] { return !finishedSpy->isEmpty(); }, timeoutMs);
        return finishedSpy->size() == 1 && finishedSpy->at(0).at(0).toBool();
    }

    ExportBench bench;
    std::unique_ptr<testsupport::LoopbackFtpServer> server;
    int port = 0;
    std::unique_ptr<QSignalSpy> finishedSpy;
    std::unique_ptr<QSignalSpy> uploadSpy;
};

TEST_F(DataExportUploadTest, UploadsTheLocalArchive)
{
    QByteArray archive;
    for (int i = 0; i < 20000; ++i)
        archive += "archive line " + QByteArray::number(i) + '\n';
    ASSERT_TRUE(bench.write(QLatin1String(kLocalArchive), archive));
    testsupport::QtMessageCapture messages;
    ASSERT_TRUE(bench.controller->exportDataFtpUpload(url(QStringLiteral("root:x@"), QStringLiteral("up.tar"))));
    EXPECT_TRUE(finished());
    EXPECT_EQ(server->waitForUpload(QStringLiteral("up.tar"), archive.size()), archive);
    ASSERT_FALSE(uploadSpy->isEmpty());
    EXPECT_EQ(uploadSpy->last().at(0).toLongLong(), archive.size());
    EXPECT_EQ(uploadSpy->last().at(1).toLongLong(), archive.size());
    EXPECT_TRUE(messages.has(QStringLiteral("doing FTP upload")));
    EXPECT_FALSE(messages.contains(QStringLiteral("root:x")));
    EXPECT_FALSE(messages.contains(QString::number(port)));
}

// The server asks for the password that the URL lacks; Qt reports that
// authentication is required.
TEST_F(DataExportUploadTest, UrlWithoutPasswordEndsWithFalse)
{
    ASSERT_TRUE(bench.write(QLatin1String(kLocalArchive), "archive"));
    ASSERT_TRUE(bench.controller->exportDataFtpUpload(url(QStringLiteral("root@"), QStringLiteral("up.tar"))));
    EXPECT_FALSE(finished());
    EXPECT_EQ(finishedSpy->size(), 1);
}

TEST_F(DataExportUploadTest, RefusedPortEndsWithFalse)
{
    ASSERT_TRUE(bench.write(QLatin1String(kLocalArchive), "archive"));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refused = closed.serverPort();
    closed.close();
    ASSERT_TRUE(bench.controller->exportDataFtpUpload(QStringLiteral("ftp://root:x@127.0.0.1:%1/up.tar").arg(refused)));
    EXPECT_FALSE(finished());
}

TEST_F(DataExportUploadTest, NoLocalArchiveReturnsFalseAndSignalsFalse)
{
    EXPECT_FALSE(bench.controller->exportDataFtpUpload(url(QStringLiteral("root:x@"), QStringLiteral("up.tar"))));
    EXPECT_FALSE(finished(1000));
    EXPECT_EQ(finishedSpy->size(), 1);
}

// A cancel closes the file and aborts the transfer; the server keeps at
// most a part.
TEST_F(DataExportUploadTest, CancelDuringALargeUploadEndsWithFalse)
{
    const qint64 size = qint64(300) << 20;
    QFile file(bench.path(QLatin1String(kLocalArchive)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
    file.close();
    ASSERT_TRUE(bench.controller->exportDataFtpUpload(url(QStringLiteral("root:x@"), QStringLiteral("big.tar"))));
    ASSERT_TRUE(ExportBench::processUntil([&] { return !uploadSpy->isEmpty() || !finishedSpy->isEmpty(); }));
    bench.controller->exportUploadCanceled();
    EXPECT_FALSE(finished());
    EXPECT_EQ(finishedSpy->size(), 1);
    EXPECT_LT(QFile(bench.path(QStringLiteral("/ovendata/processdata/big.tar"))).size(), size);
}

// Without a user name Qt logs in anonymously, which the server refuses,
// and the put never ends by itself; the stall time ends it.
TEST_F(DataExportUploadTest, StalledUploadIsAbortedAfterTheStallTime)
{
    ASSERT_TRUE(bench.write(QLatin1String(kLocalArchive), "archive"));
    bench.controller->setUploadStallMs(500);
    ASSERT_TRUE(bench.controller->exportDataFtpUpload(url(QString(), QStringLiteral("up.tar"))));
    EXPECT_FALSE(finished());
    EXPECT_EQ(finishedSpy->size(), 1);
}

// A handler of the first upload's end starts the second one.
TEST_F(DataExportUploadTest, NextUploadCanStartFromTheEndOfThePrevious)
{
    ASSERT_TRUE(bench.write(QLatin1String(kLocalArchive), "first"));
    bool secondStarted = false;
    QObject::connect(bench.controller.get(), &DataExportController::exportUploadFileFinished, bench.controller.get(),
                     [&](bool result) {
                         if (!result || secondStarted)
                             return;
                         bench.write(QLatin1String(kLocalArchive), "second");
                         secondStarted = bench.controller->exportDataFtpUpload(
                             url(QStringLiteral("root:x@"), QStringLiteral("b.tar")));
                     });
    ASSERT_TRUE(bench.controller->exportDataFtpUpload(url(QStringLiteral("root:x@"), QStringLiteral("a.tar"))));
    ASSERT_TRUE(ExportBench::processUntil([&] { return finishedSpy->size() == 2; }, testsupport::hangBoundMs()));
    EXPECT_TRUE(secondStarted);
    EXPECT_TRUE(finishedSpy->at(1).at(0).toBool());
    EXPECT_EQ(server->waitForUpload(QStringLiteral("a.tar"), 5), "first");
    EXPECT_EQ(server->waitForUpload(QStringLiteral("b.tar"), 6), "second");
}

} // namespace

// Leak-checker settings. Qt's FTP client, aborted while its login hangs
// (the stall test), disposes of its connection by a command queued behind
// the login, which never runs: the connection's socket objects are never
// freed. Qt's libraries have no frame pointers, so the allocation stacks are
// unwound in full to find Qt Network in them; the upload's own objects are
// allocated from the controller's code and stay checked.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt5Network.so\n";
}
