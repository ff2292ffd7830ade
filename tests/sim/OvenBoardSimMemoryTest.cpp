// The real ovenboard-sim program keeps its memory under a stream of
// requests: a simulated board runs for days.

#include "core_comp/CoreProtocol.h"
#include "tests/support/PanelExchange.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/SimBoardProcess.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>

using boardtest::SimBoardProcess;
using testsupport::PanelExchange;
using testsupport::PanelPeer;

namespace {

const std::size_t kBatch = 1000;
const std::size_t kWarmUpRequests = 30000;
const std::size_t kRequests = 100000;
const long kGrowthLimitKb = 2048;

// The resident set of the process in KiB from /proc; -1 when unreadable.
long residentKb(std::int64_t processId)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Sends the status requests in batches written at once and waits for each
// batch's replies (pushes count as well; they only add frames).
bool requestStatus(PanelPeer& peer, std::size_t count, int waitMs)
{
    const std::vector<PanelExchange::ByteVector> batch(kBatch, PanelExchange::request(OZR_BRX2::D_COMU_CMD_GET_STATUS));
    const PanelExchange::ByteVector bytes = PanelPeer::joined(batch);
    for (std::size_t sent = 0; sent < count; sent += kBatch) {
        peer.clearFrames();
        if (!peer.send(bytes) || !peer.waitForFrames(kBatch, waitMs))
            return false;
    }
    return true;
}

} // namespace

// 100,000 status requests leave the board's resident set within 2 MB of
// where it stood after the first 30,000, when the allocator has found its
// working set (after 10,000 it still grew by about 2 MB on two cores). The
// address sanitizer's quarantine of freed memory would grow the set by
// itself: the board runs without it.
TEST(OvenBoardSimMemoryTest, StatusRequestsDoNotGrowTheResidentSet)
{
    testsupport::TempDir dir;
    PanelPeer peer;
    SimBoardProcess board(dir.path());
    SimBoardProcess::Options options;
    options.environment.push_back("ASAN_OPTIONS=" + qEnvironmentVariable("ASAN_OPTIONS").toStdString() +
                                  ":quarantine_size_mb=0");
    ASSERT_TRUE(board.start(options, peer.port()));
    ASSERT_TRUE(peer.acceptBoard(board.hangBoundMs())) << board.output().right(3000).constData();
    ASSERT_TRUE(peer.waitForFrames(1, board.hangBoundMs()));
    ASSERT_TRUE(requestStatus(peer, kWarmUpRequests, board.hangBoundMs())) << board.output().right(3000).constData();
    const long before = residentKb(board.processId());
    ASSERT_GT(before, 0);

    ASSERT_TRUE(requestStatus(peer, kRequests, board.hangBoundMs())) << board.output().right(3000).constData();
    const long after = residentKb(board.processId());
    EXPECT_LT(after - before, kGrowthLimitKb) << "from " << before << " KiB to " << after << " KiB";
    board.signal(SIGTERM);
    EXPECT_EQ(board.waitForExit(board.hangBoundMs()), 0) << board.output().right(3000).constData();
}
