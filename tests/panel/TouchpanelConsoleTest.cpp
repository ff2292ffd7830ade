// touchpanel-sim black-box: its standard output is a pipe here, as under a
// service that logs it, and each console line must come through the pipe
// when it is printed, not when the program ends.
#include "core_comp/LoopbackSocket.h"
#include "tests/support/FreePort.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelProcessEnvironment.h"
#include "tests/support/ProcessSignal.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdint>

#include <unistd.h>

namespace {

// Every wait only guards against a hang: the start-up's is a minute, the
// later ones grow with the panel's measured start-up (hangBoundMs). The test
// goes on as soon as its condition holds.
const int kStartMs = testsupport::kMinimumHangBoundMs;
// A free port may be taken by another process before the panel binds it.
const int kPortAttempts = 3;

const char* const kBindFailure = "CoreComManager: failed to bind";
// The panel prints this on its standard output for each connection it
// accepts.
const char* const kConnectionLine = "CBrx2Core created: ";

class TouchpanelConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* folder : {"root", "runtime"})
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void TearDown() override
    {
        if (board >= 0)
            ::close(board);
        if (panel.state() != QProcess::NotRunning) {
            panel.kill();
            panel.waitForFinished(testsupport::hangBoundMs(startMs));
        }
    }

    // Headless, with Qt's per-user folders in the temporary folder.
    QProcessEnvironment panelEnvironment() const
    {
        return testsupport::panelProcessEnvironment(QDir(dir.path()), QStringLiteral(KILN_PANEL_LEAK_SUPPRESSIONS));
    }

    // Starts touchpanel-sim with the stand-in view and waits for the view's
    // first line on the standard error, when the oven link listens already.
    bool startPanel(std::uint16_t port)
    {
        panel.setProcessEnvironment(panelEnvironment());
        panel.setWorkingDirectory(dir.path());
        errors.clear();
        panel.start(QStringLiteral(KILN_TOUCHPANEL_SIM),
                    {QStringLiteral("--sim-root=") + dir.filePath(QStringLiteral("root")),
                     QStringLiteral("--sim-port=") + QString::number(port),
                     QStringLiteral("--mainview=" KILN_STANDIN_MAIN_VIEW)});
        QElapsedTimer timer;
        timer.start();
        if (!panel.waitForStarted(kStartMs))
            return false;
        while (!errors.contains("qml: ovens: ") && panel.state() == QProcess::Running && timer.elapsed() < kStartMs) {
            panel.waitForReadyRead(100);
            errors += panel.readAllStandardError();
        }
        startMs = timer.elapsed();
        return errors.contains("qml: ovens: ") && panel.state() == QProcess::Running;
    }

    // Starts the panel on a free port, again on another one when the port
    // was taken before the panel bound it.
    std::uint16_t startPanelOnFreePort()
    {
        for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
            const std::uint16_t port = testsupport::freeLoopbackPort();
            if (port != 0 && startPanel(port))
                return port;
            if (!errors.contains(kBindFailure))
                return 0;
            panel.waitForFinished(testsupport::hangBoundMs(startMs));
        }
        return 0;
    }

    // Reads the standard output until it holds the text; false when the
    // panel ends or the time runs out first.
    bool waitForOutput(const QByteArray& text)
    {
        QElapsedTimer timer;
        timer.start();
        while (!output.contains(text) && panel.state() == QProcess::Running &&
               timer.elapsed() < testsupport::hangBoundMs(startMs)) {
            panel.waitForReadyRead(100);
            output += panel.readAllStandardOutput();
            errors += panel.readAllStandardError();
        }
        return output.contains(text) && panel.state() == QProcess::Running;
    }

    testsupport::TempDir dir;
    QProcess panel;
    QByteArray output;
    QByteArray errors;
    qint64 startMs = 0;
    int board = -1;
};

// A board connects: the panel's line for the new connection arrives through
// the pipe while the panel runs on, without a flush of its own.
TEST_F(TouchpanelConsoleTest, ConsoleLineArrivesThroughThePipeWhileThePanelRuns)
{
    const std::uint16_t port = startPanelOnFreePort();
    ASSERT_NE(port, 0) << panel.errorString().toStdString() << "\n" << errors.toStdString();
    board = OZR_BRX2::LoopbackSocket::connectTo(port);
    ASSERT_GE(board, 0);
    EXPECT_TRUE(waitForOutput(kConnectionLine))
        << "output: " << output.toStdString() << "\nerrors: " << errors.right(3000).toStdString();
    ASSERT_TRUE(testsupport::signalProcess(panel, SIGTERM));
    ASSERT_TRUE(panel.waitForFinished(testsupport::hangBoundMs(startMs))) << "started in " << startMs << " ms";
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0) << errors.right(3000).toStdString();
}

} // namespace
