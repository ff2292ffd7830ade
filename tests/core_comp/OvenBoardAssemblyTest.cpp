#include "core_comp/OvenBoardAssembly.h"

#include "core_comp/CTcpCoreCom.h"
#include "core_comp/CoreApplication.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStatusRecord.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/DeviceRequests.h"
#include "sim/SimFaultPlan.h"
#include "sim/SimFirmwareUpdateDevice.h"
#include "sim/SimLiftModule.h"
#include "sim/SimRequestLog.h"
#include "sim/SimulatedOven.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/LatenessProbe.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/SimOvenBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KILN_LEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KILN_LEAK_SANITIZER 1
#endif
#endif
#if KILN_LEAK_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

using boardtest::SimOvenBoard;
using OZR_BRX2::ByteVector;

namespace {

// Waits for what the board does; they only guard against a hang.
const int kStartUpWaitMs = testsupport::hangBoundMs();
const int kWaitMs = testsupport::hangBoundMs();
// A child runs one test; its failures and leaks give these exit codes.
const int kChildTimeoutMs = 3 * testsupport::hangBoundMs();
const int kChildFailed = 1;
const int kChildLeaked = 2;
// The lift module's error bit of an overcurrent.
const unsigned kDrivingCurrentTooHigh = 0x01;
const int kLiftAddress = 0x40;
const int kTemperatureAddress = 0x20;
const int kVacuumAddress = 0x80;
const int kErrorBusFault = 1;
// The power module switches the pump.
const int kPowerAddress = 0x01;
const std::intptr_t kPumpOn = 1;
const std::intptr_t kPumpOff = 0;
const int kErrorModuleUpdate = 80;
// Where the first standby of a process places the lift until it closes it.
const int kFirstStandbyLift = 80;
// The update device's state while an update runs.
const int kUpdateRunning = 3;
const int kErrorSensorMissing = 40;

// Runs the leak check of LeakSanitizer now, as it would run at the exit
// that a forked child skips; false in builds without it.
bool leaksFound()
{
#if KILN_LEAK_SANITIZER
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// The states of the status pushes so far, each run of equal states once.
std::vector<int> pushedStates(const SimOvenBoard& rig)
{
    std::vector<int> states;
    for (const ByteVector& frame : rig.peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS)) {
        const int state = frame.at(SimOvenBoard::mcuStateOffset);
        if (states.empty() || states.back() != state)
            states.push_back(state);
    }
    return states;
}

// Only the state, the temperature (as muffle and set temperature) and the
// mark of a missing heater temperature are filled in.
bool isReducedRecord(const ByteVector& record)
{
    const std::size_t state = 17;
    const std::size_t muffle = 18;
    const std::size_t set = 22;
    const std::size_t heater = 41;
    const ByteVector noHeater = {0x20, 0x4E, 0x00, 0x00}; // 20000, little-endian
    if (!std::equal(record.begin() + muffle, record.begin() + muffle + 4, record.begin() + set) ||
        !std::equal(noHeater.begin(), noHeater.end(), record.begin() + heater))
        return false;
    for (std::size_t index = 0; index < record.size(); ++index) {
        const bool filled = index == state || (index >= muffle && index < set + 4) || index >= heater;
        if (!filled && record[index] != 0)
            return false;
    }
    return true;
}

// True once the last status push shows the lift at the position.
std::function<bool()> liftAt(const SimOvenBoard& rig, int position)
{
    return [&rig, position] {
        const ByteVector status = rig.lastStatus();
        return status.size() > SimOvenBoard::mcuLiftOffset && status[SimOvenBoard::mcuLiftOffset] == position;
    };
}

int replyResult(const ByteVector& reply)
{
    return reply.size() > OZR_BRX2::kReplyResultOffset ? reply[OZR_BRX2::kReplyResultOffset] : -1;
}

} // namespace

