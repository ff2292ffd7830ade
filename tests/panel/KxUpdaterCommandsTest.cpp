// The facade's commands and settings against fake oven boards on loopback:
// their gates and results, the argument rules and the poll's re-read of a
// stale configuration copy.

#include "panel/KxUpdater.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "panel/KxDataModel.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/Oven.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/FakeOvenBoard.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QMetaObject>

#include <functional>
#include <unistd.h>
#include <vector>

using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreStatusRecord;
using OZR_BRX2::SysConfigRecord;
using testsupport::FakeOvenBoard;

namespace {

using Policy = FakeOvenBoard::ReplyPolicy;

// Fixture for the loopback command tests: each test builds a new facade, then connects fake boards
// that must land in slot 0, and reads what they received to check which calls sent frames and
// which were stopped by a gate.
class KxUpdaterCommandsTest : public ::testing::Test
{
protected:
    // Runs before any board connects, so the facade and the data model's Standard panel type are
    // already set when the first status arrives.
    void SetUp() override
    {
        ASSERT_TRUE(KxUpdater::createInstance(CoreLinkConfig{"0"}, LinkBench::shrunkTiming()));
        m_facade = KxUpdater::instance();
        KxDataModel::instance()->setPanelType(PanelType::Standard);
    }

    // The state machines are reset before the facade is destroyed, so the next test's
    // createInstance begins with a new facade and fresh machines.
    void TearDown() override
    {
        KxOvenStatemachine::resetAll();
        KxUpdater::destroyInstance();
    }

    // Connects a board of this type code and waits until the facade sees
    // it in slot 0 with the status given.
    bool connect(FakeOvenBoard& board, int typeCode, CoreStatusRecord status = CoreStatusRecord{})
    {
        // The standby limits 100 to 600 hold every standby temperature these tests set (300 in the
        // command table, 450 in the poll test), so no setter is stopped by its range.
        SysConfigRecord config = FakeOvenBoard::makeConfig("Alpha", typeCode, 0);
        config.min_standby_temperature = 100;
        config.max_standby_temperature = 600;
        board.setConfig(config);
        // The board dials the port the manager is bound to; a failed dial ends the connect at
        // once.
        if (!board.connect(CoreComManager::instance().boundPort()))
            return false;
        // Waits up to the hang bound for slot 0 to show the board as connected.
        if (!LinkBench::waitUntil([&] { return m_facade->isOvenConnected(0); }, testsupport::hangBoundMs()))
            return false;
        // Pushes a status before returning, so every connect ends with the facade holding this
        // status and not an earlier one.
        return push(board, status);
    }

    // The status is taken by value, so the stamp below never changes the caller's record; callers
    // can push the same record again with other fields.
    bool push(FakeOvenBoard& board, CoreStatusRecord status)
    {
        // Each push carries a new phase number (1 on the first push, 2 on the second), so the wait
        // below sees this record arrive even when all its other fields equal those of the record
        // before it.
        status.phaseNumber = ++m_pushMark;
        board.setStatus(status);
        if (!board.pushStatus())
            return false;
        // The facade's phase number equals the mark only after this pushed record has been read.
        return LinkBench::waitUntil([&] { return m_facade->getOvenCurrentPhaseNumber(0) == m_pushMark; },
                                    testsupport::hangBoundMs());
    }

    // The requests the board received after the greeting and the clock.
    static std::vector<ByteVector> commands(const FakeOvenBoard& board)
    {
        // Frames keep the order in which the board received them, so tests can compare the whole
        // list.
        std::vector<ByteVector> frames;
        for (const auto& received : board.received())
            if (received.bytes[0] != OZR_BRX2::D_COMU_CMD_GET_SYSINFO &&
                received.bytes[0] != OZR_BRX2::D_COMU_CMD_SET_TIME)
                frames.push_back(received.bytes);
        return frames;
    }

    // The frames of this code the board receives within a short while.
    static std::vector<ByteVector> settle(const FakeOvenBoard& board, std::uint8_t code, std::size_t count)
    {
        // The wait's result is ignored: the caller compares the returned size, so a missing frame
        // fails with its count after the bound and never hangs.
        board.waitForFrames(code, count, testsupport::hangBoundMs());
        return board.framesWithCode(code);
    }

