// touchpanel-sim black-box with two real ovenboard-sim programs: the run
// that scripts/demo.sh shows, on a free port and temporary roots. The
// stand-in view's console lines must list both ovens in READY; SIGTERM then
// ends the panel cleanly.
#include "core_comp/LoopbackSocket.h"
#include "tests/support/BoardSim.h"
#include "tests/support/PanelProcessEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include <unistd.h>

using testsupport::BoardSim;
using testsupport::TempDir;

namespace {

// Real-time bounds, generous for a loaded machine; the test goes on as soon
// as its condition holds.
const int kStartMs = 60000;
const int kReadyMs = 60000;
const int kStopMs = 20000;
const double kTimeScale = 30.0;
// A free port may be taken by another process before the panel binds it.
const int kPortAttempts = 3;

const char* const kBindFailure = "CoreComManager: failed to bind";
// The stand-in view's line with both ovens in READY and their chamber
// temperatures in whole degrees.
const QRegularExpression
    kBothReady(QStringLiteral("^qml: ovens: \\[oven 0 READY (-?\\d+) degC, oven 1 READY (-?\\d+) degC\\]$"),
               QRegularExpression::MultilineOption);
// A cold simulated oven stands at its room temperature of about 25 degC.
const int kRoomLowest = 15;
const int kRoomHighest = 35;

// A port no socket uses at this moment.
std::uint16_t freePort()
{
    std::uint16_t port = 0;
    const int socket = OZR_BRX2::LoopbackSocket::listenOn(port, 1);
    if (socket < 0)
        return 0;
    ::close(socket);
    return port;
}

BoardSim::Setup ovenSetup(int position, int typeCode, const char* scenario, const char* name)
{
    BoardSim::Setup setup;
    setup.scenario = scenario;
    setup.ovenType = typeCode;
    setup.position = position;
    setup.name = name;
    setup.serialNumber = "KX-2207-005" + std::to_string(position);
    setup.timeScale = kTimeScale;
    return setup;
}

class TouchpanelSimOvensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"root", "runtime", "oven0", "oven1"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void TearDown() override
    {
        if (panel.state() != QProcess::NotRunning) {
            panel.kill();
            panel.waitForFinished();
        }
    }

    // Headless, with Qt's per-user folders in the temporary folder.
    QProcessEnvironment panelEnvironment() const
    {
        return testsupport::panelProcessEnvironment(QDir(dir.path()), QStringLiteral(KILN_PANEL_LEAK_SUPPRESSIONS));
    }

    // Starts touchpanel-sim with the stand-in view for all three views and
    // waits for the view's first line, when the oven link listens already.
    bool startPanel(std::uint16_t port)
    {
        const QString view = QStringLiteral(KILN_STANDIN_MAIN_VIEW);
        panel.setProcessEnvironment(panelEnvironment());
        panel.setWorkingDirectory(dir.path());
        panelErrors.clear();
        panel.start(QStringLiteral(KILN_TOUCHPANEL_SIM),
                    {QStringLiteral("--sim-root=") + dir.filePath(QStringLiteral("root")),
                     QStringLiteral("--sim-port=") + QString::number(port), QStringLiteral("--mainview=") + view,
                     QStringLiteral("--quadrellview=") + view, QStringLiteral("--guiTyp2View=") + view});
        return panel.waitForStarted(kStartMs) &&
               readPanelUntil([](const QByteArray& errors) { return errors.contains("qml: ovens: ["); }, kStartMs);
    }

    // Tries free ports until the panel listens on one of them.
    std::uint16_t startPanelOnFreePort()
    {
        for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
            const std::uint16_t port = freePort();
            if (port != 0 && startPanel(port))
                return port;
            if (!panelErrors.contains(kBindFailure))
                return 0;
            panel.waitForFinished(kStopMs);
        }
        return 0;
    }

    // Collects the panel's standard error until it holds what the test
    // waits for, the panel ends or waitMs passes.
    bool readPanelUntil(const std::function<bool(const QByteArray&)>& holds, int waitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!holds(panelErrors) && timer.elapsed() < waitMs && panel.state() == QProcess::Running) {
            panel.waitForReadyRead(200);
            panelErrors += panel.readAllStandardError();
        }
        panelErrors += panel.readAllStandardError();
        return holds(panelErrors);
    }

    std::string consoles() const
    {
        return "touchpanel-sim:\n" + panelErrors.right(3000).toStdString() + "\nposition 0:\n" +
               ordinary.console().right(2000).toStdString() + "\nposition 1:\n" +
               press.console().right(2000).toStdString();
    }

    TempDir dir;
    QProcess panel;
    QByteArray panelErrors;
    BoardSim ordinary{dir.filePath(QStringLiteral("oven0"))};
    BoardSim press{dir.filePath(QStringLiteral("oven1"))};
};

TEST_F(TouchpanelSimOvensTest, ListsAnOvenAndAPressOvenInReadyAndEndsOnSigterm)
{
    const std::uint16_t port = startPanelOnFreePort();
    ASSERT_NE(port, 0) << panelErrors.toStdString();
    ASSERT_TRUE(ordinary.start(ovenSetup(0, 0, "default", "Oven"), port));
    ASSERT_TRUE(press.start(ovenSetup(1, 1, "press", "Press oven"), port));

    ASSERT_TRUE(readPanelUntil(
        [](const QByteArray& errors) { return kBothReady.match(QString::fromUtf8(errors)).hasMatch(); }, kReadyMs))
        << consoles();
    const QRegularExpressionMatch line = kBothReady.match(QString::fromUtf8(panelErrors));
    for (int oven : {1, 2}) {
        EXPECT_GE(line.captured(oven).toInt(), kRoomLowest) << line.captured(0).toStdString();
        EXPECT_LE(line.captured(oven).toInt(), kRoomHighest) << line.captured(0).toStdString();
    }

    ::kill(static_cast<pid_t>(panel.processId()), SIGTERM);
    ASSERT_TRUE(panel.waitForFinished(kStopMs)) << consoles();
    panelErrors += panel.readAllStandardError();
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0) << consoles();
    const int flushed = panelErrors.lastIndexOf("DataStoreAccess: messages flushed\n");
    EXPECT_GE(flushed, 0) << consoles();
    EXPECT_GT(panelErrors.indexOf("TERMINATED FROM CONSOLE\n"), flushed);

    EXPECT_EQ(ordinary.stop(kStopMs), 0) << consoles();
    EXPECT_EQ(press.stop(kStopMs), 0) << consoles();
}

} // namespace