// The whole board on the simulated oven. The board's instances are
// process-wide, so every test runs its body in a child process of its own.
class OvenBoardAssemblyTest : public ::testing::Test
{
protected:
    // Runs the body in a forked child, which prints its failures and the
    // sanitizer's leak report; the test fails here when the child did.
    static void inOwnProcess(const std::function<void()>& body)
    {
        const platform::ProcessResult result = testsupport::ChildProcess::run(
            [&body] {
                body();
                if (::testing::Test::HasFailure())
                    return kChildFailed;
                return leaksFound() ? kChildLeaked : 0;
            },
            kChildTimeoutMs);
        EXPECT_TRUE(result.succeeded()) << "exit code " << result.exitCode << ", signal " << result.signal
                                        << (result.timedOut ? ", timed out" : "") << "\n"
                                        << result.output.constData() << result.errors.constData();
    }

    // Builds and connects the board and waits until it is READY.
    void startReady(SimOvenBoard& rig)
    {
        ASSERT_TRUE(rig.start()) << rig.error();
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_READY, kStartUpWaitMs));
    }
};

// Start-up: INIT, the reference run of the lift, which
// stores its pulse count in the factory file, then READY with full pushes
// about once per control cycle; the system-configuration record on request.
// The muffle temperature of the last status push, tenths of a degree.
std::int32_t pushedMuffleTenths(SimOvenBoard& rig)
{
    const ByteVector status = rig.lastStatus();
    constexpr std::size_t offset = 4 + offsetof(OZR_BRX2::CoreStatusRecord, muffleTemperature);
    std::int32_t tenths = 0;
    if (status.size() >= offset + sizeof tenths)
        std::memcpy(&tenths, status.data() + offset, sizeof tenths);
    return tenths;
}

TEST_F(OvenBoardAssemblyTest, StartsThroughTheReferenceRunIntoReadyAndPushesEveryCycle)
{
    inOwnProcess([&] {
        SimOvenBoard::Options options;
        options.prepareFiles = [](testsupport::TempDir& dir) {
            ASSERT_TRUE(SimOvenBoard::replaceInFile(dir, "system/factory.xml", "LPulses=\"7452\"", "LPulses=\"0\""));
        };
        SimOvenBoard rig(options);
        startReady(rig);
        // The temperature readings that INIT waits for arrive while the bus
        // loads, so INIT usually ends before the panel is connected.
        std::vector<int> states = pushedStates(rig);
        if (!states.empty() && states.front() == OZR_BRX2::ST_INIT)
            states.erase(states.begin());
        EXPECT_EQ(states, (std::vector<int>{OZR_BRX2::ST_LIFT_RR, OZR_BRX2::ST_READY}));
        EXPECT_FALSE(rig.readFile("system/factory.xml").contains("LPulses=\"0\""));
        EXPECT_TRUE(rig.readFile("system/factory.xml").contains("LDistPP="));

        rig.peer.clearFrames();
        const testsupport::LatenessProbe lateness;
        const std::uint64_t since = rig.ovenMs();
        ASSERT_TRUE(SimOvenBoard::waitUntil([&] { return rig.ovenMs() >= since + 6000; }, kWaitMs));
        const std::uint64_t cycles = (rig.ovenMs() - since) / 1000;
        const std::vector<ByteVector> pushes = rig.peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS);
        // Never more than one push per cycle; on a loaded machine the threads
        // may fall behind the scaled clock, so fewer cycles than oven seconds
        // may have run: as many fewer as the oven seconds of the lateness
        // the machine showed meanwhile.
        const std::uint64_t lostCycles = static_cast<std::uint64_t>(
            options.timeScale * static_cast<double>(lateness.widened(0).count()) / 1000.0);
        EXPECT_GE(pushes.size() * 2 + 2 + lostCycles, cycles);
        EXPECT_LE(pushes.size(), cycles + 2);
        for (const ByteVector& frame : pushes) {
            EXPECT_EQ(frame.size(), SimOvenBoard::mcuStatusFrameSize);
            EXPECT_EQ(frame.at(SimOvenBoard::mcuStateOffset), OZR_BRX2::ST_READY);
        }

        EXPECT_EQ(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO)).size(), 357u);
        EXPECT_EQ(rig.board->getCoreApplication().getCoreState(), OZR_BRX2::ST_READY);
        EXPECT_EQ(rig.board->getComConfig().port, rig.peer.port());
    });
}