    // Waits until the board has every frame sent before: the link keeps
    // their order, so a marker sent now (a command no facade call of these
    // tests sends) arrives after them.
    static bool flush(FakeOvenBoard& board)
    {
        // The marker is sent through the connection itself and not through the facade, so no
        // facade gate can stop it; its frames show up in commands() and framesWithCode like any
        // others.
        const std::size_t before = board.framesWithCode(OZR_BRX2::D_COMU_CMD_LIFT_DOWN).size();
        const CoreComManager::Connection core = CoreComManager::instance().getCore(0);
        // The board must hold one more marker than before; since the link keeps order, every frame
        // sent earlier has then arrived and can be counted.
        return core && core->LiftDown() &&
               board.waitForFrames(OZR_BRX2::D_COMU_CMD_LIFT_DOWN, before + 1, testsupport::hangBoundMs());
    }

    // The direct connection runs the facade's update in this thread before the call returns, so
    // the frames it sends can be flushed and counted right after.
    void poll() { QMetaObject::invokeMethod(m_facade, "update", Qt::DirectConnection); }

    KxUpdater* m_facade = nullptr;
    // Raised by each push; 0 means nothing has been pushed yet.
    int m_pushMark = 0;
};

// A facade command, the code it sends, and its result for an oven that
// is missing, that reports error 17 and that is ready.
struct CommandCase
{
    const char* name;
    std::function<int(KxUpdater&, int)> call;
    std::uint8_t code;
    // The result for slots 1, 4 and -1, where no board is connected.
    int missing;
    // The result once the board's status reports error 17; several gated commands return that
    // error itself.
    int withError;
    int ready;
    // Whether it still sends while the oven reports an error.
    bool sendsWithError;
};

// Expected result for setters that return nothing; wrapped setters return it whether the oven is
// missing, failing or ready.
constexpr int kNoResult = 99;

// Groups by their results: setters give no result and are not sent while the oven reports an
// error; most gated commands give 0 when the oven is missing, the oven's error 17 and 1 when
// ready; changeStandBy gives its bool, so 0 under error; one group gives -1 when missing or
// failing and 0 when ready; the last four still send under an error and return 1.
std::vector<CommandCase> commandCases()
{
    using U = KxUpdater;
    // Gives a void setter the same int signature as the other calls, so one table holds all of
    // them.
    auto none = [](std::function<void(U&, int)> call) {
        return [call](U& u, int o) {
            call(u, o);
            return kNoResult;
        };
    };
    return {
        {"setOvenName", none([](U& u, int o) { u.setOvenName(o, "Beta"); }), 26, kNoResult, kNoResult, kNoResult,
         false},
        {"setOvenSerialNumber", none([](U& u, int o) { u.setOvenSerialNumber(o, "SN"); }), 31, kNoResult, kNoResult,
         kNoResult, false},
        {"incrementOvenProgramCounter", none([](U& u, int o) { u.incrementOvenProgramCounter(o, "press"); }), 54,
         kNoResult, kNoResult, kNoResult, false},
        {"setOvenFacTempOffset", none([](U& u, int o) { u.setOvenFacTempOffset(o, 3); }), 28, kNoResult, kNoResult,
         kNoResult, false},
        {"setOvenLiftSpeed", none([](U& u, int o) { u.setOvenLiftSpeed(o, 50); }), 27, kNoResult, kNoResult, kNoResult,
         false},
        {"setOvenStandbyTemp", none([](U& u, int o) { u.setOvenStandbyTemp(o, 300); }), 29, kNoResult, kNoResult,
         kNoResult, false},
        {"setOvenUserTempOffset", none([](U& u, int o) { u.setOvenUserTempOffset(o, 3); }), 11, kNoResult, kNoResult,
         kNoResult, false},
        {"setOvenIsCleaningBrand", none([](U& u, int o) { u.setOvenIsCleaningBrand(o, true); }), 35, kNoResult,
         kNoResult, kNoResult, false},
        {"setOvenWarningOpLimit", none([](U& u, int o) { u.setOvenWarningOpLimit(o, 1); }), 43, kNoResult, kNoResult,
         kNoResult, false},
        {"setOvenWarningBurnLimit", none([](U& u, int o) { u.setOvenWarningBurnLimit(o, 1); }), 44, kNoResult,
         kNoResult, kNoResult, false},
        {"setOvenSound", none([](U& u, int o) { u.setOvenSound(o, 1, true, true, true); }), 30, kNoResult, kNoResult,
         kNoResult, false},
        {"resetBurningHoursMuffel", none([](U& u, int o) { u.resetBurningHoursMuffel(o); }), 34, kNoResult, kNoResult,
         kNoResult, false},
        {"resetNumberPrograms", none([](U& u, int o) { u.resetNumberPrograms(o); }), 36, kNoResult, kNoResult,
         kNoResult, false},
        {"resetCleaningBrandHours", none([](U& u, int o) { u.resetCleaningBrandHours(o); }), 33, kNoResult, kNoResult,
         kNoResult, false},
        {"ovenLiftUp", [](U& u, int o) { return u.ovenLiftUp(o); }, 0, 0, 17, 1, false},
        {"ovenLift2Pos", [](U& u, int o) { return u.ovenLift2Pos(o, 40); }, 3, 0, 17, 1, false},
        {"ovenLiftReference", [](U& u, int o) { return u.ovenLiftReference(o); }, 48, 0, 17, 1, false},
        {"ovenDisableUpperSwitch", [](U& u, int o) { return u.ovenDisableUpperSwitch(o); }, 53, 0, 17, 1, false},
        {"changeStandByMode", [](U& u, int o) { return u.changeStandByMode(o, 1); }, 12, 0, 17, 1, false},
        {"changeStandBy", [](U& u, int o) { return int(u.changeStandBy(o)); }, 46, 0, 0, 1, false},
        {"wakeUpOven", [](U& u, int o) { return u.wakeUpOven(o); }, 49, 0, 17, 1, false},
        {"sendOvenToSleep", [](U& u, int o) { return u.sendOvenToSleep(o); }, 50, 0, 17, 1, false},
        {"setLeakageTest", [](U& u, int o) { return u.setLeakageTest(o, 1); }, 47, 0, 17, 1, false},
        {"setIfBoxMode", [](U& u, int o) { return u.setIfBoxMode(o, 1); }, 37, 0, 17, 1, false},
        {"setProgWaitTime", [](U& u, int o) { return u.setProgWaitTime(o, 30); }, 39, -1, -1, 0, false},
        {"startVacuum", [](U& u, int o) { return u.startVacuum(o); }, 40, -1, -1, 0, false},
        {"startFlooding", [](U& u, int o) { return u.startFlooding(o); }, 38, -1, -1, 0, false},
        {"startFastCoolDown", [](U& u, int o) { return u.startFastCoolDown(o); }, 41, -1, -1, 0, false},
        {"stopFastCoolDown", [](U& u, int o) { return u.stopFastCoolDown(o); }, 42, -1, -1, 0, false},
        {"setTestSignal", [](U& u, int o) { return u.setTestSignal(o); }, 45, -1, -1, 0, false},
        {"clearErrors", [](U& u, int o) { return u.clearErrors(o); }, 8, 0, 1, 1, true},
        {"shutdownOven", [](U& u, int o) { return u.shutdownOven(o); }, 15, 0, 1, 1, true},
        {"stopBrand", [](U& u, int o) { return u.stopBrand(o); }, 9, 0, 1, 1, true},
        {"startVacuumCalibration", [](U& u, int o) { return u.startVacuumCalibration(o); }, 14, 0, 1, 1, true},
    };
}

} // namespace

