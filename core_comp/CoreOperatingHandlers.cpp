/*
 * Pairs each operating command code with a member handler in mcEntries. A handler reads its
 * request value right after the frame header and acts through the parts in mParts. Except for
 * leakageTest, it answers with a standard reply carrying 0 or a protocol result code. Lift
 * commands go through liftRequest, which refuses while the lift reports its blocked state. The
 * pressure and compression parts may be null; handlers check them and still reply done when they
 * are absent. Several codes share one handler, which may then tell them apart by the frame's code
 * byte.
 */
#include "core_comp/CoreOperatingHandlers.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "controlUnit/CuPhaseType.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreLocalDate.h"
#include "core_comp/ICoreCommandContext.h"
#include "module_if/SysConfig.h"
#include "platform/Clock.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QFile>

#include <cstdio>

namespace OZR_BRX2 {

namespace {

constexpr std::uint8_t kMaxLiftPosition = 100;
constexpr std::uint8_t kMaxStandbyMode = 1;
constexpr int kClosedPosition = 100;
constexpr int kPressLiftLimit = 50;
constexpr int kPressPauseMs = 1000;
constexpr std::uint8_t kRequestActive = 2;
const char* const kUpperSwitchMarker = "/data/disableUpperSwitch";
const char* const kReboot = "/sbin/reboot";
// reboot only asks the init process to take the system down.
constexpr int kRebootWaitMs = 10000;

// The vacuum front-end's requests by command.
struct VacuumRequest
{
    std::uint8_t code;
    // Member pointer naming which field of the pressure part's request flags the command sets.
    std::uint8_t ICorePressure::RequestFlags::*flag;
};
// Looked up by frame code in vacuumRequest; each code here is also routed to that handler in
// mcEntries.
const VacuumRequest kVacuumRequests[] = {
    {D_COMU_CMD_START_VACUUM, &ICorePressure::RequestFlags::vacuumStart},
    {D_COMU_CMD_START_FAST_COOLDOWN, &ICorePressure::RequestFlags::fastCoolDownStart},
    {D_COMU_CMD_STOP_FAST_COOLDOWN, &ICorePressure::RequestFlags::fastCoolDownStop},
};

} // namespace

// Codes 6 and 13 need only the done reply; codes 40 to 42 share one handler, and so do 49 and 50.
const CoreOperatingHandlers::Entry CoreOperatingHandlers::mcEntries[] = {
    {D_COMU_CMD_LIFT_UP, &CoreOperatingHandlers::liftUp},
    {D_COMU_CMD_LIFT_DOWN, &CoreOperatingHandlers::liftDown},
    {D_COMU_CMD_LIFT_STOP, &CoreOperatingHandlers::liftStop},
    {D_COMU_CMD_LIFT_POSITION, &CoreOperatingHandlers::liftPosition},
    {D_COMU_CMD_START_PROGRAM, &CoreOperatingHandlers::replyDone},
    {D_COMU_CMD_STOP_PROGRAM, &CoreOperatingHandlers::stopProgram},
    {D_COMU_CMD_STANDBY, &CoreOperatingHandlers::standby},
    {D_COMU_CMD_LEAVE_STANDBY, &CoreOperatingHandlers::replyDone},
    {D_COMU_CMD_SHUTDOWN, &CoreOperatingHandlers::Sig_Shutdown},
    {D_COMU_CMD_SET_COMPRESSION_JOINT, &CoreOperatingHandlers::Sig_SetCompressionJoint},
    {D_COMU_CMD_PREHEAT, &CoreOperatingHandlers::preheat},
    {D_COMU_CMD_END_PREHEAT, &CoreOperatingHandlers::endPreheat},
    {D_COMU_CMD_IFBOX_MODE, &CoreOperatingHandlers::ifBoxMode},
    {D_COMU_CMD_START_FLOODING, &CoreOperatingHandlers::Sig_StartFlooding},
    {D_COMU_CMD_SET_WAIT_TIME, &CoreOperatingHandlers::waitTime},
    {D_COMU_CMD_START_VACUUM, &CoreOperatingHandlers::vacuumRequest},
    {D_COMU_CMD_START_FAST_COOLDOWN, &CoreOperatingHandlers::vacuumRequest},
    {D_COMU_CMD_STOP_FAST_COOLDOWN, &CoreOperatingHandlers::vacuumRequest},
    {D_COMU_CMD_TEST_SIGNAL, &CoreOperatingHandlers::testSignal},
    {D_COMU_CMD_CHANGE_STANDBY, &CoreOperatingHandlers::changeStandby},
    {D_COMU_CMD_LEAKAGE_TEST, &CoreOperatingHandlers::leakageTest},
    {D_COMU_CMD_LIFT_REFERENCE, &CoreOperatingHandlers::liftReference},
    {D_COMU_CMD_ESM_OFF, &CoreOperatingHandlers::esm},
    {D_COMU_CMD_ESM_ON, &CoreOperatingHandlers::esm},
    {D_COMU_CMD_LIFT_DISABLE_UPPER_SWITCH, &CoreOperatingHandlers::disableUpperSwitch},
};
// Element count of the table, computed from its size so adding an entry needs no other change.
const std::size_t CoreOperatingHandlers::mcEntryCount = sizeof mcEntries / sizeof mcEntries[0];

CoreOperatingHandlers::CoreOperatingHandlers(const CoreHandlerParts& parts)
    : mParts(parts)
{}

void CoreOperatingHandlers::replyDone(ICoreCommandContext& core, const ByteVector& frame)
{
    core.sendStandardReply(frame[kFrameCodeOffset], CORE_REPLY_DONE);
}

bool CoreOperatingHandlers::isLiftBlocked()
{
    return mParts.lift.getLiftState() == ICoreLift::LIFT_STATE_BLOCK;
}

std::uint8_t CoreOperatingHandlers::liftRequest(const std::function<int()>& request)
{
    // The blocked check runs first and short-circuits, so a blocked lift never receives the
    // request; a negative result from the request also yields 10.
    if (isLiftBlocked() || request() < 0)
        return CORE_REPLY_LIFT_BLOCKED;
    return CORE_REPLY_DONE;
}

void CoreOperatingHandlers::liftUp(ICoreCommandContext& core, const ByteVector& frame)
{
    core.sendStandardReply(frame[kFrameCodeOffset], liftRequest([this] { return mParts.lift.closeLift(); }));
}

void CoreOperatingHandlers::liftDown(ICoreCommandContext& core, const ByteVector& frame)
{
    core.sendStandardReply(frame[kFrameCodeOffset], liftRequest([this] { return mParts.lift.openLift(); }));
}

void CoreOperatingHandlers::liftStop(ICoreCommandContext& core, const ByteVector& frame)
{
    core.sendStandardReply(frame[kFrameCodeOffset], liftRequest([this] { return mParts.devices.stopLift(); }));
}

void CoreOperatingHandlers::liftPosition(ICoreCommandContext& core, const ByteVector& frame)
{
    const std::uint8_t position = frame[kRequestValueOffset];
    // Positions above 100 are refused with 132 before the lift is asked; for example 101 is out of
    // range while 100 is passed to moveLift.
    const std::uint8_t result = position > kMaxLiftPosition
                                    ? static_cast<std::uint8_t>(CORE_REPLY_OUT_OF_RANGE)
                                    : liftRequest([this, position] { return mParts.lift.moveLift(position); });
    core.sendStandardReply(frame[kFrameCodeOffset], result);
}

void CoreOperatingHandlers::stopProgram(ICoreCommandContext& core, const ByteVector& frame)
{
    // Drops the downloaded phases and the night-burn flag; the task data and fast cool-down flag
    // stay as downloaded.
    core.programDownload().phases.clear();
    core.programDownload().nightBurn = false;
    replyDone(core, frame);
}

void CoreOperatingHandlers::standby(ICoreCommandContext& core, const ByteVector& frame)
{
    const std::uint8_t mode = frame[kRequestValueOffset];
    // Only modes 0 and 1 are accepted; 2 or more answers 132 and leaves standby unchanged.
    if (mode > kMaxStandbyMode) {
        core.sendStandardReply(frame[kFrameCodeOffset], CORE_REPLY_OUT_OF_RANGE);
        return;
    }
    mParts.devices.setStandbyFastCoolDown(mode);
    replyDone(core, frame);
}

void CoreOperatingHandlers::Sig_Shutdown(ICoreCommandContext& core, const ByteVector& frame)
{
    ConsolePrintOut::printInfo("//Sig_Shutdown, State: %d\n", core.getCoreState());
    // The blocked state is sampled before and after the close move, so a lift blocked at either
    // moment makes the reply 10. The moveLift result itself is not used, and security is switched
    // off in every case.
    bool blocked = isLiftBlocked();
    mParts.lift.moveLift(kClosedPosition);
    blocked = isLiftBlocked() || blocked;
    core.switchSecurityOff();
    core.sendStandardReply(frame[kFrameCodeOffset], blocked ? CORE_REPLY_LIFT_BLOCKED : CORE_REPLY_DONE);
}

void CoreOperatingHandlers::Sig_SetCompressionJoint(ICoreCommandContext& core, const ByteVector& frame)
{
    const std::uint8_t joint = frame[kRequestValueOffset];
    if (mParts.compression) {
        // The press commands run only when the lift position is at most 50, with A and B one
        // second apart; A goes through the devices wrapper and B goes straight to the compression
        // part.
        if (mParts.lift.getLiftPosition() <= kPressLiftLimit) {
            mParts.devices.pressCommandA();
            platform::Clock::instance().sleepMs(kPressPauseMs);
            mParts.compression->pressCommandB();
        }
        const std::uint8_t current = mParts.compression->getJoint();
        ConsolePrintOut::printInfo("//Sig_SetCompressionJoint: switch from joint %d to %d\n", current, joint);
        // The joint is set only when it differs from the one read back, so repeating the current
        // joint changes nothing.
        if (current != joint)
            mParts.devices.setJoint(joint);
    }
    replyDone(core, frame);
}

void CoreOperatingHandlers::regulateStandby(int degrees)
{
    // Selects the standby regulator with ten times the degrees and with the degrees themselves,
    // then turns heating on; for example 850 passes 8500 and 850.
    mParts.controlLoop.selectRegulator(EN_CU_PHASE_TYPE_STANDBY, 10 * degrees, degrees);
    mParts.controlLoop.setHeating(true);
}

void CoreOperatingHandlers::preheat(ICoreCommandContext& core, const ByteVector& frame)
{
    // The temperature is the 32-bit big-endian word after the header. The lift is closed without
    // the blocked check that liftRequest makes, so only a negative closeLift result gives 10.
    regulateStandby(static_cast<int>(*CoreFrame::u32(frame, kRequestValueOffset)));
    const std::uint8_t result = mParts.lift.closeLift() < 0 ? CORE_REPLY_LIFT_BLOCKED : CORE_REPLY_DONE;
    core.sendStandardReply(frame[kFrameCodeOffset], result);
}

void CoreOperatingHandlers::endPreheat(ICoreCommandContext& core, const ByteVector& frame)
{
    mParts.controlLoop.setHeating(false);
    replyDone(core, frame);
}

void CoreOperatingHandlers::ifBoxMode(ICoreCommandContext& core, const ByteVector& frame)
{
    if (mParts.pressure) {
        // Only a value byte of 1 switches the mode on, and any other value switches it off; the
        // vacuum valve is set to 0 only when switching on succeeds.
        const bool on = frame[kRequestValueOffset] == 1;
        if (mParts.pressure->setIfBoxMode(on ? 1 : 0) && on)
            mParts.pressure->setVacValve(0);
    }
    replyDone(core, frame);
}

void CoreOperatingHandlers::setRequestFlag(std::uint8_t ICorePressure::RequestFlags::*flag)
{
    // Sets the flag to 2 through the pressure part; both callers check that the part exists first.
    mParts.pressure->setRequestFlag(flag, kRequestActive);
}

void CoreOperatingHandlers::Sig_StartFlooding(ICoreCommandContext& core, const ByteVector& frame)
{
    if (mParts.pressure) {
        ConsolePrintOut::printInfo("//Sig_StartFlooding: SetFloodingStart %d\n",
                                   mParts.pressure->getRequestFlags().floodingStart);
        setRequestFlag(&ICorePressure::RequestFlags::floodingStart);
    }
    replyDone(core, frame);
}

void CoreOperatingHandlers::vacuumRequest(ICoreCommandContext& core, const ByteVector& frame)
{
    // Each table entry matching the frame's code sets its flag; without a pressure part nothing is
    // set, but done is still replied.
    for (const VacuumRequest& request : kVacuumRequests)
        if (mParts.pressure && request.code == frame[kFrameCodeOffset])
            setRequestFlag(request.flag);
    replyDone(core, frame);
}

void CoreOperatingHandlers::waitTime(ICoreCommandContext& core, const ByteVector& frame)
{
    mParts.devices.setProgramWaitTime(*CoreFrame::u32(frame, kRequestValueOffset));
    replyDone(core, frame);
}

void CoreOperatingHandlers::testSignal(ICoreCommandContext& core, const ByteVector& frame)
{
    mParts.devices.testLedControl();
    replyDone(core, frame);
}

void CoreOperatingHandlers::changeStandby(ICoreCommandContext& core, const ByteVector& frame)
{
    // The choice is toggled before the record is read, so regulation uses the newly active
    // standby: the eco temperature when active_standby is set, otherwise the normal standby
    // temperature. Outside the standby state only the configuration changes.
    mParts.sysConfig.toggleActiveStandby();
    if (core.getCoreState() == ST_STANDBY) {
        const SysConfigRecord& record = *mParts.sysConfig.getRecord();
        regulateStandby(record.active_standby ? record.eco_standby_temperature : record.standby_temperature);
    }
    replyDone(core, frame);
}

// No reply: the calibration's end is reported by the status.
void CoreOperatingHandlers::leakageTest(ICoreCommandContext&, const ByteVector& frame)
{
    // A value of 0 disables the test and starts a vacuum calibration, stamping today's date into
    // the configuration before the devices are told.
    const bool enabled = frame[kRequestValueOffset] != 0;
    if (!enabled) {
        std::printf("Performing vacuum calibration ");
        std::fflush(stdout);
        mParts.sysConfig.setDateVacJustage(coreLocalDate().c_str());
    }
    mParts.devices.enableLeakageTest(enabled);
}

std::uint8_t CoreOperatingHandlers::referenceRunResult()
{
    // Checks run in order: an active reference run answers 8, a running vacuum calibration answers
    // 51, and a successful start answers 0.
    if (mParts.liftModule.isReferenceRunActive())
        return CORE_REPLY_LIFT_REFERENCE_ACTIVE;
    if (mParts.devices.isCalibrationRunning())
        return CORE_REPLY_LIFT_REFERENCE_VACUUM_CALIBRATION;
    if (mParts.liftModule.startReferenceRun(ICoreLiftModule::kReferenceRun) == 0)
        return CORE_REPLY_DONE;
    // When the start fails, the lift module's error code is the result, or 14 when it reports
    // none.
    const int error = mParts.liftModule.takeLiftErrorForCore();
    return static_cast<std::uint8_t>(error != 0 ? error : CORE_REPLY_LIFT_REFERENCE_REFUSED);
}

void CoreOperatingHandlers::liftReference(ICoreCommandContext& core, const ByteVector& frame)
{
    core.sendStandardReply(frame[kFrameCodeOffset], referenceRunResult());
}

void CoreOperatingHandlers::esm(ICoreCommandContext& core, const ByteVector& frame)
{
    // Only logs the switch; no device is changed and done is always replied.
    ConsolePrintOut::printInfo(frame[kFrameCodeOffset] == D_COMU_CMD_ESM_ON ? "ESM on by command\n"
                                                                            : "ESM off by command\n");
    replyDone(core, frame);
}

void CoreOperatingHandlers::disableUpperSwitch(ICoreCommandContext& core, const ByteVector& frame)
{
    std::printf("D_COMU_CMD_LIFT_DISABLE_UPPER_SWITCH !!! \n ");
    std::fflush(stdout);
    QFile marker(platform::SystemPaths::map(QString::fromLatin1(kUpperSwitchMarker)));
    // The marker holds one blank; a failed open, write or close only logs a warning, and the
    // reboot still runs.
    if (!OpenFreshFile(marker) || !CloseFreshFile(marker, marker.write(" ", 1) == 1))
        ConsolePrintOut::printWarning("//Can't write '%s'\n", kUpperSwitchMarker);
    // Runs the mapped reboot command, waiting up to 10 seconds for it, and only then sends the
    // done reply.
    platform::ProcessRunner::run(platform::SystemPaths::map(QString::fromLatin1(kReboot)), {}, kRebootWaitMs);
    replyDone(core, frame);
}

} // namespace OZR_BRX2
