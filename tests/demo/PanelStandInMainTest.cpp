#include "tests/support/TempDir.h"
#include "tests/support/board/SimBoardProcess.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <csignal>

using boardtest::SimBoardProcess;

namespace {

const int kStartMs = 10000;
const int kFiringMs = 30000;
const int kExitMs = 20000;
// Fast enough for the short program to take a few seconds.
const double kTimeScale = 50.0;

// The stand-in program as a child process; its output is collected.
class StandIn
{
public:
    explicit StandIn(const QStringList& arguments) { mProcess.start(QStringLiteral(KILN_PANEL_STANDIN), arguments); }
    ~StandIn()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished();
        }
    }

    // The port from the line "Waiting for the oven board on 127.0.0.1:<p>";
    // 0 when it does not come.
    std::uint16_t waitForPort()
    {
        static const QRegularExpression line(QStringLiteral("on 127\\.0\\.0\\.1:(\\d+)\n"));
        while (mProcess.waitForReadyRead(kStartMs)) {
            mOut += mProcess.readAllStandardOutput();
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(mOut));
            if (match.hasMatch())
                return static_cast<std::uint16_t>(match.captured(1).toUInt());
        }
        return 0;
    }

    // The exit code; -1 when it did not end in time.
    int waitForExit(int waitMs)
    {
        const bool ended = mProcess.waitForFinished(waitMs);
        mOut += mProcess.readAllStandardOutput();
        mErr += mProcess.readAllStandardError();
        return ended && mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    }

    QString out() const { return QString::fromUtf8(mOut); }
    QString err() const { return QString::fromUtf8(mErr); }
    QString lastLine() const { return out().trimmed().split(QLatin1Char('\n')).last(); }

private:
    QProcess mProcess;
    QByteArray mOut;
    QByteArray mErr;
};

} // namespace

// One short firing against the real ovenboard-sim: greeting, clock,
// download, start, progress through the phases, back to READY, and the
// process-data file read at the end with one row per program second.
TEST(PanelStandInMainTest, FiresTheShortProgramOnTheSimulatedBoard)
{
    testsupport::TempDir dir;
    StandIn standIn({QStringLiteral("--port=0"), QStringLiteral("--program=short"), QStringLiteral("--timeout=60"),
                     QStringLiteral("--print-every=1000")});
    const std::uint16_t port = standIn.waitForPort();
    ASSERT_NE(port, 0) << standIn.err().toStdString();
    SimBoardProcess board(dir.path());
    SimBoardProcess::Options options;
    options.timeScale = kTimeScale;
    ASSERT_TRUE(board.start(options, port));

    ASSERT_EQ(standIn.waitForExit(kFiringMs), 0)
        << standIn.out().toStdString() << standIn.err().toStdString() << board.output().right(3000).constData();
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("^Process-data file processdata_\\d+_\\d+_1: (\\d+) rows"))
            .match(standIn.lastLine());
    ASSERT_TRUE(last.hasMatch()) << standIn.lastLine().toStdString();
    EXPECT_GE(last.captured(1).toInt(), 90);
    for (const char* text : {"Oven type 0, name 'Oven'", "Clock set to", "READY", "#1 HEATING", "#3 BRAND_VAC",
                             "#4 COOLDOWN", "Program started"})
        EXPECT_TRUE(standIn.out().contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(standIn.err().isEmpty()) << standIn.err().toStdString();

    board.signal(SIGTERM);
    EXPECT_EQ(board.waitForExit(kExitMs), 0);
}

TEST(PanelStandInMainTest, BoardThatNeverComesEndsWithATimeOut)
{
    StandIn standIn({QStringLiteral("--port=0"), QStringLiteral("--timeout=1")});
    EXPECT_EQ(standIn.waitForExit(kExitMs), 1);
    EXPECT_TRUE(
        standIn.err().contains(QStringLiteral("panel-standin: FAILED: timed out waiting for the board to connect")))
        << standIn.err().toStdString();
}

TEST(PanelStandInMainTest, WrongCommandLineShowsTheUsage)
{
    StandIn standIn({QStringLiteral("--port=12ab")});
    EXPECT_EQ(standIn.waitForExit(kExitMs), 2);
    EXPECT_TRUE(standIn.err().contains(QStringLiteral("usage: panel-standin --port=<p>")))
        << standIn.err().toStdString();
}