TEST_F(KxUpdaterCommandsTest, EveryCommandPassesItsGateAndGivesItsResult)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    // A standard reply to every command releases each request's lock, so the next row does not
    // wait behind the one before it.
    for (const CommandCase& row : commandCases())
        board.setReply(row.code, Policy::Standard);

    for (const CommandCase& row : commandCases()) {
        SCOPED_TRACE(row.name);
        const std::size_t before = board.framesWithCode(row.code).size();
        // Slots 1 and 4 have no board and -1 is below every slot; all must give the missing result
        // and send nothing.
        EXPECT_EQ(row.call(*m_facade, 1), row.missing);
        EXPECT_EQ(row.call(*m_facade, 4), row.missing);
        EXPECT_EQ(row.call(*m_facade, -1), row.missing);
        EXPECT_EQ(row.call(*m_facade, 0), row.ready);
        // Exactly one new frame of the row's code, the one from the call on slot 0.
        EXPECT_EQ(settle(board, row.code, before + 1).size(), before + 1);
    }

    CoreStatusRecord failing{};
    failing.lastError = 17;
    // From here the facade sees error 17 on slot 0, so the gates that refuse an oven with an error
    // apply.
    ASSERT_TRUE(push(board, failing));
    for (const CommandCase& row : commandCases()) {
        SCOPED_TRACE(row.name);
        const std::size_t before = board.framesWithCode(row.code).size();
        EXPECT_EQ(row.call(*m_facade, 0), row.withError);
        // A refused call sends nothing, so the marker makes sure a frame that was sent would
        // already be counted.
        ASSERT_TRUE(flush(board));
        EXPECT_EQ(board.framesWithCode(row.code).size(), before + (row.sendsWithError ? 1 : 0));
    }
}

