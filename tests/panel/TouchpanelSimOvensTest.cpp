// touchpanel-sim black-box with a real ovenboard-sim program: the run that
// scripts/demo.sh shows, on a free port and temporary roots. Once the oven is
// READY the stand-in view fires the first program of "Labor" from the data
// store on it; its console lines must show the firing, the program running
// and the oven back in READY; SIGTERM then ends the panel cleanly.
#include "tests/support/BoardSim.h"
#include "tests/support/FileTree.h"
#include "tests/support/FreePort.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelProcessEnvironment.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

using testsupport::BoardSim;
using testsupport::TempDir;

namespace {

// Every wait only guards against a hang: the panel's start-up's is a minute,
// each later one grows with the longest stretch measured so far
// (hangBound()). The test goes on as soon as its condition holds.
const int kStartMs = testsupport::kMinimumHangBoundMs;
// The board starts at the demo's scale, which a starved machine keeps
// during the board's start-up; once the oven is READY it switches to a scale
// at which the sample firing (pre-drying, a ramp to 960 degC, its hold, about
// half an oven hour) lasts about five seconds.
const double kTimeScale = 15.0;
const double kFiringTimeScale = 360.0;
// A free port may be taken by another process before the panel binds it.
const int kPortAttempts = 3;

const char* const kBindFailure = "CoreComManager: failed to bind";
// The stand-in view's lines: the oven in READY with its chamber temperature
// in whole degrees, the firing, the oven running the program, the oven back
// in READY.
const QRegularExpression kReady(QStringLiteral("^qml: ovens: \\[oven 0 READY (-?\\d+) degC\\]$"),
                                QRegularExpression::MultilineOption);
const QByteArray kFiring = "qml: firing: Labor/Layering/Wash (Single) on oven 0, stored in slot 0, start issue 3\n";
const QRegularExpression kRunning(QStringLiteral("^qml: ovens: \\[oven 0 RUN -?\\d+ degC phase \\d+ \\d+ s left\\]$"),
                                  QRegularExpression::MultilineOption);
// A cold simulated oven stands at its room temperature of about 25 degC.
const int kRoomLowest = 15;
const int kRoomHighest = 35;

BoardSim::Setup ovenSetup(int position, int typeCode, const char* scenario, const char* name)
{
    BoardSim::Setup setup;
    setup.scenario = scenario;
    setup.ovenType = typeCode;
    setup.position = position;
    setup.name = name;
    setup.serialNumber = "KX-2207-005" + std::to_string(position);
    setup.timeScale = kTimeScale;
    setup.usr1TimeScale = kFiringTimeScale;
    return setup;
}

class TouchpanelSimOvensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"root", "runtime", "oven0"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The panel root holds the schema set and the sample data where the
        // panel's data store looks for them, as the demo lays them out.
        ASSERT_TRUE(testsupport::copyTree(QStringLiteral(KILN_SCHEMA_SET_DIR),
                                          dir.filePath(QStringLiteral("root/usr/share/ozri/user/model/schemes"))));
        ASSERT_TRUE(testsupport::copyTree(QStringLiteral(KILN_SAMPLE_DATA_DIR "/system"),
                                          dir.filePath(QStringLiteral("root/system"))));
    }

    void TearDown() override
    {
        if (panel.state() != QProcess::NotRunning) {
            panel.kill();
            panel.waitForFinished(hangBound());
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
        QElapsedTimer timer;
        timer.start();
        const bool started =
            panel.waitForStarted(kStartMs) &&
            readPanelUntil([](const QByteArray& errors) { return errors.contains("qml: ovens: ["); }, kStartMs);
        startMs = timer.elapsed();
        slowestMs = startMs;
        return started;
    }

    // The bound of a wait that only guards against a hang, from the longest
    // stretch measured so far: the panel's start-up, the board's way to READY.
    int hangBound() const { return testsupport::hangBoundMs(slowestMs); }

    // Collects the panel's standard error as readPanelUntil does, and counts
    // the time it took among the measured stretches.
    bool readPanelMeasured(const std::function<bool(const QByteArray&)>& holds)
    {
        QElapsedTimer timer;
        timer.start();
        const bool held = readPanelUntil(holds, hangBound());
        slowestMs = std::max(slowestMs, timer.elapsed());
        return held;
    }

    // Tries free ports until the panel listens on one of them.
    std::uint16_t startPanelOnFreePort()
    {
        for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
            const std::uint16_t port = testsupport::freeLoopbackPort();
            if (port != 0 && startPanel(port))
                return port;
            if (!panelErrors.contains(kBindFailure))
                return 0;
            panel.waitForFinished(hangBound());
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

    // The panel's last lines, the board's errors and its last lines.
    std::string consoles() const
    {
        const QByteArray board = oven.console();
        QByteArray errors;
        for (const QByteArray& line : board.split('\n'))
            if (line.contains("CORE ERROR") || line.contains("FATAL ERROR"))
                errors += line + '\n';
        return "touchpanel-sim (started in " + std::to_string(startMs) + " ms):\n" +
               panelErrors.right(3000).toStdString() + "\nposition 0, errors:\n" + errors.toStdString() +
               "position 0:\n" + board.right(2000).toStdString();
    }

    // The panel's lines from the firing on.
    QString afterFiring() const
    {
        const int firing = panelErrors.indexOf(kFiring);
        return firing < 0 ? QString() : QString::fromUtf8(panelErrors.mid(firing));
    }

    TempDir dir;
    QProcess panel;
    QByteArray panelErrors;
    qint64 startMs = 0;
    qint64 slowestMs = 0;
    BoardSim oven{dir.filePath(QStringLiteral("oven0"))};
};

TEST_F(TouchpanelSimOvensTest, FiresAProgramOfLaborOnTheOvenAndEndsOnSigterm)
{
    const std::uint16_t port = startPanelOnFreePort();
    ASSERT_NE(port, 0) << panel.errorString().toStdString() << "\n" << panelErrors.toStdString();
    ASSERT_TRUE(oven.start(ovenSetup(0, 0, "default", "Oven"), port));

    ASSERT_TRUE(readPanelMeasured([](const QByteArray& errors) {
        return kReady.match(QString::fromUtf8(errors)).hasMatch();
    })) << consoles();
    ASSERT_TRUE(oven.switchTimeScale(hangBound())) << consoles();
    const QRegularExpressionMatch ready = kReady.match(QString::fromUtf8(panelErrors));
    EXPECT_GE(ready.captured(1).toInt(), kRoomLowest) << ready.captured(0).toStdString();
    EXPECT_LE(ready.captured(1).toInt(), kRoomHighest) << ready.captured(0).toStdString();

    ASSERT_TRUE(readPanelMeasured([](const QByteArray& errors) { return errors.contains(kFiring); })) << consoles();
    ASSERT_TRUE(readPanelMeasured([this](const QByteArray&) {
        const QString after = afterFiring();
        const QRegularExpressionMatch running = kRunning.match(after);
        return running.hasMatch() && kReady.match(after, running.capturedEnd()).hasMatch();
    })) << consoles();

    ASSERT_TRUE(testsupport::signalProcess(panel, SIGTERM)) << consoles();
    ASSERT_TRUE(panel.waitForFinished(hangBound())) << consoles();
    panelErrors += panel.readAllStandardError();
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0) << consoles();
    const int flushed = panelErrors.lastIndexOf("DataStoreAccess: messages flushed\n");
    EXPECT_GE(flushed, 0) << consoles();
    EXPECT_GT(panelErrors.indexOf("TERMINATED FROM CONSOLE\n"), flushed);
    EXPECT_EQ(panelErrors.count(kFiring.constData()), 1) << consoles();

    EXPECT_EQ(oven.stop(hangBound()), 0) << consoles();
}

} // namespace
