/*
 * Runs a real upload: ConsoleLogControl writes console_3_0.log, reopen rotates it and hands it to
 * the ftpput that installUploadTool puts below the system root, and the FTP server on the loopback
 * interface must then hold exactly the written bytes.
 */
#include "DevelopmentLog/ConsoleLogControl.h"

#include "platform/SystemPaths.h"
#include "tests/support/LoopbackFtpServer.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <unistd.h>

#include <gtest/gtest.h>

// The rotation hands the closed console log to busybox's ftpput, which
// uploads it to a real FTP server on the loopback interface.
TEST(FtpUploadTest, RotatedLogReachesTheFtpServer)
{
    // An empty list of missing packages means the server can run.
    ASSERT_EQ(testsupport::LoopbackFtpServer::missingPackages(), "") << "needs the Debian packages";

    testsupport::TempDir dir;
    testsupport::LoopbackFtpServer server(dir.path(), dir.filePath("ftproot"));
    ASSERT_TRUE(server.installUploadTool(dir.filePath("root")))
        << "the FTP server did not start: " << server.log().constData();
    platform::SystemPaths::setRoot(dir.filePath("root"));
    QDir().mkpath(dir.filePath("logs"));

    ConsoleLogControl log(dir.filePath("logs").toStdString(), "console", ".log", 3, "127.0.0.1");
    log.open();
    const QByteArray content("=000001.000 first line\n=000001.001 second line\n");
    log.write(content.constData(), content.size());
    // Captures the notices reopen and close print, keeping them out of the test output.
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    log.reopen();
    log.close();
    out.text();
    platform::SystemPaths::setRoot(QString());

    EXPECT_EQ(server.waitForUpload("console_3_0.log", content.size()), content) << server.log().constData();
}
