#include "panel/devices/ImageTransfer.h"

#include "tests/support/PanelPlatformRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlEngine>
#include <QRegularExpression>

namespace {

const char* const kPython = "/usr/bin/python3";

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
        while (m_server.waitForReadyRead(20000)) {
            output += m_server.readAll();
            const QRegularExpressionMatch match = portLine.match(QString::fromLatin1(output));
            if (match.hasMatch())
                return match.captured(1).toInt();
        }
        return 0;
    }

    // A zip archive made with python3's zipfile: entry name and content.
    bool makeZip(const QString& zipPath, const QList<QPair<QString, QString>>& entries) const
    {
        QString script = QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n");
        for (const auto& entry : entries)
            script += QStringLiteral("z.writestr(%1, %2)\n").arg(quoted(entry.first), quoted(entry.second));
        script += QStringLiteral("z.close()\n");
        return QProcess::execute(QString::fromLatin1(kPython), {QStringLiteral("-c"), script, zipPath}) == 0;
    }

    static QString quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

    testsupport::PanelPlatformRoot m_platform;
    QQmlEngine m_engine;
    ImageTransfer m_transfer{&m_engine, QStringLiteral("/views/main/MainView.qml"), QStringLiteral("/data/desktop")};
    QProcess m_server;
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

TEST_F(ImageTransferDownloadTest, NameWithALeadingDashIsNoOption)
{
    ASSERT_TRUE(makeZip(rootPath(QStringLiteral("home/panel/-l.zip")), {{"c.txt", "gamma"}}));
    EXPECT_TRUE(m_transfer.unzipFile(QStringLiteral("-l.zip")));
    EXPECT_EQ(read(QStringLiteral("home/panel/c.txt")), QByteArray("gamma"));
}

} // namespace
