/*
 * Checks that a real CProgram runner, built by the board's runner factory over the board's
 * recording fakes, ends a downloaded program by moving the core application from RUN to COOLING
 * itself. The fixture's members are declared in the order they must be built: the call log, the
 * cycle control over it and the set-point source all exist before the board, whose options hand
 * the factory references to them. The test connects, downloads a simple program, sends request 6
 * and then polls the core state until COOLING or the hang bound.
 */
#include "core_comp/CProgram.h"

#include "core_comp/CoreApplication.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/CoreBoard.h"
#include "tests/support/board/FakeCycleControl.h"
#include "tests/support/board/PlainSetPointSource.h"
#include "tests/support/board/ProgramRunnerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using OZR_BRX2::ByteVector;

namespace {

// The core over recording device fakes with the real runner, on a loopback
// panel; the runner's control cycles pass at once.
class CProgramCoreTest : public ::testing::Test
{
protected:
    CProgramCoreTest()
        : cycles(cycleLog)
        , board(options())
    {
        cycles.releaseAll();
    }

    coretest::CoreBoard::Options options()
    {
        coretest::CoreBoard::Options options;
        options.withPressure = false;
        // The factory reaches the fixture's cycles and source through this, and forwards each
        // runner error to the core application's error state.
        options.programRunner = [this](coretest::CoreBoard& core) -> std::unique_ptr<OZR_BRX2::ICoreProgramRunner> {
            return std::make_unique<OZR_BRX2::CProgram>(OZR_BRX2::CProgram::Parts{
                [&core](OZR_BRX2::CoreErrors error) { core.app->setCoreAppError(error); }, cycles,
                core.fakes.controlUnit, source, core.fakes.lift, nullptr, nullptr, core.fakes.processReadings,
                *core.sysConfig, nullptr});
        };
        return options;
    }

    // Polls every millisecond up to the hang bound; the state is checked once more after the loop,
    // so a state reached right at the deadline still counts.
    bool awaitState(OZR_BRX2::CoreStates state)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
        while (board.app->getCoreState() != state && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return board.app->getCoreState() == state;
    }

    testsupport::StdStreamCapture quiet{1};
    coretest::FakeCoreParts::CallLog cycleLog;
    coretest::FakeCycleControl cycles;
    coretest::PlainSetPointSource source;
    coretest::CoreBoard board;
};

// The runner's normal end moves the core from RUN to COOLING through its
// internal path: the finished command never goes on the wire.
TEST_F(CProgramCoreTest, NormalEndMovesTheCoreFromRunToCoolingWithoutACommandOnTheWire)
{
    ASSERT_TRUE(board.connect());
    board.app->changeState(OZR_BRX2::ST_READY);
    board.fakes.commandHandlers.replyDone = true;
    board.app->programDownload().phases = coretest::simpleProgram();

    EXPECT_EQ(board.exchange(coretest::CoreBoard::request(6)), (std::vector<ByteVector>{{6, 0xFF, 0x00, 0x05, 0}}));
    ASSERT_TRUE(awaitState(OZR_BRX2::ST_COOLING));
    // Waits for the runner thread to finish before its status, the recorded frames and the files
    // are read.
    board.runner->waitForProgramEnd();

    EXPECT_EQ(board.app->getPreviousState(), OZR_BRX2::ST_RUN);
    EXPECT_EQ(board.runner->getStatus().programTimeElapsed, 5);
    EXPECT_TRUE(board.fence().empty());
    for (const ByteVector& frame : board.fakes.commandHandlers.frames())
        EXPECT_NE(frame[0], 52);
    EXPECT_FALSE(board.programFileExists("program"));
}

} // namespace
