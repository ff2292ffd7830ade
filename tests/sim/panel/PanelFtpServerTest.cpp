#include "platform/ProcessRunner.h"
#include "tests/support/HangBound.h"
#include "tests/support/LoopbackFtpServer.h"
#include "tests/support/PanelPlatformRoot.h"

#include <gtest/gtest.h>

#include <QDir>

// The FTP server of the simulated panel serves "<root>/ovendata/processdata/",
// so that a board's upload, which names the bare file, lands where the
// panel looks for process data.
TEST(PanelFtpServerTest, BoardUploadLandsInTheServedFolder)
{
    ASSERT_EQ(testsupport::LoopbackFtpServer::missingPackages(), "") << "needs the Debian packages";
    const testsupport::PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const QString processData = root.path(QStringLiteral("/ovendata/processdata"));
    const testsupport::LoopbackFtpServer server(root.dir().filePath(QStringLiteral("ftp")), processData);
    const QString board = root.dir().filePath(QStringLiteral("board"));
    ASSERT_TRUE(server.installUploadTool(board)) << "the FTP server did not start: " << server.log().constData();
    const QByteArray content("time;temperature\n0;25\n");
    ASSERT_TRUE(root.dir().write(QStringLiteral("board/ovendata/processdata/pd_0001.csv"), content));

    // As the board calls it: user, host, remote name, local file.
    const platform::ProcessResult upload = platform::ProcessRunner::run(
        board + QStringLiteral("/usr/bin/ftpput"),
        {QStringLiteral("-uroot"), QStringLiteral("127.0.0.1"), QStringLiteral("pd_0001.csv"),
         board + QStringLiteral("/ovendata/processdata/pd_0001.csv")},
        testsupport::hangBoundMs());
    EXPECT_TRUE(upload.succeeded()) << upload.errors.constData() << server.log().constData();

    EXPECT_EQ(server.uploadFolder(), processData);
    EXPECT_EQ(server.waitForUpload(QStringLiteral("pd_0001.csv"), content.size()), content);
    EXPECT_EQ(QDir(processData).entryList(QDir::Files), QStringList{QStringLiteral("pd_0001.csv")});
    EXPECT_FALSE(QDir(root.dir().filePath(QStringLiteral("ftp"))).exists(QStringLiteral("ftproot")));
}