TEST_F(KxUpdaterCommandsTest, PressCommandsNeedAPressOvenAndTheJointRule)
{
    FakeOvenBoard normal("127.0.0.2");
    ASSERT_TRUE(connect(normal, 0));
    // On an ordinary oven the heating call returns the oven's type value instead of 1, and sends
    // nothing.
    EXPECT_EQ(m_facade->startHeating(0, 700), Oven::OT_NormalOven);
    EXPECT_EQ(m_facade->setCompressionJoint(0, 1), 0);
    ASSERT_TRUE(flush(normal));
    // The only frame left after the greeting and clock is flush's own marker, so neither press
    // command reached the board.
    EXPECT_EQ(commands(normal), (std::vector<ByteVector>{{1, 0x0F, 0, 4}}));
    normal.close();
    // Waits until the slot is free, so the press board's connect does not see the old board as
    // already connected.
    ASSERT_TRUE(LinkBench::waitUntil([&] { return !m_facade->isOvenConnected(0); }, testsupport::hangBoundMs()));

    FakeOvenBoard press("127.0.0.3");
    CoreStatusRecord atJoint{};
    atJoint.compressionJoint = 2;
    ASSERT_TRUE(connect(press, 1, atJoint));
    EXPECT_EQ(m_facade->startHeating(0, 700), 1);
    ASSERT_EQ(settle(press, OZR_BRX2::D_COMU_CMD_PREHEAT, 1).size(), 1u);
    // The temperature 700 goes out in two bytes, high first: 0x02 * 256 + 0xBC = 512 + 188 = 700.
    EXPECT_EQ(press.framesWithCode(OZR_BRX2::D_COMU_CMD_PREHEAT)[0], (ByteVector{24, 0x0F, 0, 8, 0, 0, 0x02, 0xBC}));

    const struct
    {
        int statusJoint;
        int joint;
        // Only joints 1 and 2 are sent, and 2 is not sent while the status already reports 2;
        // asking for 1 while the status reports 1 is still sent.
        bool sent;
    } joints[] = {{2, 2, false}, {1, 2, true}, {1, 1, true}, {2, 1, true}, {1, 0, false}, {1, 3, false}};
    // A running total, since the board keeps every joint frame from earlier rows.
    std::size_t sent = 0;
    for (const auto& row : joints) {
        SCOPED_TRACE(testing::Message() << row.statusJoint << " -> " << row.joint);
        atJoint.compressionJoint = static_cast<std::uint8_t>(row.statusJoint);
        ASSERT_TRUE(push(press, atJoint));
        // The call gives 1 for a frame sent and 0 for a refusal.
        EXPECT_EQ(m_facade->setCompressionJoint(0, row.joint), row.sent ? 1 : 0);
        sent += row.sent ? 1 : 0;
        ASSERT_TRUE(flush(press));
        const auto frames = press.framesWithCode(OZR_BRX2::D_COMU_CMD_SET_COMPRESSION_JOINT);
        ASSERT_EQ(frames.size(), sent);
        if (row.sent) {
            EXPECT_EQ(frames.back(), (ByteVector{23, 0x0F, 0, 5, static_cast<std::uint8_t>(row.joint)}));
        }
    }
}

