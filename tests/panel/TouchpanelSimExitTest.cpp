// touchpanel-sim black-box with the data store's sample settings (GUI type
// 1): its discovery responder runs on a thread of the global thread pool,
// its discovery and share sockets are bound to 127.0.0.1 only, and SIGTERM
// still ends it at once with status 0.
#include "tests/support/FileTree.h"
#include "tests/support/FreePort.h"
#include "tests/support/PanelProcessEnvironment.h"
#include "tests/support/ProcessSockets.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>

#include <unistd.h>

using testsupport::ProcessSockets;

namespace {

// Real-time bounds, generous for a loaded machine, but the end after
// SIGTERM, which is what is checked: its bound is for a quiet machine and
// grows with the panel's measured start-up, as a starved machine slows both.
const int kStartMs = 60000;
const int kExitMs = 2000;
// The panel's start-up on a quiet machine, with room.
const qint64 kQuietStartMs = 4000;
const int kPortAttempts = 3;

const char* const kBindFailure = "CoreComManager: failed to bind";
const QRegularExpression kResponderPort(QStringLiteral("^waiting for data on port UDP (\\d+)$"),
                                        QRegularExpression::MultilineOption);

class TouchpanelSimExitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"root", "runtime"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The schema set and the sample settings where the panel's data store
        // looks for them, as the demo lays them out.
        ASSERT_TRUE(testsupport::copyTree(QStringLiteral(KILN_SCHEMA_SET_DIR),
                                          dir.filePath(QStringLiteral("root/usr/share/ozri/user/model/schemes"))));
        ASSERT_TRUE(testsupport::copyTree(QStringLiteral(KILN_SAMPLE_DATA_DIR "/system"),
                                          dir.filePath(QStringLiteral("root/system"))));
    }

    void TearDown() override
    {
        if (panel.state() != QProcess::NotRunning) {
            panel.kill();
            panel.waitForFinished();
        }
    }

    // Starts the panel with the stand-in view for all three views and waits
    // until the view shows and the responder names its port.
    bool startPanel(std::uint16_t port)
    {
        const QString view = QStringLiteral(KILN_STANDIN_MAIN_VIEW);
        // The time to the end is the program's: the leak checker's scan at
        // the end of the test build (most of a second, more on a loaded
        // machine) stays out of it. The other black-box runs check the
        // leaks.
        QProcessEnvironment environment =
            testsupport::panelProcessEnvironment(QDir(dir.path()), QStringLiteral(KILN_PANEL_LEAK_SUPPRESSIONS));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        panel.setProcessEnvironment(environment);
        panel.setWorkingDirectory(dir.path());
        output.clear();
        errors.clear();
        panel.start(QStringLiteral(KILN_TOUCHPANEL_SIM),
                    {QStringLiteral("--sim-root=") + dir.filePath(QStringLiteral("root")),
                     QStringLiteral("--sim-port=") + QString::number(port), QStringLiteral("--mainview=") + view,
                     QStringLiteral("--quadrellview=") + view, QStringLiteral("--guiTyp2View=") + view});
        QElapsedTimer timer;
        timer.start();
        if (!panel.waitForStarted(kStartMs))
            return false;
        while (!(errors.contains("qml: ovens: ") && responderPort() != 0) && panel.state() == QProcess::Running &&
               timer.elapsed() < kStartMs) {
            panel.waitForReadyRead(100);
            output += panel.readAllStandardOutput();
            errors += panel.readAllStandardError();
        }
        startMs = timer.elapsed();
        return responderPort() != 0 && panel.state() == QProcess::Running;
    }

    std::uint16_t startPanelOnFreePort()
    {
        for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
            const std::uint16_t port = testsupport::freeLoopbackPort();
            if (port != 0 && startPanel(port))
                return port;
            if (!errors.contains(kBindFailure))
                return 0;
            panel.waitForFinished(kStartMs);
        }
        return 0;
    }

    quint16 responderPort() const
    {
        return quint16(kResponderPort.match(QString::fromUtf8(output)).captured(1).toUInt());
    }

    // The end's bound, stretched by a start-up slower than a quiet one.
    qint64 exitBoundMs() const { return kExitMs * std::max<qint64>(startMs, kQuietStartMs) / kQuietStartMs; }

    std::string consoles() const
    {
        return "started in " + std::to_string(startMs) + " ms\noutput:\n" + output.right(3000).toStdString() + "\nerrors:\n" + errors.right(3000).toStdString();
    }

    testsupport::TempDir dir;
    QProcess panel;
    QByteArray output;
    QByteArray errors;
    qint64 startMs = 0;
};

TEST_F(TouchpanelSimExitTest, ResponderAndShareOnLoopbackAndSigtermEndsThePanel)
{
    const std::uint16_t linkPort = startPanelOnFreePort();
    ASSERT_NE(linkPort, 0) << consoles();
    EXPECT_TRUE(output.contains("Starting UDP Server...\nfileShareServer start \ndone...\n")) << consoles();

    QList<quint16> tcpPorts;
    QList<quint16> udpPorts;
    for (const ProcessSockets::Socket& socket : ProcessSockets::boundSockets(panel.processId())) {
        EXPECT_EQ(socket.address, QStringLiteral("127.0.0.1"))
            << socket.protocol.toStdString() << " port " << socket.port;
        (socket.protocol.startsWith(QLatin1String("tcp")) ? tcpPorts : udpPorts).append(socket.port);
    }
    // The oven link and the share listen; the responder's socket is bound.
    ASSERT_EQ(tcpPorts.size(), 2) << consoles();
    EXPECT_TRUE(tcpPorts.contains(linkPort));
    EXPECT_EQ(udpPorts, QList<quint16>{responderPort()});

    QElapsedTimer stopping;
    stopping.start();
    ::kill(static_cast<pid_t>(panel.processId()), SIGTERM);
    ASSERT_TRUE(panel.waitForFinished(kStartMs)) << consoles();
    EXPECT_LE(stopping.elapsed(), exitBoundMs()) << consoles();
    errors += panel.readAllStandardError();
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0) << consoles();
    EXPECT_TRUE(errors.contains("TERMINATED FROM CONSOLE\n")) << consoles();
}

} // namespace
