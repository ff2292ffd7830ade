// One update file from a real HTTP server, nginx-light, through a loopback
// proxy that cuts the first connection after half the file: the download
// resumes with a Range request, nginx answers it with 206 and a
// Content-Range, and the file equals the original. nginx runs as a child
// process with a private configuration in the test's folder.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "platform/VolumeQuery.h"
#include "tests/support/CuttingProxy.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/PanelPlatformStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Builds a throwaway nginx server under the test root and drives one UpdateHelper download of a
// seeded random file through a CuttingProxy, then checks the two response heads the proxy recorded
// and the bytes written to disk. NginxServer writes its configuration, starts the child process
// and waits until its port accepts a connection. The destructor stops the child. The test swaps in
// a volume query before the download and restores it only after the scoped proxy and helper are
// gone.
const QString kNginx = QStringLiteral("/usr/sbin/nginx");
const int kWaitMs = testsupport::hangBoundMs();
// 4 << 20 is 4,194,304 bytes, so the proxy's cut at half falls after 2,097,152 bytes.
const int kFileBytes = 4 << 20;

// Binding to port 0 lets the system pick an unused port. The probe closes it when destroyed so
// nginx can bind it. A failed listen returns 0.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// nginx in the foreground as one process, every path in the folder.
class NginxServer
{
public:
    NginxServer(const QString& folder, quint16 port)
        : m_folder(folder)
        , m_port(port)
    {}

