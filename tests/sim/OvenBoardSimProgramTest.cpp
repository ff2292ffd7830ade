/*
 * Starts the simulated oven board on a temporary root, accepts its connection on a panel peer and
 * checks the size of the first status frame it pushes. It then ends the board with SIGTERM. The
 * exit code must be 0, no update stop may appear in the output, and the oven state file must exist
 * below the root.
 */
#include "core_comp/CoreProtocol.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/SimBoardProcess.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>

using boardtest::SimBoardProcess;

namespace {

const std::size_t kStatusFrameSize = 49;

} // namespace

// The real program starts on its root, connects, pushes its status and ends
// with 0 on SIGTERM, without waiting for an update.
TEST(OvenBoardSimProgramTest, ConnectsPushesStatusAndEndsOnSigterm)
{
    testsupport::TempDir dir;
    testsupport::PanelPeer peer;
    SimBoardProcess board(dir.path());
    ASSERT_TRUE(board.start(SimBoardProcess::Options(), peer.port()));
    // On failure, the last 3000 bytes of the board's output are shown to help find the cause.
    ASSERT_TRUE(peer.acceptBoard(board.hangBoundMs())) << board.output().right(3000).constData();
    ASSERT_TRUE(peer.waitForFrames(1, board.hangBoundMs()));
    const auto pushes = peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS);
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.front().size(), kStatusFrameSize);
    board.signal(SIGTERM);
    EXPECT_EQ(board.waitForExit(board.hangBoundMs()), 0) << board.output().right(3000).constData();
    // An update stop would print this marker and then wait for SIGCONT, so a plain SIGTERM must
    // not trigger one.
    EXPECT_FALSE(board.output().contains("=== UPDATE"));
    EXPECT_TRUE(QFile::exists(dir.filePath("simulation/oven.state")));
}