// Lift commands move the simulated lift; the position in the status record
// follows it.
TEST_F(OvenBoardAssemblyTest, LiftCommandsMoveTheSimulatedLiftAndTheStatusFollows)
{
    inOwnProcess([&] {
        SimOvenBoard rig(SimOvenBoard::Options{});
        startReady(rig);
        const auto pushedPosition = [&] {
            const ByteVector status = rig.lastStatus();
            return status.size() > SimOvenBoard::mcuLiftOffset ? int(status[SimOvenBoard::mcuLiftOffset]) : -1;
        };
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_LIFT_UP))), 0);
        EXPECT_TRUE(SimOvenBoard::waitUntil([&] { return pushedPosition() == 100; }, kWaitMs)) << pushedPosition();
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_LIFT_POSITION, {50}))), 0);
        EXPECT_TRUE(SimOvenBoard::waitUntil([&] { return std::abs(pushedPosition() - 50) <= 2; }, kWaitMs))
            << pushedPosition();
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_LIFT_DOWN))), 0);
        EXPECT_TRUE(SimOvenBoard::waitUntil([&] { return pushedPosition() == 0; }, kWaitMs)) << pushedPosition();
    });
}

// The panel's wait time reaches the program runner; the signal test runs on
// the chassis.
TEST_F(OvenBoardAssemblyTest, OperatingCommandsReachTheRunnerAndTheChassis)
{
    inOwnProcess([&] {
        SimOvenBoard rig(SimOvenBoard::Options{});
        startReady(rig);
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_SET_WAIT_TIME, {0, 0, 0, 30}))),
                  0);
        EXPECT_TRUE(rig.fakes.log.contains("programRunner.setWaitTime 30"));
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_TEST_SIGNAL))), 0);
    });
}

// A lift that blocks in READY: the monitor raises error 10, once.
TEST_F(OvenBoardAssemblyTest, ABlockedLiftInReadyGivesError10Once)
{
    inOwnProcess([&] {
        SimOvenBoard rig(SimOvenBoard::Options{});
        startReady(rig);
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        testsupport::StdStreamCapture err(STDERR_FILENO);
        rig.simLift().setLiftError(kDrivingCurrentTooHigh);
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_ERROR, kWaitMs));
        EXPECT_EQ(rig.lastError(), OZR_BRX2::CORE_REPLY_LIFT_BLOCKED);
        rig.peer.clearFrames();
        ASSERT_TRUE(rig.waitForPushes(5, kWaitMs));
        EXPECT_EQ(rig.lastError(), OZR_BRX2::CORE_REPLY_LIFT_BLOCKED);
        const QByteArray text = out.text() + err.text();
        EXPECT_EQ(text.count("WARNING: Lift is LIFT_STATE_BLOCK [checkLiftStatus()]\n"), 1) << text.constData();
    });
}

// A muffle sensor that goes missing: error 40 through the monitor.
TEST_F(OvenBoardAssemblyTest, AMissingSensorGivesError40)
{
    inOwnProcess([&] {
        SimOvenBoard rig(SimOvenBoard::Options{});
        startReady(rig);
        rig.session->getOven().setSensorFault(kTemperatureAddress, sim::SimSensorFault::Missing);
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_ERROR, kWaitMs));
        EXPECT_EQ(rig.lastError(), kErrorSensorMissing);
    });
}

