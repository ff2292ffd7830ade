/*
 * Runs a firing program phase by phase over the shared phase list and its clocks.
 * processBurnProgram calls startBurnProgram only on a first start, prepareProgram only for a
 * program that was not resumed, and adjustForOutage only for a resumed one; then it corrects the
 * resume position and hands control to runPhases. For each phase, enterPhase sets the phase clock,
 * regulator and vacuum clock, beginPhase waits for the temperature and moves the lift in the
 * phase's execution order, runSeconds calls runOneSecond once per cycle and paces it, and endPhase
 * records the phase. Program, phase and vacuum clocks count one step per counted second, and
 * m_currentPhaseNumber is the position that every step reads.
 */
#include "core_comp/CProgram.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/CuPhaseType.h"
#include "core_comp/CBrx2Exception.h"
#include "core_comp/DisplayedSetTemperature.h"
#include "core_comp/HeatOffProtection.h"
#include "core_comp/ICoreCompression.h"
#include "core_comp/ICoreLift.h"
#include "core_comp/SetPointCalculator.h"
#include "core_comp/SetPointLookAhead.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/SysConfig.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdlib>

namespace OZR_BRX2 {

namespace {

// Error codes handed to failProgram and raiseError: a failed lift move, a program that cannot
// start, and a resume that fails.
constexpr int kErrorLiftFailed = 10;
constexpr int kErrorProgramInvalid = USR_ERROR_PROGRAM_START_FAILED;
constexpr int kErrorRecoverFailed = USR_ERROR_RECOVER_FAILED;

// A resumed ordinary oven past its last phase restarts in the COOLDOWN
// position of a full program.
constexpr std::uint16_t kLastOvenPhasePosition = 14;
constexpr std::uint16_t kOvenCooldownPosition = 9;
// A sintering furnace resumed at this position or later restarts in its last cooling phase.
constexpr std::uint16_t kLastSinteringPhasePosition = 16;
// Factory ident type of the modular sintering furnace; only this type checks for a closed-lift
// preheat in startBurnProgram.
constexpr int kModularSinteringOvenType = 5;
// Lift positions are percent; this is the closed lift that closeLiftForPreheat and
// moveLiftForPhase compare against.
constexpr int kLiftClosed = 100;
// Vacuum percent switched on when a fast cooldown enters a phase hotter than its start
// temperature.
constexpr int kFastCoolDownVacuumPercent = 100;
// A lift above this percent counts as closed: moveLiftForPhase skips a move to 100, and
// vacuum2VacuumTransition needs both phases above it.
constexpr int kLiftClosedAbove = 99;
// Lowering a lift that stands above this percent first waits until the vacuum is exhausted.
constexpr int kLiftReleaseVacuumAbove = 98;
// Percent the lift may stay short of its target while moveLiftForPhase waits; a target of 100 ends
// the wait at 98 or more.
constexpr int kLiftCloseTolerance = 2;
// Only phases at positions below this wait for the panel's wait time in waitForTemperature.
constexpr std::size_t kIfBoxWaitPhases = 6;
// Cycles that waitForTemperature polls for a wait time before taking 0.
constexpr unsigned kWaitTimePolls = 10;
// Cycles that awaitRecoveryWaitTime polls before the resume fails.
constexpr unsigned kRecoveryWaitTimePolls = 30;
// Pacing: milliseconds per counted second, and the short sleep taken instead of a cycle wait when
// the count lags real time.
constexpr std::uint64_t kMsPerSecond = 1000;
constexpr std::uint64_t kDriftSleepMs = 1;

// Seconds the plunger may stand in a COMPRESSION phase.
constexpr int kPlungerTimeoutSeconds = 10;
// Below this way the press status counts the pellets: below the status
// limit two pellets lie under the plunger, else one.
constexpr int kPelletWayLimit = 10;
constexpr int kTwoPelletsStatusBelow = 251;
// The press starts once the vacuum of the heating phase has reached this.
constexpr int kPressStartVacuumPercent = 91;

// True for the heating types of the program's kind: three plain and three turbo heatings on a
// sintering furnace, the prevac, vac and plain heating on an oven. prepareProgram uses it to find
// the first heating phase.
bool isHeatingPhase(std::int32_t type, bool sintering)
{
    if (sintering)
        return type == CProgramPhase::PHASE_PLOR_HEATING1 || type == CProgramPhase::PHASE_PLOR_HEATING2 ||
               type == CProgramPhase::PHASE_PLOR_HEATING3 || type == CProgramPhase::PHASE_PLOR_HEATING_TURBO1 ||
               type == CProgramPhase::PHASE_PLOR_HEATING_TURBO2 || type == CProgramPhase::PHASE_PLOR_HEATING_TURBO3;
    return type == CProgramPhase::PHASE_HEATING_PREVAC || type == CProgramPhase::PHASE_HEATING_VAC ||
           type == CProgramPhase::PHASE_HEATING;
}

// The three sintering cooldown hold phases.
bool isCooldownHold(std::int32_t type)
{
    return type == CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD1 || type == CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD2 ||
           type == CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD3;
}

// Any sintering cooling phase, gradient or hold; the range test holds because the codes 109 to 114
// are consecutive.
bool isSinteringCooling(std::int32_t type)
{
    return type >= CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD1 && type <= CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD3;
}

// The three sintering cooldown gradient phases.
bool isCooldownGradient(std::int32_t type)
{
    return type == CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD1 || type == CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD2 ||
           type == CProgramPhase::PHASE_PLOR_COOLDOWN_GRAD3;
}

// Brand and plateau phases of the program's kind lose both temperature waits; an oven's also get
// hold flag 1, a sintering furnace's hold flag 0. Every other phase is left unchanged.
void prepareHoldPhase(CProgramPhase& phase, bool sintering)
{
    const std::int32_t type = phase.getPhaseType();
    const bool ovenHold = type == CProgramPhase::PHASE_BRAND || type == CProgramPhase::PHASE_BRAND_VAC ||
                          type == CProgramPhase::PHASE_PLATEAU || type == CProgramPhase::PHASE_PLATEAU_VAC;
    const bool sinteringHold = type == CProgramPhase::PHASE_PLOR_PLATEAU1 ||
                               type == CProgramPhase::PHASE_PLOR_PLATEAU2 || type == CProgramPhase::PHASE_PLOR_BRAND;
    if (sintering ? !sinteringHold : !ovenHold)
        return;
    phase.setStartTemperature(phase.getStartTemperature(), CProgramPhase::CONDITION_NONE);
    phase.setStopTemperature(phase.getStopTemperature(), CProgramPhase::CONDITION_NONE);
    phase.setHoldFlag(sintering ? 0 : 1);
}

} // namespace

void CProgram::processBurnProgram()
{
    // An empty download raised its error when it was configured, and an
    // empty restored program has nothing to resume. An empty
    // reconfiguration fails in the preparation below like any program
    // without a heating phase, and its error ends the core's RUN.
    if (mPhases.empty() && mReconfiguredPhase < 0) {
        ConsolePrintOut::printInfo("ERROR: Empty burn program\n");
        interrupt();
        return;
    }
    // startBurnProgram moves the lift down, loads the program clocks and finds the first phase
    // with a duration; it runs only on a first start.
    if (isStartedFirstTime() && !startBurnProgram())
        return;
    // A resumed program with an interface box file first needs the panel's wait time of 0.
    if (mbRestarted && mFiles.ifboxFileExists() && !awaitRecoveryWaitTime())
        return;
    // A fresh program gets its wait conditions written into its phases; a resumed one keeps its
    // phases as restored.
    if (!mbRestarted && !prepareProgram())
        return;
    ConsolePrintOut::printInfo("//Process burn program ...\n");
    // No phase has run yet, so vacuum2VacuumTransition finds no predecessor for the first phase
    // entered.
    m_LastExecutedPhaseNumber = -1;
    if (mbRestarted) {
        // The outage may move the resume position or end the program, so it is counted before the
        // position checks below.
        adjustForOutage();
        ConsolePrintOut::printInfo("//CProgram::processBurnProgram    phase=%d\n",
                                   static_cast<int>(m_currentPhaseNumber));
    }
    if (mbRestarted)
        ConsolePrintOut::printInfo("//Restart at phase %d with remaining time %d and elapsed time %d\n",
                                   static_cast<int>(m_currentPhaseNumber), static_cast<int>(mRemainingPhaseTime),
                                   static_cast<int>(mElapsedPhaseTime));
    // An oven resumed at position 14 or later goes on at 9 with phase time 0.
    if (!mbSintering && m_currentPhaseNumber >= kLastOvenPhasePosition)
        restartAt(kOvenCooldownPosition);
    if (mbSintering && m_currentPhaseNumber >= kLastSinteringPhasePosition)
        restartInLastCooling();
    // Heat-off marks are searched with 0 seconds when heat-off protection is disabled.
    mSetPoint.heatOffMarks = HeatOffProtection::search(mPhases, mbHeatOffEnabled ? mHeatOffSeconds : 0).marks;
    // A program with any COMPRESSION phase is a press program: its press starts during HEATING_VAC
    // and its wait time is awaited once the lift has closed.
    mbPressProgram = std::any_of(mPhases.begin(), mPhases.end(), [](const CProgramPhase& phase) {
        return phase.getPhaseType() == CProgramPhase::PHASE_COMPRESSION;
    });
    // The set-point look-ahead starts at the resume position, after any move made above.
    SetPointLookAhead::startProgram(mSetPoint, mPhases, m_currentPhaseNumber, mSetPointSource);
    runPhases();
}

// A resumed program with the interface box goes on only once the panel has
// confirmed with a wait time of 0.
bool CProgram::awaitRecoveryWaitTime()
{
    // -1 means no wait time has arrived; polling stops once mWaitTime is 0 or more, after the poll
    // count, or on interrupt. Only exactly 0 lets the program go on; a positive time or no answer
    // fails the resume.
    mWaitTime = -1;
    for (unsigned poll = 0; poll < kRecoveryWaitTimePolls && mWaitTime < 0 && !isInterrupted(); ++poll) {
        ConsolePrintOut::printInfo("//RECOVER: Wait for qLum... \n");
        waitForCycle();
    }
    if (mWaitTime == 0)
        return true;
    failProgram(kErrorRecoverFailed);
    ConsolePrintOut::printWarning("USR_ERROR_RECOVER_FAILED @ CProgram::processBurnProgram()\n");
    return false;
}

// A resumed program goes on at position with phase time 0.
void CProgram::restartAt(std::size_t position)
{
    // The position is narrowed to the 16-bit phase number.
    m_currentPhaseNumber = static_cast<std::uint16_t>(position);
    mRemainingPhaseTime = 0;
    mElapsedPhaseTime = 0;
}

// A sintering furnace resumed past the positions of its phases restarts in
// the last cooling phase of its list; without one the program is over.
void CProgram::restartInLastCooling()
{
    // Searching from the end makes the last cooling phase win; the index-- > 0 test also handles
    // an empty list.
    for (std::size_t index = mPhases.size(); index-- > 0;)
        if (isSinteringCooling(mPhases[index].getPhaseType())) {
            restartAt(index);
            return;
        }
    endProgramClocks();
}

// The program counts as over: nothing remains and the loop runs no phase.
void CProgram::endProgramClocks()
{
    // Elapsed becomes the total and the position one past the last phase, so the loop in runPhases
    // runs no phase.
    mRemainingProgramTime = 0;
    mElapsedProgramTime = mTotalTime.load();
    m_currentPhaseNumber = static_cast<std::uint16_t>(mPhases.size());
}

// Counts the outage into the program clock of a resumed program.
void CProgram::adjustForOutage()
{
    // A negative outage counts as 0; nothing is adjusted without an outage or when no program
    // second had been counted.
    const std::uint32_t outage = static_cast<std::uint32_t>(std::max(mOutageSeconds, 0));
    if (outage == 0 || mElapsedProgramTime == 0)
        return;
    // A position past the list means the program was already over.
    if (m_currentPhaseNumber >= mPhases.size()) {
        endProgramClocks();
        return;
    }
    const CProgramPhase& phase = mPhases[m_currentPhaseNumber];
    const std::int32_t type = phase.getPhaseType();
    const bool notStarted = mElapsedPhaseTime == 0;
    // Measured temperatures are in tenths of a degree, phase temperatures in degrees, hence the
    // factor 10.
    const bool belowStop = measuredTemperature() < phase.getStopTemperature() * 10;
    const bool coolingHold = mbSintering && isCooldownHold(type);
    // The outage covers the rest of the program: a sintering furnace stays in place unless it
    // stands in a passed zero-length cooling hold, and an oven either runs its final COOLDOWN
    // again or is over when that last phase is no COOLDOWN, or is one that is not executed and has
    // 0 seconds.
    if (outage >= mRemainingProgramTime) {
        if (mbSintering) {
            if (coolingHold && phase.getDuration() == 0 && belowStop)
                leaveCoolingHold(type);
            return;
        }
        const CProgramPhase& last = mPhases.back();
        if (last.getPhaseType() != CProgramPhase::PHASE_COOLDOWN ||
            (last.getExecute() == 0 && last.getDuration() == 0)) {
            endProgramClocks();
            return;
        }
        // The COOLDOWN gets its full duration again: a total of 3600 and a cooldown of 600 give
        // elapsed 3000 and remaining 600.
        restartAt(mPhases.size() - 1);
        mRemainingProgramTime = last.getDuration();
        mRemainingPhaseTime = last.getDuration();
        mElapsedProgramTime = mTotalTime - std::min<std::uint32_t>(mTotalTime, last.getDuration());
        return;
    }
    // Otherwise the whole outage counts, except in a phase not yet started that waits for a
    // temperature anyway: an oven's COOLDOWN, and a cooling hold still above its stop temperature
    // or of 0 seconds.
    std::uint32_t counted = outage;
    if (!mbSintering && type == CProgramPhase::PHASE_COOLDOWN && notStarted)
        counted = 0;
    if (coolingHold && notStarted) {
        if (phase.getDuration() != 0 && !belowStop)
            counted = 0;
        if (phase.getDuration() == 0) {
            counted = 0;
            // A zero-length hold already below its stop temperature is left; when leaving it ends
            // the program, the clocks must not be changed again.
            if (belowStop && leaveCoolingHold(type))
                return;
        }
    }
    // The outage is shorter than the remaining time here, so this cannot wrap: 1000 remaining and
    // 300 counted give 700 remaining and 300 more elapsed.
    mRemainingProgramTime -= counted;
    mElapsedProgramTime += counted;
}

// A cooling hold of 0 seconds whose stop temperature is already passed:
// the program goes on with the next phase, or is over after the last hold,
// whose phase is then not entered again. True when the program is over.
bool CProgram::leaveCoolingHold(std::int32_t type)
{
    // The third hold is the last one, so the program ends instead of moving on.
    if (type == CProgramPhase::PHASE_PLOR_COOLDOWN_HOLD3) {
        endProgramClocks();
        return true;
    }
    // restartAt left the phase time 0, so the next phase gets its own duration; at the end of the
    // list it stays 0 and runPhases runs nothing.
    const std::size_t next = m_currentPhaseNumber + 1u;
    restartAt(next);
    if (next < mPhases.size())
        mRemainingPhaseTime = mPhases[next].getDuration();
    return false;
}

bool CProgram::startBurnProgram()
{
    ConsolePrintOut::printInfo("//Start burn program ...\n");
    ConsolePrintOut::printInfo("//Move lift to lowest position\n");
    // The lift goes to 0 % before anything else; a failed move fails the program with the lift
    // error.
    if (mLift.moveLift(0) != 0) {
        failProgram(kErrorLiftFailed);
        return false;
    }
    // The program clocks start from the sum of all durations.
    const std::uint32_t total = sumOfDurations();
    mTotalTime = total;
    mRemainingProgramTime = total;
    mElapsedProgramTime = 0;
    // The first phase with a duration is found here: durations 0, 0, 120 give phase 2. A program
    // made only of zero-length phases is refused.
    std::size_t first = 0;
    while (first < mPhases.size() && mPhases[first].getDuration() == 0)
        ++first;
    if (first == mPhases.size()) {
        ConsolePrintOut::printInfo("//Can't process burn program with zero duration phases\n");
        failProgram(kErrorProgramInvalid);
        return false;
    }
    mFirstProgramPhase = static_cast<std::uint16_t>(first);
    // Only the modular sintering furnace type checks for a preheat.
    if (mSysConfig.getOvenConfiguration()->mFactory.mIdentType.value == kModularSinteringOvenType &&
        !closeLiftForPreheat())
        return false;
    ConsolePrintOut::printInfo("//... done (%d seconds; first phase is %d)\n", static_cast<int>(total),
                               static_cast<int>(first));
    return true;
}

// The modular sintering furnace preheats with the lift closed when its
// program starts with two executed phases of one second at 100 %: the lift
// closes before the first phase.
bool CProgram::closeLiftForPreheat()
{
    // A preheat phase lasts 1 second with the lift at 100 and is executed; both of the first two
    // phases must match.
    const auto isPreheat = [](const CProgramPhase& phase) {
        return phase.getDuration() == 1 && phase.getLiftPosition() == kLiftClosed && phase.getExecute() != 0;
    };
    const bool preheat = mPhases.size() >= 2 && isPreheat(mPhases[0]) && isPreheat(mPhases[1]);
    ConsolePrintOut::printInfo("plorinaxPreheatEnable %d \n", preheat ? 1 : 0);
    if (!preheat)
        return true;
    ConsolePrintOut::printInfo("closing Lift \n");
    if (mLift.moveLift(kLiftClosed) == 0)
        return true;
    failProgram(kErrorLiftFailed);
    return false;
}

// The first program phase waits for its start temperature; on a sintering
// furnace only when the muffle is hot or the program heats to a low
// temperature first, the lift moving first otherwise.
void CProgram::prepareFirstPhase(CProgramPhase& first)
{
    if (mbSintering) {
        const bool hotOrLow =
            measuredTemperature() > 2000 ||
            (first.getPhaseType() == CProgramPhase::PHASE_PLOR_HEATING1 && first.getStopTemperature() < 451);
        // A hot muffle or a low first heating waits for the start temperature before the lift
        // moves; otherwise the lift moves first and no start temperature is awaited.
        first.setStartTemperature(first.getStartTemperature(),
                                  hotOrLow ? CProgramPhase::CONDITION_AT_BEGIN : CProgramPhase::CONDITION_NONE);
        first.setExecutionOrder(hotOrLow ? CProgramPhase::EXECUTION_TEMPERATURE_FIRST
                                         : CProgramPhase::EXECUTION_LIFT_FIRST);
    } else {
        // An oven always waits for the first phase's start temperature.
        first.setStartTemperature(first.getStartTemperature(), CProgramPhase::CONDITION_AT_BEGIN);
        ConsolePrintOut::printInfo("//Wait for %d \xC2\xB0"
                                   "C at begin of program.\n",
                                   first.getStartTemperature());
    }
}

bool CProgram::prepareProgram()
{
    // A first phase out of range falls back to position 0.
    if (mFirstProgramPhase >= mPhases.size())
        mFirstProgramPhase = 0;
    // The guard keeps an empty list from being indexed; such a list then fails for lack of a
    // heating phase.
    if (!mPhases.empty())
        prepareFirstPhase(mPhases[mFirstProgramPhase]);
    // On an oven only the first predry vacuum phase with a duration gets a lift condition at its
    // begin.
    if (!mbSintering)
        for (CProgramPhase& phase : mPhases)
            if (phase.getPhaseType() == CProgramPhase::PHASE_PREDRY_VAC && phase.getDuration() != 0) {
                ConsolePrintOut::printInfo(
                    "//Predry vacuum phase found. Set condition to wait before lift closes here.\n");
                phase.setLiftPosition(phase.getLiftPosition(), CProgramPhase::CONDITION_AT_BEGIN);
                break;
            }
    bool heatingFound = false;
    // Only the first heating phase with a duration gets a lift condition at begin; without one the
    // program is refused.
    for (CProgramPhase& phase : mPhases)
        if (isHeatingPhase(phase.getPhaseType(), mbSintering) && phase.getDuration() != 0) {
            phase.setLiftPosition(phase.getLiftPosition(), CProgramPhase::CONDITION_AT_BEGIN);
            heatingFound = true;
            break;
        }
    if (!heatingFound) {
        ConsolePrintOut::printInfo("//Error: A burn program without a heating phase was given\n");
        failProgram(kErrorProgramInvalid);
        return false;
    }
    // This runs after prepareFirstPhase, so a press program's first phase loses the
    // start-temperature wait it was given there.
    if (mpCompression)
        preparePressPhases();
    for (std::size_t index = 0; index < mPhases.size(); ++index) {
        CProgramPhase& phase = mPhases[index];
        const std::int32_t type = phase.getPhaseType();
        prepareHoldPhase(phase, mbSintering);
        // An oven's COOLDOWN waits for its start temperature after its lift move, and the phase
        // before it gets a vacuum condition at its end.
        if (!mbSintering && type == CProgramPhase::PHASE_COOLDOWN) {
            phase.setStartTemperature(phase.getStartTemperature(), CProgramPhase::CONDITION_AT_BEGIN);
            phase.setExecutionOrder(CProgramPhase::EXECUTION_LIFT_FIRST);
            if (index > 0)
                mPhases[index - 1].setVacuum(mPhases[index - 1].getVacuum(), CProgramPhase::CONDITION_AT_END);
        }
        // Sintering gradients move the lift first and do not wait for a start temperature.
        if (mbSintering && isCooldownGradient(type)) {
            phase.setStartTemperature(phase.getStartTemperature(), CProgramPhase::CONDITION_NONE);
            phase.setExecutionOrder(CProgramPhase::EXECUTION_LIFT_FIRST);
        }
        if (mbSintering && isCooldownHold(type)) {
            phase.setExecutionOrder(CProgramPhase::EXECUTION_LIFT_FIRST);
            // A cooling hold waits for its start temperature only when the phase two positions
            // before it is not executed; index >= 2 guards the look-back.
            const bool twoBeforeOff = index >= 2 && mPhases[index - 2].getExecute() == 0;
            phase.setStartTemperature(phase.getStartTemperature(),
                                      twoBeforeOff ? CProgramPhase::CONDITION_AT_BEGIN : CProgramPhase::CONDITION_NONE);
        }
    }
    // The phases are stored only once every condition is set.
    storeHeaderAndTaskData();
    return true;
}

// The vacuum is released at the end of every COMPRESSION2 phase, which
// runs without temperature waits; the program then starts at once.
void CProgram::preparePressPhases()
{
    // Every COMPRESSION2 phase gets a vacuum condition at its end, no temperature waits and hold
    // flag 1; mFirstProgramPhase is in range because prepareProgram checked it.
    for (std::size_t index = mPhases.size(); index-- > 0;) {
        CProgramPhase& phase = mPhases[index];
        if (phase.getPhaseType() != CProgramPhase::PHASE_COMPRESSION2)
            continue;
        ConsolePrintOut::printInfo(
            "//Compression phase found.  Set condition to wait until vacuum exhausted at phase end.\n");
        phase.setVacuum(phase.getVacuum(), CProgramPhase::CONDITION_AT_END);
        phase.setStartTemperature(phase.getStartTemperature(), CProgramPhase::CONDITION_NONE);
        phase.setStopTemperature(phase.getStopTemperature(), CProgramPhase::CONDITION_NONE);
        phase.setHoldFlag(1);
        CProgramPhase& first = mPhases[mFirstProgramPhase];
        first.setStartTemperature(first.getStartTemperature(), CProgramPhase::CONDITION_NONE);
    }
}

void CProgram::runPhases()
{
    // Stays true until the first phase is entered, so a resumed phase keeps its restored times and
    // the standby regulator is set only once.
    bool firstExecuted = true;
    const std::size_t count = mPhases.size();
    // The loop starts at the current position, which a resume or an outage may have moved, and
    // checks for an interrupt before each phase.
    for (std::size_t index = m_currentPhaseNumber; index < count; ++index) {
        if (isInterrupted()) {
            ConsolePrintOut::printInfo("//Burn program interrupted or aborted\n");
            return;
        }
        // A skipped phase runs no begin, seconds or end steps, so m_LastExecutedPhaseNumber keeps
        // the earlier phase.
        if (!enterPhase(index, firstExecuted))
            continue;
        const CProgramPhase& phase = mPhases[index];
        // Phases before the reconfigured one skip the begin steps; with mReconfiguredPhase below 0
        // every phase runs them.
        if (static_cast<std::int32_t>(index) >= mReconfiguredPhase)
            beginPhase(phase);
        // A fast cooldown switches its vacuum off once, in the first phase entered without vacuum.
        if (mbFastCoolDown && phase.getVacuum() == 0) {
            ConsolePrintOut::printInfo("//Turn off vacuum\n");
            switchOffVacuum(true);
            mbFastCoolDown = false;
        }
        runSeconds(phase);
        endPhase();
    }
    // Program time left after the last phase is only logged.
    if (mRemainingProgramTime != 0 && !isInterrupted())
        ConsolePrintOut::printInfo("//There are still %d program seconds remaining. Invalid program?!\n",
                                   static_cast<int>(mRemainingProgramTime));
}

// The entry steps of the phase at index; false when the phase is skipped.
bool CProgram::enterPhase(std::size_t index, bool& firstExecuted)
{
    const CProgramPhase& phase = mPhases[index];
    const int number = static_cast<int>(index);
    const int count = static_cast<int>(mPhases.size());
    // A phase being resumed or reconfigured keeps its restored phase times; any other phase starts
    // with its full duration.
    const bool resumedHere = (mbRestarted && firstExecuted) || number == mReconfiguredPhase;
    mCurrentPhaseType = phase.getPhaseType();
    m_currentPhaseNumber = static_cast<std::uint16_t>(index);
    if (!resumedHere) {
        mRemainingPhaseTime = phase.getDuration();
        mElapsedPhaseTime = 0;
    }
    // A zero-length phase that is not executed is skipped; an executed zero-length phase still
    // runs its begin steps.
    if (phase.getDuration() == 0 && phase.getExecute() == 0) {
        ConsolePrintOut::printInfo("//Ignore phase %d because of 0 second duration\n", number);
        ConsolePrintOut::printInfo("Ignoring phase #%d (%d of %d) due to 0 duration\n", number, number + 1, count);
        return false;
    }
    // A COOLDOWN that is not executed is skipped even when it has a duration.
    if (phase.getPhaseType() == CProgramPhase::PHASE_COOLDOWN && phase.getExecute() == 0) {
        ConsolePrintOut::printInfo("Ignoring disabled phase #%d (%d of %d)\n", number, number + 1, count);
        return false;
    }
    ConsolePrintOut::printInfo("Process phase #%d (%d of %d)...\n", number, number + 1, count);
    reportHeatOffPhase(index);
    SetPointLookAhead::enterPhase(mSetPoint, mPhases, number, mSetPointSource);
    storeProgress();
    // The fast-cooldown vacuum goes on only with pressure control and when the oven measures above
    // this phase's start temperature.
    if (mpPressure && mbFastCoolDown && measuredTemperature() > phase.getStartTemperature() * 10) {
        ConsolePrintOut::printInfo("//Turn on vacuum\n");
        switchOnVacuum(kFastCoolDownVacuumPercent, true);
    }
    const bool cooldownHold = mbSintering && isCooldownHold(phase.getPhaseType());
    const bool cooldown = !mbSintering && phase.getPhaseType() == CProgramPhase::PHASE_COOLDOWN;
    // A cooldown sets the regulator to standby at its start temperature and suppresses the heater
    // output.
    if (cooldownHold || cooldown) {
        setStandbyRegulator(phase.getStartTemperature(), phase.getDuration(),
                            cooldownHold ? "//Error while switch off Regulator!\n"
                                         : "//processBurnProgram: tmu->setRegulator didnt work...\n");
        if (cooldownHold)
            ConsolePrintOut::printInfo("//Switch off Regulator in Cooldown Hold!\n");
        mCycleControl.suppressOutput();
    }
    // Runs once, for the first phase entered; an oven uses that phase's start temperature and
    // duration.
    if (firstExecuted) {
        // The sintering furnace starts from a standby with all values 0.
        setStandbyRegulator(mbSintering ? 0 : phase.getStartTemperature(), mbSintering ? 0 : phase.getDuration(),
                            "//processBurnProgram: tmu->setRegulator didnt work....\n");
        firstExecuted = false;
    }
    loadVacuumClock(phase);
    // Plunger supervision starts over in every phase, with way 0 and the full timeout.
    mLastPlungerWay = 0;
    mPlungerTimeout = kPlungerTimeoutSeconds;
    return true;
}

// A phase whose last seconds run with the heater off announces itself.
void CProgram::reportHeatOffPhase(std::size_t index) const
{
    // Only phases whose heat-off mark has burnPhase set are reported; a position past the mark
    // list reports nothing.
    if (index >= mSetPoint.heatOffMarks.size() || mSetPoint.heatOffMarks[index].burnPhase == 0)
        return;
    const CProgramPhase& phase = mPhases[index];
    ConsolePrintOut::printInfo(
        "HEAT PROTECTION #5195: ENTERED LAST HEAT PHASE [%d] '%s' REMAINING %d LIFT %d VACUUM %d EXECUTE %s\n",
        static_cast<int>(index), CProgramPhase::getPhaseTypeName(phase.getPhaseType()),
        static_cast<int>(mSetPoint.heatOffMarks[index].seconds), static_cast<int>(phase.getLiftPosition()),
        static_cast<int>(phase.getVacuum()), phase.getExecute() != 0 ? "true" : "false");
}

void CProgram::setStandbyRegulator(int degrees, int seconds, const char* failure)
{
    // The regulator takes tenths for its first three values and degrees for the next two: 850
    // degrees gives 8500; a failure is only logged.
    const int tenths = degrees * 10;
    if (!mCycleControl.setRegulator(EN_CU_PHASE_TYPE_STANDBY, tenths, tenths, tenths, degrees, degrees, seconds))
        ConsolePrintOut::printInfo("%s", failure);
}

void CProgram::loadVacuumClock(const CProgramPhase& phase)
{
    // Without vacuum the vacuum clock is cleared; a predry vacuum phase times its whole duration.
    mPhaseVacuum = phase.getVacuum();
    if (phase.getVacuum() == 0) {
        mRemainingVacuumTime = 0;
        mElapsedVacuumTime = 0;
        return;
    }
    if (phase.getPhaseType() == CProgramPhase::PHASE_PREDRY_VAC) {
        mRemainingVacuumTime = phase.getDuration();
        mElapsedVacuumTime = 0;
        return;
    }
    // With two vacuum parts, the second part is loaded once from kSecondVacuumPartPosition on.
    // Otherwise a running vacuum clock carries over into the phase, and only an expired one is
    // reloaded: with the first part, or with the second when there is no first part.
    const bool twoParts = mVacuumTimeFirst != 0 && mVacuumTimeSecond != 0;
    const bool secondPart = twoParts && m_currentPhaseNumber >= kSecondVacuumPartPosition;
    if (secondPart && !mbSecondVacuumPartLoaded) {
        mbSecondVacuumPartLoaded = true;
        mRemainingVacuumTime = mVacuumTimeSecond;
        mElapsedVacuumTime = 0;
        return;
    }
    if (mRemainingVacuumTime != 0)
        return;
    mRemainingVacuumTime = secondPart || mVacuumTimeFirst == 0 ? mVacuumTimeSecond : mVacuumTimeFirst;
    mElapsedVacuumTime = 0;
}

void CProgram::runSeconds(const CProgramPhase& phase)
{
    // The real time since the phase started and the seconds counted since are what paceSecond
    // compares.
    const std::uint64_t phaseStartMs = platform::Clock::instance().nowMs();
    const std::uint32_t elapsedAtStart = mElapsedPhaseTime;
    // One pass per counted second; the phase ends when its time reaches 0, including after a cut
    // made by supervisePlunger.
    while (mRemainingPhaseTime != 0 && !isInterrupted()) {
        runOneSecond(phase, mElapsedPhaseTime - elapsedAtStart);
        paceSecond(phaseStartMs, elapsedAtStart);
    }
}

void CProgram::runOneSecond(const CProgramPhase& phase, std::uint32_t secondsRun)
{
    // Positions past the mark list use an empty mark.
    const SetPointState::HeatOffMark mark = m_currentPhaseNumber < mSetPoint.heatOffMarks.size()
                                                ? mSetPoint.heatOffMarks[m_currentPhaseNumber]
                                                : SetPointState::HeatOffMark{};
    const std::int32_t remaining = static_cast<std::int32_t>(mRemainingPhaseTime);
    // While the heat-off mark covers the remaining seconds, no set point is computed; the output
    // is suppressed at exactly mHeatOffSeconds remaining.
    if (HeatOffProtection::coversSecond(mark, remaining)) {
        ConsolePrintOut::printInfo("HEAT PROTECTION #5195: Remaining %d second%s\n", remaining,
                                   remaining == 1 ? "" : "s");
        if (remaining == mHeatOffSeconds) {
            ConsolePrintOut::printInfo("HEAT PROTECTION #5195: Switching off heater!\n");
            mCycleControl.suppressOutput();
        }
    } else {
        if (!SetPointCalculator::computeSecond(mSetPoint, mPhases, m_currentPhaseNumber, remaining, mSetPointSource,
                                               mCycleControl))
            ConsolePrintOut::printInfo("//runOneSecond: tmu->setRegulator didnt work...\n");
        mCycleControl.setRegulationEnabled(true);
        // Checked once, on the first regulated second of a resumed program: a set point more than
        // the allowed loss above the measured value raises the recover error. With 5 allowed and a
        // difference of 73 tenths, 7.3 is logged and the error is raised.
        if (mbRestarted && mbRecoveryCheckPending) {
            mbRecoveryCheckPending = false;
            const int difference = mSetPoint.finalSetPoint - measuredTemperature();
            if (difference > mAllowedRecoveryLoss * 10) {
                ConsolePrintOut::printInfo("USR_ERROR_RECOVER_FAILED: ALLOWED=%u\xC2\xB0"
                                           "C DIFF=%d.%d\xC2\xB0"
                                           "C\n",
                                           static_cast<unsigned>(mAllowedRecoveryLoss), difference / 10,
                                           std::abs(difference % 10));
                raiseError(kErrorRecoverFailed);
            }
        }
    }
    superviseVacuum(phase, secondsRun);
    superviseSecondOfPress(phase);
    mRegulatorTemperature = DisplayedSetTemperature::compute(phase, static_cast<std::int32_t>(mElapsedPhaseTime),
                                                             mSetPoint.finalSetPoint, measuredTemperature());
    // The clocks advance after supervision; remaining program time stops at 0, and the phase time
    // is non-zero here because of the loop condition.
    ++mElapsedProgramTime;
    if (mRemainingProgramTime != 0)
        --mRemainingProgramTime;
    --mRemainingPhaseTime;
    ++mElapsedPhaseTime;
    // The vacuum clock counts only while it runs.
    if (mRemainingVacuumTime != 0) {
        --mRemainingVacuumTime;
        ++mElapsedVacuumTime;
    }
    storeProgress();
    writeProcessDataRow();
}

void CProgram::superviseSecondOfPress(const CProgramPhase& phase)
{
    if (!mpCompression)
        return;
    // Pellets are counted once, in the first second after the press started with the way below the
    // limit: a status below 251 means two, otherwise one.
    if (mbPressStarted && mPellets == 0 && mpCompression->getCompressionWay() < kPelletWayLimit)
        mPellets = mpCompression->getPressStatus() < kTwoPelletsStatusBelow ? 2 : 1;
    const std::int32_t type = phase.getPhaseType();
    // The press starts once, in a HEATING_VAC phase of a press program with pressure control, when
    // the pressure reading reaches 91.
    if (type == CProgramPhase::PHASE_HEATING_VAC && mbPressProgram && !mbPressStarted && mpPressure &&
        mpPressure->getPressure() >= kPressStartVacuumPercent) {
        mpCompression->pressCommandC();
        mbPressStarted = true;
    }
    if (type == CProgramPhase::PHASE_COMPRESSION)
        supervisePlunger();
}

// A plunger that stands for the timeout's seconds ends the phase with the
// next second; the skipped seconds count as program time.
void CProgram::supervisePlunger()
{
    const int way = mpCompression->getCompressionWay();
    // Each new maximum way resets the timeout; a plunger that stands or moves back counts it down.
    if (way > mLastPlungerWay) {
        mLastPlungerWay = way;
        mPlungerTimeout = kPlungerTimeoutSeconds;
        return;
    }
    ConsolePrintOut::printInfo("//plunger does not move: way=%d timeout=%d\n", way, mPlungerTimeout);
    // With 30 seconds remaining at timeout, 29 are cut and counted as elapsed, leaving 1 so the
    // phase ends with the next second; with 1 or fewer remaining nothing is cut.
    if (--mPlungerTimeout > 0 || mRemainingPhaseTime <= 1)
        return;
    const std::uint32_t cut = mRemainingPhaseTime - 1;
    mElapsedPhaseTime += cut;
    mElapsedProgramTime += cut;
    mRemainingProgramTime -= std::min<std::uint32_t>(cut, mRemainingProgramTime);
    mRemainingPhaseTime = 1;
}

void CProgram::paceSecond(std::uint64_t phaseStartMs, std::uint32_t elapsedAtStart)
{
    // 5 counted seconds after 4.9 s of real time give 4 real seconds, so the cycle wait is taken;
    // a count behind real time skips the wait with a 1 ms sleep so it can catch up.
    const std::uint64_t realSeconds = (platform::Clock::instance().nowMs() - phaseStartMs) / kMsPerSecond;
    const std::uint32_t counted = mElapsedPhaseTime - elapsedAtStart;
    if (counted >= realSeconds) {
        waitForCycle();
        return;
    }
    ConsolePrintOut::printInfo("//elapsedTime is drifting (real:%lu count:%u) skipping sleep\n",
                               static_cast<unsigned long>(realSeconds), counted);
    platform::Clock::instance().sleepMs(kDriftSleepMs);
}

void CProgram::waitForCycle()
{
    mCycleControl.waitForCycle(&mCycleFlag);
}

void CProgram::endPhase()
{
    ConsolePrintOut::printInfo("//Process end of phase ...\n");
    handleVacuum();
    ConsolePrintOut::printInfo("//m_LastExecutedPhaseNumber[%d] <- m_currentPhaseNumber[%d]\n ",
                               m_LastExecutedPhaseNumber, static_cast<int>(m_currentPhaseNumber));
    // vacuum2VacuumTransition of the next phase reads this.
    m_LastExecutedPhaseNumber = m_currentPhaseNumber;
}

void CProgram::beginPhase(const CProgramPhase& phase)
{
    ConsolePrintOut::printInfo("//Process begin of phase ...\n");
    // Press commands go out before the temperature and lift steps.
    if (mpCompression)
        beginPressPhase(phase);
    // The execution order decides whether the temperature wait or the lift move comes first; the
    // second step is skipped after an interrupt, and any other order throws CBrx2Exception.
    switch (phase.getExecutionOrder()) {
    case CProgramPhase::EXECUTION_TEMPERATURE_FIRST:
        waitForTemperature(phase);
        if (!isInterrupted())
            moveLiftForPhase(phase);
        break;
    case CProgramPhase::EXECUTION_LIFT_FIRST:
        moveLiftForPhase(phase);
        if (!isInterrupted())
            waitForTemperature(phase);
        break;
    default:
        throw CBrx2Exception("Execution order not implemented yet!");
    }
    // Between two vacuum phases with the lift closed, the vacuum is not handled again at begin.
    if (!vacuum2VacuumTransition(phase))
        handleVacuum();
}

void CProgram::beginPressPhase(const CProgramPhase& phase)
{
    const std::int32_t type = phase.getPhaseType();
    // Compression phases set their own joint and send command A; other phases use joint 1 and
    // command B.
    if (type == CProgramPhase::PHASE_COMPRESSION || type == CProgramPhase::PHASE_COMPRESSION2) {
        mpCompression->setJoint(phase.getJoint());
        mpCompression->pressCommandA();
    } else {
        mpCompression->setJoint(1);
        mpCompression->pressCommandB();
    }
    // A press program's HEATING_VAC closes the lift and cycles the press.
    if (type == CProgramPhase::PHASE_HEATING_VAC && mbPressProgram) {
        mLift.closeLift();
        mpCompression->cyclePress();
    }
}

bool CProgram::vacuum2VacuumTransition(const CProgramPhase& phase) const
{
    bool transition = false;
    // Position 0 never counts as predecessor because the test needs a number above 0; the
    // predecessor must also lie before the current phase.
    if (m_LastExecutedPhaseNumber > 0 && m_LastExecutedPhaseNumber < m_currentPhaseNumber) {
        const CProgramPhase& last = mPhases[static_cast<std::size_t>(m_LastExecutedPhaseNumber)];
        transition = last.getVacuum() != 0 && phase.getVacuum() != 0 && last.getLiftPosition() > kLiftClosedAbove &&
                     phase.getLiftPosition() > kLiftClosedAbove;
    }
    ConsolePrintOut::printInfo("//(#5582) Vacuum2VacuumTransition - %s\n", transition ? "YES" : "NO");
    return transition;
}

void CProgram::waitForTemperature(const CProgramPhase& phase)
{
    int target = 0;
    // The start temperature is awaited only before the phase has counted a second, the stop
    // temperature only when no phase time remains; otherwise nothing is awaited.
    if (phase.getStartCondition() == CProgramPhase::CONDITION_AT_BEGIN && mRemainingPhaseTime != 0 &&
        mElapsedPhaseTime == 0)
        target = phase.getStartTemperature() * 10;
    else if (mRemainingPhaseTime == 0 && phase.getStopCondition() == CProgramPhase::CONDITION_AT_END)
        target = phase.getStopTemperature() * 10;
    else
        return;
    // A COOLDOWN of 0 seconds resumed after a power failure only lets the
    // oven cool; it never heats it up to its stop temperature.
    const bool resumedCooldown = mbRestarted && !mbSintering && phase.getPhaseType() == CProgramPhase::PHASE_COOLDOWN &&
                                 phase.getDuration() == 0;
    // Below the target a hold regulator heats; at or above it the output is suppressed so the oven
    // cools toward it.
    const bool heating = !resumedCooldown && measuredTemperature() < target;
    if (heating) {
        mCycleControl.setRegulator(EN_CU_PHASE_TYPE_HOLD, target, target, target, target / 10, target / 10, -1);
        mCycleControl.setRegulationEnabled(true);
    } else {
        mCycleControl.suppressOutput();
    }
    int loggedDegrees = -1;
    while (!isInterrupted()) {
        const int measured = measuredTemperature();
        // The target counts as reached within the margin: with target 8500 and margin 20, heating
        // ends above 8480 and cooling below 8520.
        if (heating ? measured > target - mStandbyReachedMargin : measured < target + mStandbyReachedMargin)
            break;
        // On a resumed program the first pass checks the loss once and then stops waiting, whether
        // or not the error is raised.
        if (mbRestarted && mbRecoveryCheckPending) {
            mbRecoveryCheckPending = false;
            const int difference = target - measured;
            if (difference > mAllowedRecoveryLoss * 10) {
                ConsolePrintOut::printInfo("USR_ERROR_RECOVER_FAILED: ALLOWED=%u\xC2\xB0"
                                           "C DIFF=%d.%d\xC2\xB0"
                                           "C\n",
                                           static_cast<unsigned>(mAllowedRecoveryLoss), difference / 10,
                                           std::abs(difference % 10));
                raiseError(kErrorRecoverFailed);
            }
            break;
        }
        // Logged only when the whole degree changes.
        if (measured / 10 != loggedDegrees) {
            loggedDegrees = measured / 10;
            ConsolePrintOut::printInfo("Applying '%s' until %d.%d\xC2\xB0"
                                       "C reached (currently %d.%d\xC2\xB0"
                                       "C) within +/- %d.%d\xC2\xB0"
                                       "C\n",
                                       heating ? "heating" : "cooling", target / 10, target % 10, measured / 10,
                                       std::abs(measured % 10), mStandbyReachedMargin / 10, mStandbyReachedMargin % 10);
        }
        mRegulatorTemperature = measured;
        storeProgress();
        writeProcessDataRow();
        waitForCycle();
    }
    // A press program waits for the panel's wait time once its lift has
    // closed (moveLiftForPhase).
    if (m_currentPhaseNumber >= kIfBoxWaitPhases || !mpPressure || mbPressProgram || !mFiles.ifboxFileExists())
        return;
    // Set for the duration of the wait-time wait and cleared at its end.
    mStartTemperatureReached = 1;
    mWaitTime = -1;
    for (unsigned poll = 0; poll < kWaitTimePolls && mWaitTime < 0 && !isInterrupted(); ++poll) {
        ConsolePrintOut::printInfo("//Wait for qLum... \n");
        waitForCycle();
    }
    // No answer within the polls counts as no wait.
    if (mWaitTime < 0)
        mWaitTime = 0;
    ConsolePrintOut::printInfo("//Wait Time is set: %d \n", static_cast<int>(mWaitTime));
    // A cooling wait had suppressed the output, so the start temperature is held during the wait
    // time.
    if (!heating)
        mCycleControl.setRegulator(EN_CU_PHASE_TYPE_HOLD, phase.getStartTemperature() * 10,
                                   phase.getStartTemperature() * 10, phase.getStartTemperature() * 10,
                                   phase.getStartTemperature(), phase.getStartTemperature(), -1);
    while (mWaitTime > 0 && !isInterrupted()) {
        ConsolePrintOut::printInfo("//Waiting before Program starts...%d %d \n", static_cast<int>(mWaitTime),
                                   static_cast<int>(m_currentPhaseNumber));
        waitForCycle();
    }
    mStartTemperatureReached = 0;
}

void CProgram::moveLiftForPhase(const CProgramPhase& phase)
{
    const int target = phase.getLiftPosition();
    const int position = mLift.getLiftPosition();
    // No move when the lift is blocked, the phase is a skipped zero-length one, the lift already
    // stands there, or it should close and already stands above 99.
    if (mLift.getLiftState() == ICoreLift::LIFT_STATE_BLOCK || (phase.getDuration() == 0 && phase.getExecute() == 0) ||
        position == target || (target == kLiftClosed && position > kLiftClosedAbove))
        return;
    ConsolePrintOut::printInfo("//Move lift to position %d\n", target);
    // Lowering from above 98 with pressure control first waits until the vacuum is exhausted.
    if (target < position && position > kLiftReleaseVacuumAbove && mpPressure)
        waitUntilVacuumExhausted();
    // A failed move raises the lift error and skips every wait below.
    if (mLift.moveLift(target) != 0) {
        raiseError(kErrorLiftFailed);
        return;
    }
    // Only a lift condition at begin with phase time left waits for the lift to arrive within
    // tolerance; then a press program with an interface box waits for its wait time.
    if (phase.getLiftCondition() != CProgramPhase::CONDITION_AT_BEGIN || mRemainingPhaseTime == 0)
        return;
    while (!isInterrupted() && mLift.getLiftPosition() < target - kLiftCloseTolerance) {
        ConsolePrintOut::printInfo("//Wait until lift is closed (current %d %%)\n", mLift.getLiftPosition());
        waitForCycle();
    }
    if (mbPressProgram && mFiles.ifboxFileExists())
        waitPressWaitTime();
}

// The panel's wait time before a press program starts, counted down by the
// core.
void CProgram::waitPressWaitTime()
{
    ConsolePrintOut::printInfo("//PressProgram: Wait Time is set: %d \n", static_cast<int>(mWaitTime));
    while (mWaitTime > 0 && !isInterrupted()) {
        ConsolePrintOut::printInfo("//PressProgram: Waiting before Program starts... \n");
        waitForCycle();
    }
}

} // namespace OZR_BRX2
