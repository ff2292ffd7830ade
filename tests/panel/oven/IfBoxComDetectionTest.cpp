/*
 * Checks how the interface-box driver finds its box and opens its line: the production waits,
 * detection from the marker file and the USB device list, a clock base that cannot be read, a
 * first and a repeated Start, a missing device, and the USB probe's matching of identifier files.
 * Each driver test builds an IfBoxBench, so system paths resolve below a temporary root and the
 * driver lives only as long as the bench. The clock test runs in a child process because a clock
 * base, once read, stays valid for the whole process.
 */
#include "panel/CoreLinkTiming.h"
#include "panel/KxDataModel.h"
#include "panel/oven/IfBoxCom.h"
#include "panel/oven/IfBoxUsbProbe.h"
#include "panel/oven/TimeBase.h"
#include "platform/SystemPaths.h"
#include "tests/panel/oven/IfBoxBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace {

// The child process gets a hang bound, so a driver that blocks ends the child and fails the test
// instead of stalling the suite.
const int kChildMs = testsupport::hangBoundMs();

// Stands in for both clock reads and reports failure on every call, so no clock base can be taken.
int failingClockRead(clockid_t, timespec*)
{
    return -1;
}

// The clock base as if it had never been read.
struct UnreadClockBase : TimeBase
{
    // Reaches the protected validity flag through a subclass; clearing it makes the next read of
    // the base happen again.
    static void forget() { m_bValid = false; }
};

TEST(IfBoxComTimingTest, ProductionWaitsAreTheBoxProtocols)
{
    const CoreLinkTiming timing;
    EXPECT_EQ(timing.ifBoxDrainMs, 250);
    EXPECT_EQ(timing.ifBoxWriteTimeoutMs, 500);
    EXPECT_EQ(timing.ifBoxReplyPauseMs, 5);
    EXPECT_EQ(timing.ifBoxReplyHeadMs, 200);
    EXPECT_EQ(timing.ifBoxReplyRestMs, 100);
    EXPECT_EQ(timing.ifBoxChannelStepMs, 10);
    EXPECT_EQ(timing.ifBoxChannelAttempts, 100);
    EXPECT_EQ(timing.ifBoxLoopPauseMs, 1000);
    EXPECT_EQ(timing.ifBoxDetectionIntervalMs, 3000);
}

TEST(IfBoxComDetectionTest, FollowsTheMarkerAndTheUsbList)
{
    const struct
    {
        const char* name;
        bool marker;
        bool listed;
        std::vector<int> results;
        int shutdownTimeOut;
    } cases[] = {
        {"marker, no box listed", true, false, {1, 1, 1}, 0},
        {"marker, box listed", true, true, {0, -1, -1}, 0},
        {"no marker", false, false, {0, -1, -1}, 40},
    };
    // Each case has its own bench, so the marker and the driver instance do not carry over from
    // one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IfBoxBench bench;
        // Set to 40 before detecting: with a marker, detection brings it to 0; without one, it
        // stays at 40.
        KxDataModel::instance()->setShutdownTimeOut(40);
        if (c.marker)
            bench.root.write(QStringLiteral("system/ifbox"), QByteArray());
        int checks = 0;
        // Counts how often detection asks the USB list; a marker with no box listed asks on every
        // call, while a listed box is asked about only once.
        bench.driver().SetUsbCheck([&] {
            ++checks;
            return c.listed;
        });
        std::vector<int> results;
        // Three calls per case: once the box is found (0), the later calls return -1, while a
        // marker without a listed box returns 1 on each call.
        for (std::size_t call = 0; call < c.results.size(); ++call)
            results.push_back(bench.driver().Detect());
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(checks, c.marker ? (c.listed ? 1 : 3) : 0);
        EXPECT_EQ(KxDataModel::instance()->getShutdownTimeOut(), c.shutdownTimeOut);
    }
}

// The clock base is read once per process and stays valid from then on. A
// child process forgets the base its parent may have read and then fails to
// read one; the parent keeps its own.
TEST(IfBoxComDetectionTest, InvalidClockBaseFindsNoBoxAndNeverOpens)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            UnreadClockBase::forget();
            // Installed before the bench, so the driver's creation meets only failing reads and
            // the base stays invalid.
            TimeBase::SetClockReads(failingClockRead, failingClockRead);
            IfBoxBench bench;
            // The reads are set back to nullptr, yet both detections below still return 1: the
            // failed base persists.
            TimeBase::SetClockReads(nullptr, nullptr);
            EXPECT_EQ(bench.driver().Detect(), 1);
            EXPECT_EQ(bench.driver().Detect(), 1);
            bool started = true;
            QByteArray printed;
            {
                // Captures standard output so the refusal message printed by Start can be checked.
                testsupport::StdStreamCapture out(STDOUT_FILENO);
                started = bench.driver().Start();
                printed = out.text();
            }
            EXPECT_FALSE(started);
            EXPECT_TRUE(printed.contains("Box is not initialized \n")) << printed.toStdString();
            EXPECT_FALSE(bench.driver().IsPortOpen());
            EXPECT_FALSE(bench.markerExists());
            // The child's exit code carries its verdict: 1 if any expectation failed, which the
            // parent sees as a nonzero exitCode along with the child's output.
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        kChildMs);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString() << result.errors.toStdString();
}