TEST_F(KxUpdaterCommandsTest, LeakageTestAndInterfaceBoxModeFollowTheOvenType)
{
    const struct
    {
        int typeCode;
        bool leakage;
        bool ifBox;
        const char* address;
    } rows[] = {{0, true, true, "127.0.0.2"},
                {2, false, false, "127.0.0.3"},
                {5, false, true, "127.0.0.4"},
                {3, true, true, "127.0.0.5"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typeCode);
        // Each board gets its own loopback address and is destroyed at the end of its row.
        FakeOvenBoard board(row.address);
        ASSERT_TRUE(connect(board, row.typeCode));
        EXPECT_EQ(m_facade->setLeakageTest(0, 1), row.leakage ? 1 : 0);
        EXPECT_EQ(m_facade->setIfBoxMode(0, 1), row.ifBox ? 1 : 0);
        ASSERT_TRUE(flush(board));
        EXPECT_EQ(board.framesWithCode(OZR_BRX2::D_COMU_CMD_LEAKAGE_TEST).size(), row.leakage ? 1u : 0u);
        EXPECT_EQ(board.framesWithCode(OZR_BRX2::D_COMU_CMD_IFBOX_MODE).size(), row.ifBox ? 1u : 0u);
        board.close();
        // Without this wait the next row's connect could find slot 0 still connected to this board
        // and accept it.
        ASSERT_TRUE(LinkBench::waitUntil([&] { return !m_facade->isOvenConnected(0); }, testsupport::hangBoundMs()));
    }
}

TEST_F(KxUpdaterCommandsTest, LiftSpeedIsClampedAndStandbyModesChooseTheirCommand)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    // Speeds are clamped to 0 to 100: 150 goes out as 100 and -5 as 0.
    m_facade->setOvenLiftSpeed(0, 150);
    m_facade->setOvenLiftSpeed(0, -5);
    const auto speeds = settle(board, OZR_BRX2::D_COMU_CMD_SET_LIFT_SPEED, 2);
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_EQ(speeds[0], (ByteVector{27, 0x0F, 0, 5, 100}));
    EXPECT_EQ(speeds[1], (ByteVector{27, 0x0F, 0, 5, 0}));

    // Off sends the leave-standby command; on and on with fast cooling both send the standby
    // command, with 0 and 1 as its last byte; mode 3 returns 0 and sends nothing.
    EXPECT_EQ(m_facade->changeStandByMode(0, Oven::SBM_StandbyOff), 1);
    EXPECT_EQ(m_facade->changeStandByMode(0, Oven::SBM_StandbyOn), 1);
    EXPECT_EQ(m_facade->changeStandByMode(0, Oven::SBM_StandbyOnFastCool), 1);
    EXPECT_EQ(m_facade->changeStandByMode(0, 3), 0);
    const auto standby = settle(board, OZR_BRX2::D_COMU_CMD_STANDBY, 2);
    ASSERT_EQ(standby.size(), 2u);
    EXPECT_EQ(standby[0], (ByteVector{12, 0x0F, 0, 5, 0}));
    EXPECT_EQ(standby[1], (ByteVector{12, 0x0F, 0, 5, 1}));
    ASSERT_TRUE(flush(board));
    EXPECT_EQ(board.framesWithCode(OZR_BRX2::D_COMU_CMD_LEAVE_STANDBY).size(), 1u);
    // Six frames: two speeds, two standby, one leave-standby and flush's marker.
    EXPECT_EQ(commands(board).size(), 6u);
}