    // Asks nginx to stop first and kills it only if it is still running after kWaitMs, then waits
    // again so no child outlives the test.
    ~NginxServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }

    quint16 port() const { return m_port; }
    QString docRoot() const { return m_folder + QStringLiteral("/www"); }

    bool start()
    {
        if (!QDir().mkpath(docRoot()) || !writeConfiguration())
            return false;
        // Forwarded channels send nginx's own output to the test's console instead of buffering it
        // in the QProcess.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // The -p prefix, -e error log and -c configuration all point into the folder, so nginx
        // reads and writes nothing outside it.
        m_process.start(kNginx, {QStringLiteral("-p"), m_folder + QLatin1Char('/'), QStringLiteral("-e"),
                                 m_folder + QStringLiteral("/error.log"), QStringLiteral("-c"),
                                 m_folder + QStringLiteral("/nginx.conf")});
        return m_process.waitForStarted(kWaitMs) && QTest::qWaitFor([this] { return accepts(); }, kWaitMs);
    }

    QString errorLog() const
    {
        QFile log(m_folder + QStringLiteral("/error.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

private:
    // A child that is no longer running also ends the wait in start(), so a failed nginx does not
    // hold the test for the full bound.
    bool accepts()
    {
        if (m_process.state() != QProcess::Running)
            return true;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        return probe.waitForConnected(1000);
    }

    bool writeConfiguration() const
    {
        const QString f = m_folder;
        // "daemon off" and "master_process off" keep nginx as the single foreground process that
        // m_process tracks and terminates. Every temporary path is redirected into the folder,
        // away from nginx's built-in defaults. %1 is the folder and %2 the port.
        const QString configuration = QStringLiteral("daemon off;\n"
                                                     "master_process off;\n"
                                                     "worker_processes 1;\n"
                                                     "pid %1/nginx.pid;\n"
                                                     "error_log %1/error.log;\n"
                                                     "events { worker_connections 16; }\n"
                                                     "http {\n"
                                                     "    access_log %1/access.log;\n"
                                                     "    client_body_temp_path %1/body;\n"
                                                     "    proxy_temp_path %1/proxy;\n"
                                                     "    fastcgi_temp_path %1/fastcgi;\n"
                                                     "    uwsgi_temp_path %1/uwsgi;\n"
                                                     "    scgi_temp_path %1/scgi;\n"
                                                     "    server {\n"
                                                     "        listen 127.0.0.1:%2;\n"
                                                     "        root %1/www;\n"
                                                     "    }\n"
                                                     "}\n")
                                          .arg(f)
                                          .arg(m_port);
        QFile file(f + QStringLiteral("/nginx.conf"));
        // Succeeds only when the whole encoded configuration is written.
        return file.open(QIODevice::WriteOnly) && file.write(configuration.toUtf8()) == configuration.toUtf8().size();
    }

    const QString m_folder;
    const quint16 m_port;
    QProcess m_process;
};

TEST(UpdateHelperNginxTest, CutDownloadResumesWithRangeFromNginx)
{
    // Without the binary the test is skipped rather than failed.
    if (!QFileInfo::exists(kNginx))
        GTEST_SKIP() << "nginx-light is not installed (/usr/sbin/nginx missing): scripts/install-deps.sh installs it";
    QQmlEngine engine;
    testsupport::PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    testsupport::PanelPlatformStore store(root, &engine);
    ASSERT_TRUE(store.load());
    // The helper writes the download into this folder, so it must exist before the download
    // starts.
    ASSERT_TRUE(QDir().mkpath(root.path(QStringLiteral("/data/downloads/zip"))));
    const QString folder = root.dir().filePath(QStringLiteral("nginx"));
    NginxServer nginx(folder, freePort());
    ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();

    QByteArray original(kFileBytes, '\0');
    // A fixed seed makes the file content the same on every run. fillRange writes kFileBytes / 4 =
    // 1,048,576 32-bit words, which fill the buffer exactly.
    QRandomGenerator generator(43);
    generator.fillRange(reinterpret_cast<quint32*>(original.data()), kFileBytes / 4);
    QFile served(nginx.docRoot() + QStringLiteral("/pkg.tar"));
    ASSERT_TRUE(served.open(QIODevice::WriteOnly));
    ASSERT_EQ(served.write(original), kFileBytes);
    served.close();

    // Every path reports 1 << 40 bytes free, so no space check can block the 4 MiB download. The
    // returned function is restored at the end.
    const platform::VolumeQuery::Function previous =
        platform::VolumeQuery::setFunction([](const QString&) { return qint64(1) << 40; });
    {
        testsupport::CuttingProxy proxy(nginx.port(), kFileBytes / 2);
        UpdateHelper helper(&engine, &store.store(), store.access().getDesktopAdmin());
        UpdateTiming timing;
        // Only the pause before resuming is changed from the defaults, to 10 ms, which keeps the
        // test fast.
        timing.resumePauseMs = 10;
        helper.setTiming(timing);
        QSignalSpy finished(&helper, &UpdateHelper::downloadFinished);
        QSignalSpy failed(&helper, &UpdateHelper::downloadFailed);
        helper.startUpdateDownload(QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port()), QStringLiteral("pkg.tar"));
        // Waiting on either signal lets a failure end the wait early. The next line checks that
        // the result was a finish.
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, kWaitMs));
        EXPECT_EQ(finished.count(), 1);
        // Two connections show that the first was cut and a second one resumed the download.
        ASSERT_EQ(proxy.connectionCount(), 2);
        const QByteArray resumed = proxy.answerHeads().at(1);
        EXPECT_TRUE(resumed.startsWith("HTTP/1.1 206 Partial Content\r\n")) << resumed.constData();
        EXPECT_TRUE(resumed.contains("\r\nContent-Range: bytes ")) << resumed.constData();
        // For 4,194,304 bytes the header must end in "-4194303/4194304", so the range runs to the
        // last byte.
        EXPECT_TRUE(resumed.contains(QByteArray("-") + QByteArray::number(kFileBytes - 1) + '/' +
                                     QByteArray::number(kFileBytes) + "\r\n"))
            << resumed.constData();
        QFile file(root.path(QStringLiteral("/data/downloads/zip/pkg.tar")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == original);
    }
    // Restored after the scope closes, once the helper and proxy have been destroyed.
    platform::VolumeQuery::setFunction(previous);
}

} // namespace