TEST(IfBoxComStartTest, OpensTheLineCreatesTheMarkerAndStartsTheThread)
{
    IfBoxBench bench;
    EXPECT_EQ(bench.driver().GetErrorCount(), 0);
    EXPECT_FALSE(bench.driver().IsPortOpen());
    ASSERT_EQ(bench.driver().Detect(), 0);
    // Set to 0 first so the 40 read afterwards can only come from Start.
    KxDataModel::instance()->setShutdownTimeOut(0);
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(bench.driver().Start());
    // A second Start also returns true, yet the output holds "Start Thread" only once, so the
    // thread is not started twice.
    EXPECT_TRUE(bench.driver().Start());
    const QByteArray text = out.text();
    EXPECT_TRUE(bench.driver().IsPortOpen());
    EXPECT_TRUE(bench.markerExists());
    EXPECT_EQ(KxDataModel::instance()->getShutdownTimeOut(), 40);
    EXPECT_TRUE(text.contains("Time is valid \nOpening UART " + bench.root.localPath("dev/ttyACM0") +
                              "\nbres after file settings \n"))
        << text.constData();
    EXPECT_TRUE(text.contains("bres after file settings \nStart Thread \n")) << text.constData();
    EXPECT_EQ(text.count("Start Thread"), 1) << text.constData();
}

TEST(IfBoxComStartTest, MissingDeviceKeepsThePortClosed)
{
    IfBoxBench bench;
    // The marker plus a listed box lets detection succeed although the device link is then
    // removed.
    bench.root.write(QStringLiteral("system/ifbox"), QByteArray());
    ::unlink(bench.root.localPath(QStringLiteral("dev/ttyACM0")).constData());
    // With the link to the fake box gone, opening the UART fails in Start, not in detection.
    bench.driver().SetUsbCheck([] { return true; });
    ASSERT_EQ(bench.driver().Detect(), 0);
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    testsupport::StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(bench.driver().Start());
    const QByteArray device = bench.root.localPath("dev/ttyACM0");
    EXPECT_TRUE(err.text().contains("ERROR: Opening UART device " + device + "!\n"));
    // On a console the two streams meet: each message ends its own line.
    const QByteArray printed = out.text();
    EXPECT_TRUE(printed.contains("Opening UART " + device + "\n")) << printed.constData();
    EXPECT_FALSE(bench.driver().IsPortOpen());
    int answer = 0;
    // With the port never opened, a request fails too.
    EXPECT_FALSE(bench.driver().RunCommand(N_COMMAND_CALIBRATION_END, 0, answer));
}

TEST(IfBoxUsbProbeTest, LooksForTheIdentifiersInTheDeviceList)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> devices;
        bool listed;
    } cases[] = {
        {"no device list", {}, false},
        {"the box among others", {{"1d6b\n", "0002\n"}, {"fffe\n", "1234\n"}}, true},
        {"vendor only", {{"fffe\n", "1235\n"}}, false},
        {"product only", {{"fffd\n", "1234\n"}}, false},
        {"upper case", {{"FFFE\n", "1234\n"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir root;
        // The probe reads "sys/bus/usb/devices" below this root; the root is set back to empty
        // after each case.
        platform::SystemPaths::setRoot(root.path());
        int index = 0;
        for (const auto& device : c.devices) {
            // Devices go in folders "1-1", "1-2" and so on, each holding its idVendor and
            // idProduct file with a trailing newline.
            const QString folder = QStringLiteral("sys/bus/usb/devices/1-%1/").arg(++index);
            root.write(folder + QStringLiteral("idVendor"), device.first);
            root.write(folder + QStringLiteral("idProduct"), device.second);
        }
        // A match needs both identifiers in the same device folder, compared case-sensitively:
        // "FFFE" does not match "fffe", and a vendor match beside a different product fails.
        EXPECT_EQ(IfBoxUsbProbe::IsListed(QStringLiteral("fffe"), QStringLiteral("1234")), c.listed);
        platform::SystemPaths::setRoot(QString());
    }
}

} // namespace