// Standby: the marker file, the lift placed and the muffle heating towards
// the standby temperature; leaving it goes through COOLING to READY. The
// chassis LEDs show the pattern of each state.
TEST_F(OvenBoardAssemblyTest, StandbyHeatsTheClosedMuffleAndTheLedsFollowTheState)
{
    inOwnProcess([&] {
        SimOvenBoard::Options options;
        options.timeScale = 60.0;
        options.prepareFiles = [](testsupport::TempDir& dir) {
            ASSERT_TRUE(SimOvenBoard::replaceInFile(dir, "system/factory.xml", "<LedControl Enabled=\"false\">",
                                                    "<LedControl Enabled=\"true\">"));
            ASSERT_TRUE(
                SimOvenBoard::replaceInFile(dir, "system/factory.xml", "<StReady LedA=\"0\"", "<StReady LedA=\"1\""));
            ASSERT_TRUE(SimOvenBoard::replaceInFile(dir, "system/factory.xml", "<StStandby LedA=\"0\" LedB=\"0\"",
                                                    "<StStandby LedA=\"0\" LedB=\"1\""));
        };
        SimOvenBoard rig(options);
        startReady(rig);
        const sim::SimBoardFiles& files = rig.session->getOven().getBoardFiles();
        EXPECT_TRUE(SimOvenBoard::waitUntil([&] { return files.isLedOn(0) && !files.isLedOn(1); }, kWaitMs));

        const double before = rig.session->getOven().getMuffleCelsius();
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_STANDBY, {0}))), 0);
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_STANDBY, kWaitMs));
        EXPECT_TRUE(rig.dir.exists("ovendata/burnprogram/standby"));
        EXPECT_TRUE(SimOvenBoard::waitUntil([&] { return !files.isLedOn(0) && files.isLedOn(1); }, kWaitMs));
        // The first standby after a start without a standby marker.
        EXPECT_TRUE(SimOvenBoard::waitUntil(liftAt(rig, kFirstStandbyLift), kWaitMs));
        EXPECT_TRUE(
            SimOvenBoard::waitUntil([&] { return rig.session->getOven().getMuffleCelsius() > before + 20.0; }, kWaitMs))
            << rig.session->getOven().getMuffleCelsius();

        // The push that finds the oven cooled down in COOLING already sends
        // READY.
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_LEAVE_STANDBY))), 0);
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_READY, kWaitMs));
        EXPECT_TRUE(out.text().contains("@ NEW [COOLING]"));
        EXPECT_FALSE(rig.dir.exists("ovendata/burnprogram/standby"));
    });
}

// Vacuum calibration: VAC_CALIBRATE, then COOLING and READY, with the
// calibration's results in the factory file.
TEST_F(OvenBoardAssemblyTest, VacuumCalibrationStoresItsResultsAndCoolsDown)
{
    inOwnProcess([&] {
        SimOvenBoard::Options options;
        options.timeScale = 60.0;
        options.prepareFiles = [](testsupport::TempDir& dir) {
            ASSERT_TRUE(SimOvenBoard::replaceInFile(dir, "system/factory.xml", "VacCal=\"1013\"", "VacCal=\"1\""));
        };
        SimOvenBoard rig(options);
        startReady(rig);
        rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_VAC_CALIBRATE));
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_VAC_CALIBRATE, kWaitMs));
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_READY, kStartUpWaitMs)) << rig.lastError();
        EXPECT_TRUE(out.text().contains("=== CoreApplication::changeState ==> [COOLING]\n"));
        const QByteArray factory = rig.readFile("system/factory.xml");
        EXPECT_FALSE(factory.contains("VacCal=\"1\"")) << factory.constData();
        EXPECT_FALSE(factory.contains("VacTime=\"0\"")) << factory.constData();
        EXPECT_TRUE(factory.contains("VacOff=\""));
    });
}

// Lasting bus time-outs of one module: the supervision reports them and
// raises error 1 after 30 s of oven time.
TEST_F(OvenBoardAssemblyTest, PermanentTimeoutsOfAModuleGiveTheBusFaultAfterThirtySeconds)
{
    inOwnProcess([&] {
        SimOvenBoard::Options options;
        options.timeScale = 60.0;
        SimOvenBoard rig(options);
        startReady(rig);
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        testsupport::StdStreamCapture err(STDERR_FILENO);
        sim::SimFault fault;
        fault.address = kVacuumAddress;
        fault.error = ETIME;
        const std::uint64_t since = rig.ovenMs();
        rig.session->getOven().injectFault(fault);
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_ERROR, kStartUpWaitMs));
        EXPECT_GE(rig.ovenMs() - since, 29000u);
        EXPECT_EQ(rig.lastError(), kErrorBusFault);
        const QByteArray text = out.text() + err.text();
        EXPECT_TRUE(text.contains("Vacuum module 0x80 permanent timeout detected\n")) << text.constData();
        EXPECT_TRUE(text.contains("BUS COMMUNICATION FAULT (MULTIPLE TIMEOUT) DETECTED!\n"));
    });
}

