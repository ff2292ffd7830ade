/*
 * Drives the vacuum pump through the program runner's phases. While a phase has time left,
 * handleVacuum switches the vacuum on and, for a phase that must start under vacuum, waits for the
 * level. When the phase ends, it switches the vacuum off unless the next timed phase needs it. A
 * directly driven pressure module is switched with plain calls. In interface-box mode each start
 * or stop is posted as a request flag and polled until the panel confirms it, and mVacuumRunning
 * records that the ordinary vacuum was already started there. superviseVacuum checks a running
 * phase against a third of its set level.
 */
#include "core_comp/CProgram.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/ICoreCompression.h"
#include "core_comp/ICoreLift.h"

namespace OZR_BRX2 {

namespace {

constexpr int kErrorVacuumNotReached = 4;
constexpr int kErrorVacuumModuleFailed = 148;
constexpr unsigned kFatalVacuumNotReached = 3144;

// Request-flag states: the board posts 1 and clears with 0, and a 2 read back counts as
// confirmation.
constexpr std::uint8_t kNoRequest = 0;
constexpr std::uint8_t kRequested = 1;
constexpr std::uint8_t kConfirmed = 2;
// Polls are one waitForCycle apart, so a request gets at most ten cycles.
constexpr unsigned kIfBoxPolls = 10;

// Each wait pass below is one cycle, so this is a count of cycles named as seconds.
constexpr unsigned kVacuumReachSeconds = 45;
// The vacuum is supervised from this second of a phase on, counted from
// when the runner began the phase: a phase resumed after a power failure
// starts from ambient pressure and gives the pump the same time.
constexpr std::uint32_t kVacuumSupervisionSecond = 25;
// A pressure reading at or below this percentage counts as exhausted.
constexpr int kVacuumExhaustedPercent = 2;
constexpr unsigned kExhaustTrailingCycles = 3;

} // namespace

bool CProgram::ifBoxMode() const
{
    // Without a pressure module this is false, which selects the direct path.
    return mpPressure && mpPressure->getIfBoxMode();
}

void CProgram::handleVacuum()
{
    // mPhaseVacuum is a percentage compared directly with getPressure readings; zero means the
    // phase asks for no vacuum.
    if (!mpPressure || mPhaseVacuum == 0)
        return;
    const CProgramPhase& phase = mPhases[m_currentPhaseNumber];
    if (phase.getDuration() == 0)
        return;
    // While the phase has time left the vacuum is switched on; once its remaining time is zero,
    // the phase-end branch below runs instead.
    if (mRemainingPhaseTime != 0) {
        ConsolePrintOut::printInfo("//Set vacuum to %d\n", static_cast<int>(mPhaseVacuum));
        // A vacuum that failed to start has raised its error already.
        if (!switchOnVacuum(mPhaseVacuum, false) || isInterrupted())
            return;
        mLift.closeLift();
        // Only CONDITION_AT_BEGIN holds the phase until the level is reached; any other condition
        // returns right after switching on.
        if (phase.getVacuumCondition() != CProgramPhase::CONDITION_AT_BEGIN)
            return;
        // A reading at or above the set percentage returns at once. Example: with set 80 and
        // readings 60, 75, 82, the third pass returns. If 45 passes go by below 80, the fatal
        // message and error follow.
        for (unsigned second = 0; second < kVacuumReachSeconds && !isInterrupted(); ++second) {
            const int current = mpPressure->getPressure();
            if (current >= mPhaseVacuum)
                return;
            ConsolePrintOut::printInfo("//Wait until vacuum reached (current %d %%)\n", current);
            waitForCycle();
        }
        // An interruption ends the wait without raising the error.
        if (isInterrupted())
            return;
        ConsolePrintOut::printWarning("FATAL ERROR # %u @ %s\n", kFatalVacuumNotReached, "core_comp/CProgram");
        ConsolePrintOut::printWarning("FAULT: Vacuum (%d%% > %d%%) could not be reached within %d secs!\n",
                                      static_cast<int>(mPhaseVacuum), mpPressure->getPressure(),
                                      static_cast<int>(kVacuumReachSeconds));
        raiseError(kErrorVacuumNotReached);
        return;
    }
    // At phase end the vacuum stays on when the next timed phase needs it.
    if (!switchOffAtPhaseEnd())
        return;
    if (mpCompression) {
        mpCompression->setJoint(1);
        mpCompression->pressCommandB();
    }
    ConsolePrintOut::printInfo("//CProgram:handleVacuum: Turn off vacuum\n");
    switchOffVacuum(false);
    if (phase.getVacuumCondition() == CProgramPhase::CONDITION_AT_END)
        waitUntilVacuumExhausted();
}

// The vacuum stays on when the next phase with a duration has vacuum; after
// the last timed phase it is switched off while any vacuum is left.
bool CProgram::switchOffAtPhaseEnd() const
{
    // Only the first following phase with a non-zero duration decides. Example: current phase 3,
    // phase 4 of duration 0 and phase 5 with vacuum 70 gives false, so the vacuum is kept.
    for (std::size_t index = m_currentPhaseNumber + 1u; index < mPhases.size(); ++index)
        if (mPhases[index].getDuration() != 0)
            return mPhases[index].getVacuum() == 0;
    return mpPressure->getPressure() != 0;
}

void CProgram::superviseVacuum(const CProgramPhase& phase, std::uint32_t secondsRun)
{
    if (!mpPressure || phase.getVacuum() == 0 || secondsRun < kVacuumSupervisionSecond)
        return;
    // Compares in tenths so the third keeps a decimal. With vacuum 80, 800 / 3 = 266, so a reading
    // of 26 (260) raises the error and 27 (270) passes.
    if (mpPressure->getPressure() * 10 >= phase.getVacuum() * 10 / 3)
        return;
    ConsolePrintOut::printWarning("ERROR_USR_VACUUM_NOT_REACHED\n");
    raiseError(kErrorVacuumNotReached);
}

void CProgram::waitUntilVacuumExhausted()
{
    switchOffVacuum(false);
    // This loop has no time limit: it ends only when the reading drops to 2 % or on interruption.
    while (!isInterrupted() && mpPressure->getPressure() > kVacuumExhaustedPercent) {
        ConsolePrintOut::printInfo("//CProgramm:handleVacuum: Wait until vacuum exhausted (current %d %%)\n",
                                   mpPressure->getPressure());
        waitForCycle();
    }
    for (unsigned cycle = 0; cycle < kExhaustTrailingCycles && !isInterrupted(); ++cycle)
        waitForCycle();
    if (ifBoxMode())
        mpPressure->setOutValve(1);
}

bool CProgram::switchOnVacuum(int percent, bool fastCoolDown)
{
    ConsolePrintOut::printInfo("//switchOnVacuum ! \n ");
    // Already at the requested percentage: nothing is sent and the call counts as success.
    if (mpPressure->getPressure() == percent)
        return true;
    if (!ifBoxMode()) {
        // setVacuum returning 0 means success; any other value raises the module error.
        if (mpPressure->setVacuum(percent) == 0)
            return true;
        raiseError(kErrorVacuumModuleFailed);
        return false;
    }
    // A repeated ordinary start returns without a new box request. Fast cool-down always asks
    // again and never sets mVacuumRunning.
    if (!fastCoolDown && mVacuumRunning) {
        ConsolePrintOut::printInfo("//Vakuum is already running !! ");
        return true;
    }
    const RequestFlag flag =
        fastCoolDown ? &ICorePressure::RequestFlags::fastCoolDownStart : &ICorePressure::RequestFlags::vacuumStart;
    if (!awaitIfBoxConfirmation(flag, "// handleVacuum Wait for qLum!! \n")) {
        ConsolePrintOut::printWarning("ERROR_USR_VACUUM_NOT_REACHED @ CProgram::switchOnVacuum()\n");
        raiseError(kErrorVacuumNotReached);
        return false;
    }
    ConsolePrintOut::printInfo(fastCoolDown ? "//Start Fast Cool Down received !! \n"
                                            : "//Start Vacuum received !! \n");
    if (!fastCoolDown)
        mVacuumRunning = 1;
    // Out valve 1 follows a confirmed start; switchOffVacuum sets it back to 0 after a confirmed
    // stop or flooding.
    mpPressure->setOutValve(1);
    return true;
}

void CProgram::switchOffVacuum(bool fastCoolDown)
{
    const bool ifBox = ifBoxMode();
    ConsolePrintOut::printInfo("//switchOffVacuum with If Box? %d \n", static_cast<int>(ifBox));
    if (!ifBox) {
        mpPressure->vacuumOff();
        return;
    }
    // Cleared before the request, so even after a failed stop the next switchOnVacuum asks the box
    // again.
    mVacuumRunning = 0;
    ConsolePrintOut::printInfo(fastCoolDown ? "//handle CoolDown Stop with If Box \n"
                                            : "//handle Flooding with If Box \n");
    // Leaving the ordinary vacuum requests flooding; leaving fast cool-down requests its stop.
    const RequestFlag flag =
        fastCoolDown ? &ICorePressure::RequestFlags::fastCoolDownStop : &ICorePressure::RequestFlags::floodingStart;
    if (!awaitIfBoxConfirmation(flag, "// switchOffVacuum Wait for qLum!! \n")) {
        ConsolePrintOut::printWarning("ERROR_USR_VACUUM_NOT_REACHED @ CProgram::switchOffVacuum()\n");
        raiseError(kErrorVacuumNotReached);
        return;
    }
    ConsolePrintOut::printInfo(fastCoolDown ? "//Stop Fast CoolDown received !! \n"
                                            : "//Start Flooding received !! \n");
    mpPressure->setOutValve(0);
}

bool CProgram::awaitIfBoxConfirmation(RequestFlag flag, const char* waitLine)
{
    mpPressure->setRequestFlag(flag, kRequested);
    bool confirmed = false;
    // An interruption ends the polling early and counts as no confirmation.
    for (unsigned poll = 0; poll < kIfBoxPolls && !confirmed && !isInterrupted(); ++poll) {
        ConsolePrintOut::printInfo("%s", waitLine);
        waitForCycle();
        // .*flag reads the RequestFlags field that the member pointer names, so one loop serves
        // every request kind.
        confirmed = mpPressure->getRequestFlags().*flag == kConfirmed;
    }
    // Cleared in both cases, so that the panel does not act on a stale request.
    mpPressure->setRequestFlag(flag, kNoRequest);
    return confirmed;
}

} // namespace OZR_BRX2
