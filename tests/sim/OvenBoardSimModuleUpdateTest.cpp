// The module firmware update of the real ovenboard-sim program: its lift
// module runs outdated firmware and asks for an update, whose file is in the
// board's firmware folder.
#include "core_comp/CoreErrors.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"
#include "tests/support/PanelExchange.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/SimBoardProcess.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

using boardtest::SimBoardProcess;
using testsupport::PanelExchange;
using testsupport::PanelPeer;

namespace {

const int kReadyMs = 120000;
const char* const kLiftFirmware = "OZR-17M-MOT-V2.1.hex";
const char* const kUpdateSucceeded = "MODULE (0x40) UPDATE HAS BEEN SUCCESSFUL!";
const char* const kUpdateFailed = "ERROR: MODULE (0x40) UPDATE HAS FAILED!";
const char* const kLiftFound = "FOUND;[40];/dev/kx_oven_lift\n";

class OvenBoardSimModuleUpdateTest : public ::testing::Test
{
protected:
    OvenBoardSimModuleUpdateTest()
        : board(dir.path())
        , exchange(peer)
    {}

    // The update runs in the board's start-up, at its start-up scale: the
    // minute that the update loads lasts four seconds, in which the board
    // usually connects; its log shows the states whenever it connects.
    void start(const char* scenario)
    {
        SimBoardProcess::Options options;
        options.scenario = scenario;
        options.timeScale = SimBoardProcess::mcdStartUpTimeScale;
        ASSERT_TRUE(board.start(options, peer.port()));
        ASSERT_TRUE(peer.acceptBoard(board.hangBoundMs())) << tail();
    }

    // The core states of the pushes so far, each change once.
    std::vector<int> pushedStates() const
    {
        std::vector<int> states;
        for (const OZR_BRX2::ByteVector& frame : peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS)) {
            const auto record = PanelExchange::statusOf(frame);
            if (record && (states.empty() || states.back() != record->coreState))
                states.push_back(record->coreState);
        }
        return states;
    }

    QByteArray modulesFile() const
    {
        QFile file(dir.filePath("ovendata/modules.info"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void stop()
    {
        board.signal(SIGTERM);
        EXPECT_EQ(board.waitForExit(board.hangBoundMs()), 0) << tail();
    }

    std::string tail() const { return board.output().right(4000).toStdString(); }

    testsupport::TempDir dir;
    PanelPeer peer;
    SimBoardProcess board;
    PanelExchange exchange;
};

} // namespace

// The board loads the file into the module in MOD_UPDATE, opens its modules
// again, which now all run their current firmware, and goes through its
// start-up to READY.
TEST_F(OvenBoardSimModuleUpdateTest, AnOutdatedModuleIsUpdatedAndTheBoardGoesOnToReady)
{
    ASSERT_NO_FATAL_FAILURE(start("module-update"));
    ASSERT_TRUE(exchange.waitForState(OZR_BRX2::ST_READY, kReadyMs)) << tail();

    // MOD_UPDATE before READY, in the board's log and in the pushes that
    // a board connected in time sent.
    const QByteArray changes = board.output();
    const int updating = changes.indexOf("=== CoreApplication::changeState ==> [MOD_UPDATE]\n");
    ASSERT_GE(updating, 0) << tail();
    EXPECT_EQ(changes.lastIndexOf("=== CoreApplication::changeState ==> [READY]\n", updating), -1) << tail();
    const std::vector<int> states = pushedStates();
    const auto update = std::find(states.begin(), states.end(), OZR_BRX2::ST_MOD_UPDATE);
    EXPECT_EQ(std::find(states.begin(), update, OZR_BRX2::ST_READY), update) << ::testing::PrintToString(states);
    EXPECT_EQ(states.back(), OZR_BRX2::ST_READY);
    EXPECT_EQ(exchange.lastStatus()->lastError, 0);

    const QByteArray output = board.output();
    EXPECT_EQ(output.count(kUpdateSucceeded), 1) << tail();
    EXPECT_TRUE(output.contains(QByteArray("SIMULATION: module 0x40 runs the firmware of '") + kLiftFirmware + "'"))
        << tail();
    EXPECT_TRUE(output.contains("MODULE_UPDATE_REQUIRED: [40] /dev/kx_oven_lift")) << tail();
    EXPECT_TRUE(modulesFile().contains(kLiftFound)) << modulesFile().constData();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data/firmware/") + QString::fromLatin1(kLiftFirmware))));
    stop();
}

// A module whose update fails every time keeps asking: after five passes the
// board gives up with the module update error.
TEST_F(OvenBoardSimModuleUpdateTest, AModuleThatKeepsAskingEndsInTheModuleUpdateError)
{
    ASSERT_NO_FATAL_FAILURE(start("module-update-failing"));
    ASSERT_TRUE(exchange.waitForStatus(
        [](const OZR_BRX2::CoreStatusRecord& status) {
            return status.coreState == OZR_BRX2::ST_ERROR &&
                   status.lastError == OZR_BRX2::USR_ERROR_MODULE_UPDATE_FAILED;
        },
        kReadyMs))
        << tail();
    const QByteArray output = board.output();
    EXPECT_EQ(output.count(kUpdateFailed), 5) << tail();
    EXPECT_TRUE(output.contains("MULTIPLE (6) MODULE UPDTAE RETRIES FAILED!")) << tail();
    EXPECT_FALSE(output.contains(kUpdateSucceeded));
    stop();
}