namespace {

const char* const kMotorFirmware = "A-OZR-17M-MOT-2.hex";

// The lift module asks for new firmware, whose file is in the firmware
// folder; the update device answers the states of the script.
SimOvenBoard::Options liftUpdate(const std::vector<int>& script)
{
    SimOvenBoard::Options options;
    options.timeScale = 60.0;
    options.prepareFiles = [](testsupport::TempDir& dir) {
        ASSERT_TRUE(dir.write(QStringLiteral("data/firmware/") + kMotorFirmware, "hex"));
    };
    options.prepareOven = [script](sim::SimulatedOven& oven) {
        oven.setUpdateRequired(kLiftAddress, true);
        auto* update =
            dynamic_cast<sim::SimFirmwareUpdateDevice*>(oven.getDevice(sim::SimFirmwareUpdateDevice::mcszDevicePath));
        ASSERT_TRUE(update);
        update->setScript(kLiftAddress, script);
    };
    options.configure = [](OvenConfiguration& configuration) {
        AutoGenIf_Rev& revision = configuration.mRev;
        revision.mModuleCount.value = 1;
        revision.mCode.value[0] = QStringLiteral("MOT");
        revision.mName.value[0] = QString::fromLatin1(kMotorFirmware);
        revision.mAddrList.value[0] = QString();
        revision.mMajor.value[0] = 2;
    };
    return options;
}

} // namespace

// A module firmware update at start-up: MOD_UPDATE, then the modules are
// loaded again and the board starts as usual, with reduced pushes (state
// and temperature only) while in INIT, then the reference run.
TEST_F(OvenBoardAssemblyTest, AModuleUpdateAtStartUpGoesThroughInitAndTheReferenceRunToReady)
{
    inOwnProcess([&] {
        std::vector<int> script(40, kUpdateRunning);
        script.push_back(int{sim::SimFirmwareUpdateDevice::mciStateFinished});
        SimOvenBoard rig(liftUpdate(script));
        ASSERT_TRUE(rig.start()) << rig.error();
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_READY, kStartUpWaitMs)) << rig.lastError();
        // INIT shows only until the reloaded modules have given their first
        // readings, which may come before the next push.
        const std::vector<int> states = pushedStates(rig);
        const std::vector<int> withInit = {OZR_BRX2::ST_MOD_UPDATE, OZR_BRX2::ST_INIT, OZR_BRX2::ST_LIFT_RR,
                                           OZR_BRX2::ST_READY};
        const std::vector<int> withoutInit = {OZR_BRX2::ST_MOD_UPDATE, OZR_BRX2::ST_LIFT_RR, OZR_BRX2::ST_READY};
        EXPECT_TRUE(states == withInit || states == withoutInit) << testing::PrintToString(states);
        for (const ByteVector& frame : rig.peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS)) {
            ASSERT_EQ(frame.size(), SimOvenBoard::mcuStatusFrameSize);
            if (frame[SimOvenBoard::mcuStateOffset] != OZR_BRX2::ST_INIT)
                continue;
            const ByteVector record(frame.begin() + OZR_BRX2::kFrameHeaderSize, frame.end());
            EXPECT_TRUE(isReducedRecord(record));
        }
        const ByteVector ready = rig.lastStatus();
        EXPECT_FALSE(isReducedRecord(ByteVector(ready.begin() + OZR_BRX2::kFrameHeaderSize, ready.end())));
        EXPECT_TRUE(rig.session->getOven().isModuleInitialised(kLiftAddress));
    });
}

// A module that keeps asking for new firmware ends the updates with error 80.
TEST_F(OvenBoardAssemblyTest, AModuleThatKeepsAskingForFirmwareEndsWithError80)
{
    inOwnProcess([&] {
        SimOvenBoard rig(liftUpdate({-1}));
        ASSERT_TRUE(rig.start()) << rig.error();
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_ERROR, kStartUpWaitMs)) << rig.lastError();
        EXPECT_EQ(rig.lastError(), kErrorModuleUpdate);
    });
}