TEST_F(KxUpdaterCommandsTest, ChangeStandByTogglesTheCopyAndIsTrue)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    EXPECT_FALSE(m_facade->getOvenActiveStandby(0));
    // The copy flips at once, before the board has answered the toggle.
    EXPECT_TRUE(m_facade->changeStandBy(0));
    EXPECT_TRUE(m_facade->getOvenActiveStandby(0));
    EXPECT_EQ(settle(board, OZR_BRX2::D_COMU_CMD_CHANGE_STANDBY, 1).size(), 1u);
}

TEST_F(KxUpdaterCommandsTest, ClearErrorsPrintsItsLineBeforeTheGate)
{
    testsupport::StdStreamCapture output(STDOUT_FILENO);
    // Slot 2 has no board, yet the line is still printed: the print comes before the gate that
    // makes the call return 0.
    EXPECT_EQ(m_facade->clearErrors(2), 0);
    EXPECT_EQ(output.text().toStdString(), "============= KxUpdater::clearErrors()\n");
}

TEST_F(KxUpdaterCommandsTest, ShutdownWarnsAndStopBrandEmptiesTheRunningProgram)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    {
        testsupport::QtMessageCapture messages;
        EXPECT_EQ(m_facade->shutdownOven(0), 1);
        EXPECT_TRUE(messages.has("Shutdown Core 0"));
    }
    m_facade->setRunningProgram(0, QVariantMap{{"Single", QVariantMap{{"Name", "A"}}}});
    m_facade->setRunningProgram(1, QVariantMap{{"Single", QVariantMap{}}});
    // Slot 1 has no board, so the call returns 0 and its stored program stays.
    EXPECT_EQ(m_facade->stopBrand(1), 0);
    EXPECT_FALSE(m_facade->getRunningPrograms()[1].isEmpty());
    EXPECT_EQ(m_facade->stopBrand(0), 1);
    EXPECT_TRUE(m_facade->getRunningPrograms()[0].isEmpty());
    EXPECT_EQ(settle(board, OZR_BRX2::D_COMU_CMD_STOP_PROGRAM, 1).size(), 1u);
}

TEST_F(KxUpdaterCommandsTest, ThePollReadsAStaleCopyAgainExceptInCalibrationAndShutdown)
{
    FakeOvenBoard board("127.0.0.2");
    ASSERT_TRUE(connect(board, 0));
    const CoreComManager::Connection core = CoreComManager::instance().getCore(0);
    ASSERT_TRUE(core);
    // The board only echoes the setter, so the new standby temperature never enters its record.
    board.setReply(OZR_BRX2::D_COMU_CMD_SET_STANDBY_TEMP, Policy::Echo);
    // The reads counted so far, from the greeting and connect, are the baseline for the expected
    // count below.
    std::size_t reads = board.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_SYSINFO).size();

    // Calibrating and shut down: no re-read; any other state: one.
    const struct
    {
        int state;
        std::size_t reads;
    } rows[] = {{Oven::MS_VAC_CALIBRATE, 0}, {Oven::MS_SHUTDOWN, 0}, {Oven::MS_COOLING, 1}, {Oven::MS_READY, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        CoreStatusRecord status{};
        status.coreState = static_cast<std::uint8_t>(row.state);
        ASSERT_TRUE(push(board, status));
        // The copy takes the value at once, before the board answers.
        m_facade->setOvenStandbyTemp(0, 450);
        EXPECT_EQ(m_facade->getOvenStandbyTemp(0), 450);
        // The echo releases the setter's lock and marks the copy.
        ASSERT_TRUE(LinkBench::waitUntil([&] { return core->lockedCode() == -1; }, testsupport::hangBoundMs()));
        EXPECT_TRUE(core->IsConfigStale());
        // Only the poll can send the re-read; the setter marked the copy stale but did not read it
        // again.
        poll();
        reads += row.reads;
        ASSERT_TRUE(flush(board));
        EXPECT_EQ(board.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_SYSINFO).size(), reads);
        // Where the poll read the record again, the stale mark is gone; in calibration and
        // shutdown it stays.
        EXPECT_EQ(core->IsConfigStale(), row.reads == 0);
    }
    // The board's record replaces the value it never took.
    EXPECT_TRUE(LinkBench::waitUntil([&] { return m_facade->getOvenStandbyTemp(0) == 0; }, testsupport::hangBoundMs()));
}
