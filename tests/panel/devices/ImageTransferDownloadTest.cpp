#include "panel/devices/ImageTransfer.h"

#include "platform/SystemPaths.h"
#include "tests/support/TempDir.h"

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
// unzip; the tools are linked below the system root.
class ImageTransferDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(m_root.path());
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("usr/bin"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/wget"), m_root.filePath(QStringLiteral("usr/bin/wget"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/unzip"), m_root.filePath(QStringLiteral("usr/bin/unzip"))));
        m_previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("work"))));
        ASSERT_TRUE(QDir::setCurrent(m_root.filePath(QStringLiteral("work"))));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_previousFolder);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
        platform::SystemPaths::setRoot(QString());
    }

    // Serves the folder "<root>/served" and returns the server's port.
    int startServer()
    {
        m_server.setProgram(QString::fromLatin1(kPython));
        m_server.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                               QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--directory"), m_root.filePath(QStringLiteral("served"))});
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

    testsupport::TempDir m_root;
    QQmlEngine m_engine;
    ImageTransfer m_transfer{&m_engine, QStringLiteral("/views/main/MainView.qml"), QStringLiteral("/data/desktop")};
    QProcess m_server;
    QString m_previousFolder;
};

TEST_F(ImageTransferDownloadTest, DownloadsAFileAndReportsA404)
{
    ASSERT_TRUE(m_root.write(QStringLiteral("served/f.txt"), "served bytes"));
    const int port = startServer();
    ASSERT_GT(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const QString target = m_root.filePath(QStringLiteral("f.txt"));
    EXPECT_TRUE(m_transfer.downloadFile(base + "f.txt", target));
    EXPECT_EQ(m_root.read(QStringLiteral("f.txt")), QByteArray("served bytes"));
    EXPECT_FALSE(m_transfer.downloadFile(base + "missing.txt", m_root.filePath(QStringLiteral("missing.txt"))));
}

TEST_F(ImageTransferDownloadTest, UrlCannotAddOptions)
{
    ASSERT_TRUE(m_root.write(QStringLiteral("served/f"), "served bytes"));
    const int port = startServer();
    ASSERT_GT(port, 0);
    const QString evil = m_root.filePath(QStringLiteral("evil"));
    const QString url = QStringLiteral("http://127.0.0.1:%1/f -O %2").arg(port).arg(evil);
    EXPECT_FALSE(m_transfer.downloadFile(url, m_root.filePath(QStringLiteral("out"))));
    EXPECT_FALSE(QFileInfo::exists(evil));
    EXPECT_FALSE(m_transfer.downloadFile(QStringLiteral("-O") + evil, m_root.filePath(QStringLiteral("out"))));
    EXPECT_FALSE(QFileInfo::exists(evil));
}

TEST_F(ImageTransferDownloadTest, UnzipsIntoTheWorkingFolder)
{
    const QString zip = m_root.filePath(QStringLiteral("pack.zip"));
    ASSERT_TRUE(makeZip(zip, {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
    EXPECT_TRUE(m_transfer.unzipFile(zip));
    EXPECT_EQ(m_root.read(QStringLiteral("work/a.txt")), QByteArray("alpha"));
    EXPECT_EQ(m_root.read(QStringLiteral("work/sub/b.txt")), QByteArray("beta"));
    EXPECT_FALSE(m_transfer.unzipFile(m_root.filePath(QStringLiteral("missing.zip"))));
}

// unzip 6.0 writes an entry that climbs out as a plain name inside the
// folder and exits with 1.
TEST_F(ImageTransferDownloadTest, EntryThatClimbsOutStaysInside)
{
    const QString zip = m_root.filePath(QStringLiteral("climb.zip"));
    ASSERT_TRUE(makeZip(zip, {{"../x", "escaped"}}));
    EXPECT_FALSE(m_transfer.unzipFile(zip));
    EXPECT_EQ(m_root.read(QStringLiteral("work/x")), QByteArray("escaped"));
    EXPECT_FALSE(QFileInfo::exists(m_root.filePath(QStringLiteral("x"))));
}

TEST_F(ImageTransferDownloadTest, NameWithALeadingDashIsNoOption)
{
    ASSERT_TRUE(makeZip(m_root.filePath(QStringLiteral("work/-l.zip")), {{"c.txt", "gamma"}}));
    EXPECT_TRUE(m_transfer.unzipFile(QStringLiteral("-l.zip")));
    EXPECT_EQ(m_root.read(QStringLiteral("work/c.txt")), QByteArray("gamma"));
}

} // namespace