// Fast cool-down standby of a muffle above the standby temperature (400 °C):
// the lift opens and the pump runs until the muffle is 50 degrees below it;
// then the lift closes, the pump stops and the standby regulates.
TEST_F(OvenBoardAssemblyTest, FastCoolDownStandbyRunsThePumpUntilFiftyDegreesBelowTheStandbyTemperature)
{
    inOwnProcess([&] {
        SimOvenBoard::Options options;
        options.timeScale = 120.0;
        SimOvenBoard rig(options);
        startReady(rig);
        sim::SimulatedOven& oven = rig.session->getOven();
        // Hot enough that the muffle is still above the standby temperature
        // when the standby starts, however long the start-up took.
        oven.setMuffleCelsius(460.0);
        ASSERT_TRUE(SimOvenBoard::waitUntil([&] { return pushedMuffleTenths(rig) > 4300; }, kWaitMs));
        oven.getRequestLog().setKept(true);
        oven.getRequestLog().clear();
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_STANDBY, {1}))), 0);
        ASSERT_TRUE(rig.waitForState(OZR_BRX2::ST_STANDBY, kWaitMs));
        const auto pumpRequests = [&](std::intptr_t mode) {
            const std::vector<sim::SimRequestEntry> entries =
                oven.getRequestLog().entriesOf(kPowerAddress, ENUM_NT_MOD_SET_VACUUM_PUMP);
            return std::count_if(entries.begin(), entries.end(),
                                 [mode](const sim::SimRequestEntry& entry) { return entry.argument == mode; });
        };
        EXPECT_TRUE(SimOvenBoard::waitUntil([&] { return pumpRequests(kPumpOn) > 0; }, kWaitMs));
        EXPECT_GT(oven.getMuffleCelsius(), 350.0);
        EXPECT_TRUE(SimOvenBoard::waitUntil(liftAt(rig, 0), kWaitMs));
        ASSERT_TRUE(SimOvenBoard::waitUntil([&] { return pumpRequests(kPumpOff) > 0; }, kStartUpWaitMs))
            << oven.getMuffleCelsius();
        EXPECT_LT(oven.getMuffleCelsius(), 352.0);
        EXPECT_TRUE(SimOvenBoard::waitUntil(liftAt(rig, 100), kWaitMs));
        EXPECT_TRUE(SimOvenBoard::waitUntil([&] { return oven.getHeaterPercent() > 0; }, kWaitMs));
    });
}

// A panel that goes away ends the transport's pass; the next pass uses the
// same transport with the configuration handed again, and the pushes go on.
TEST_F(OvenBoardAssemblyTest, TheNextConnectionPassReusesTheTransport)
{
    inOwnProcess([&] {
        SimOvenBoard rig(SimOvenBoard::Options{});
        startReady(rig);
        OZR_BRX2::CTcpCoreCom& first = rig.board->prepareTransport();
        rig.peer.closeBoard();
        ASSERT_TRUE(SimOvenBoard::waitUntil([&] { return !first.isRunning(); }, kWaitMs));
        rig.peer.clearFrames();
        OZR_BRX2::CTcpCoreCom& second = rig.board->prepareTransport();
        EXPECT_EQ(&second, &first);
        second.start();
        ASSERT_TRUE(rig.peer.acceptBoard(kWaitMs));
        EXPECT_TRUE(rig.waitForPushes(3, kWaitMs));
        EXPECT_EQ(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO)).size(), 357u);
    });
}

// The first standby of the process places the lift at 80 % and closes it
// after 300 standby seconds.
TEST_F(OvenBoardAssemblyTest, TheFirstStandbyClosesTheLiftAfterFiveMinutes)
{
    inOwnProcess([&] {
        SimOvenBoard::Options options;
        options.timeScale = 120.0;
        SimOvenBoard rig(options);
        startReady(rig);
        // Oven time from before the request: the standby counts from a
        // moment after it, however long the reply takes.
        const std::uint64_t since = rig.ovenMs();
        EXPECT_EQ(replyResult(rig.exchange(SimOvenBoard::request(OZR_BRX2::D_COMU_CMD_STANDBY, {0}))), 0);
        ASSERT_TRUE(SimOvenBoard::waitUntil(liftAt(rig, kFirstStandbyLift), kWaitMs));
        ASSERT_TRUE(SimOvenBoard::waitUntil(liftAt(rig, 100), kStartUpWaitMs));
        // The standby counts its seconds in control cycles. A cycle never takes
        // less than about a second of oven time, but on a loaded machine the
        // threads may fall behind the scaled clock, so only the lower bound is
        // firm here; the exact count of 300 cycles is checked on driven cycles.
        const std::uint64_t closedAfter = rig.ovenMs() - since;
        EXPECT_GE(closedAfter, 270000u);
    });
}
