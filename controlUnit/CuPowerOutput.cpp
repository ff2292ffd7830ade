/*
 * Drives the heater power module through device requests, one update per control step. Each update
 * reads every status value, refreshes the heater temperature, polls the fault flags and the net
 * error, and logs. It then either enables the output at the percent allowed by the security relay
 * check and the ramp limiter, or disables it with power 0. Faults are logged to the console and
 * stored by number in the shared error store. State that other threads read (heater temperature,
 * output state, frequency flag, limiter count) changes under the shared lock, while module
 * requests run outside it.
 */
#include "controlUnit/CuPowerOutput.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/RegUtility.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/SysConfig.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassPower.h"

// Counts the valid heater readings since the last invalid one, so that the first few valid
// readings after an invalid one are still shown as no reading.
int heaterTempWaitCounter = 0;

namespace {

const char* const mcszSourcePath = "controlUnit/BaseAutomaticControl";
const unsigned mcuLogEvery = 30;
// Readings at or above this count as no reading. It is also the Status default, so a failed
// temperature request reads as no reading.
const int mciNoReadingDegrees = 2000;
const int mciHeaterReadingsIgnored = 4;
// While heating, the third open-relay pass in a row stops the output, and the first two are
// tolerated.
const int mciSafeRelayPasses = 3;

const int mciErrorUnderrun = 24;
const int mciErrorRelayFault = 25;
const int mciErrorTriac = 28;
const int mciErrorThermalSwitch = 29;

// Binds a status request to its log name and to the Status field it fills, so that readStatus can
// make every request in one loop.
struct StatusRead
{
    unsigned long request;
    const char* name;
    int CuPowerOutput::Status::*value;
};

const StatusRead mcStatusReads[] = {
    {ENUM_NT_MOD_GET_PATTERN_POS, "ENUM_NT_MOD_GET_PATTERN_POS", &CuPowerOutput::Status::patternPosition},
    {ENUM_NT_MOD_GET_POWER, "ENUM_NT_MOD_GET_POWER", &CuPowerOutput::Status::applied},
    {ENUM_NT_MOD_GET_TEMPERATURE, "ENUM_NT_MOD_GET_TEMPERATURE", &CuPowerOutput::Status::heaterDegrees},
    {ENUM_NT_MOD_GET_ASSIGNED_POWER, "ENUM_NT_MOD_GET_ASSIGNED_POWER", &CuPowerOutput::Status::assigned},
    {ENUM_NT_MOD_GET_SAFE_RELAY_STATE, "ENUM_NT_MOD_GET_SAFE_RELAY_STATE", &CuPowerOutput::Status::safeRelay},
    {ENUM_NT_MOD_GET_VACUUM_PUMP_STATE, "ENUM_NT_MOD_GET_VACUUM_PUMP_STATE", &CuPowerOutput::Status::vacuumPump},
    {ENUM_NT_MOD_GET_FREQUENCY, "ENUM_NT_MOD_GET_FREQUENCY", &CuPowerOutput::Status::frequency},
    {ENUM_NT_MOD_GET_POWER_CONTROL, "ENUM_NT_MOD_GET_POWER_CONTROL", &CuPowerOutput::Status::outputControl},
};

struct NetError
{
    int value;
    const char* message;
    int error;
};

// Maps each net error value the module reports to its log text and its control-unit error number;
// values not in the table are ignored.
const NetError mcNetErrors[] = {
    {1, "CRITICAL: ERROR_NET_TDK1!\n", 20},
    {2, "CRITICAL: ERROR_NET_TDK2!\n", 21},
    {3, "CRITICAL: ERROR_NET_TDK3!\n", 22},
};
// The net error value that also marks a cleaning firing as due.
const int mciNetErrorCleaning = 3;

} // namespace

CuPowerOutput::CuPowerOutput(IThreadMutex& mutex, RegUtility& errors, OZR_BRX2::SysConfig* sysConfig)
    : mMutex(mutex)
    , mErrors(errors)
    , mpSysConfig(sysConfig)
{
    // Resets the shared counter, so a new instance again ignores its first valid readings.
    heaterTempWaitCounter = 0;
}

void CuPowerOutput::setModule(TransClassPower* module)
{
    ThreadMutexLocker locker(mMutex);
    mpModule = module;
}

bool CuPowerOutput::readStatus(Status& status)
{
    bool good = true;
    for (const StatusRead& read : mcStatusReads)
        good = readValue(read.request, read.name, status.*read.value) && good;
    ThreadMutexLocker locker(mMutex);
    // Any non-zero frequency report sets the 60 Hz flag, and nothing in this class clears it
    // again.
    if (status.frequency != 0)
        mIs60Hz = true;
    return good;
}

int CuPowerOutput::update(bool on, int percent, bool repeat, bool standby, int limiterTime)
{
    ++muSteps;
    Status status;
    // The result is not checked, so fields whose request failed keep their defaults, e.g. no
    // heater reading, relay 0 and pattern position 0.
    readStatus(status);
    updateHeaterTemperature(status.heaterDegrees);
    checkFaultFlags(on, status);
    logStep(on, percent, repeat, standby, status);
    int power = 0;
    if (on) {
        // When the relay check refuses, the output is disabled and set to 0 before the limiter
        // runs, so the ramp does not advance on this step.
        if (!checkSafeRelay(status)) {
            setOutputEnabled(false, status.outputControl);
            setOutputPower(0);
            return status.patternPosition;
        }
        power = limit(percent, repeat, limiterTime);
    } else {
        // Turning the output off resets the open-relay count, so the tolerance starts afresh on
        // the next heating step.
        miSafeRelayCount = 0;
    }
    setOutputEnabled(on, status.outputControl);
    setOutputPower(power);
    return status.patternPosition;
}

void CuPowerOutput::setOutputEnabled(bool on, int reportedControl)
{
    {
        ThreadMutexLocker locker(mMutex);
        // The request is skipped only when the state is known and already equal; the lock is
        // released before the module is called.
        if (mOutputStateKnown && mOutputEnabled == on)
            return;
    }
    ConsolePrintOut::printInfo("OUTPUT %sABLED\n", on ? "EN" : "DIS");
    // Reaching this point with a known state means the stored state differs from the request, yet
    // the module's own report already matches it. This is logged as fatal, but the request is
    // still sent.
    if ((reportedControl != 0) == on && isOutputStateKnown()) {
        ConsolePrintOut::printWarning("OUTPUT has already been assigned!\n");
        ConsolePrintOut::printFatal(1344u, mcszSourcePath);
    }
    // Without a module the request fails as EBADF. On any failure the stored state stays as it
    // was, so the next call tries again.
    const int answer = mpModule != nullptr ? mpModule->ioctlDevice(ENUM_NT_MOD_SET_OUTPUT_ENABLED, on ? 1 : 0) : EBADF;
    if (answer != 0) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
        return;
    }
    ThreadMutexLocker locker(mMutex);
    mOutputEnabled = on;
    mOutputStateKnown = true;
}

void CuPowerOutput::disableOutput()
{
    // A reported control of 1 never matches a disable, so this path never prints the mismatch
    // warning.
    setOutputEnabled(false, 1);
}

void CuPowerOutput::restartLimiter()
{
    ThreadMutexLocker locker(mMutex);
    miLimiterSteps = 0;
}

std::int32_t CuPowerOutput::getHeaterTemperature() const
{
    ThreadMutexLocker locker(mMutex);
    return miHeaterTemperature;
}

bool CuPowerOutput::isOutputEnabled() const
{
    ThreadMutexLocker locker(mMutex);
    return mOutputEnabled;
}

bool CuPowerOutput::isOutputStateKnown() const
{
    ThreadMutexLocker locker(mMutex);
    return mOutputStateKnown;
}

bool CuPowerOutput::is60Hz() const
{
    ThreadMutexLocker locker(mMutex);
    return mIs60Hz;
}

bool CuPowerOutput::readValue(unsigned long request, const char* name, int& value)
{
    // The module writes through the address of a local copy, so the caller's value changes only
    // when the request succeeds.
    int read = value;
    const int answer =
        mpModule != nullptr ? mpModule->ioctlDevice(request, reinterpret_cast<std::intptr_t>(&read)) : EBADF;
    if (answer == 0) {
        value = read;
        return true;
    }
    ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
    ConsolePrintOut::printWarning("ERROR: %s failed!\n", name);
    return false;
}

void CuPowerOutput::updateHeaterTemperature(int degrees)
{
    ThreadMutexLocker locker(mMutex);
    // Example: after a no-reading report, readings of 300 give no temperature for four steps and
    // then 3000 tenths.
    if (degrees >= mciNoReadingDegrees) {
        miHeaterTemperature = mciNoHeaterTemperature;
        heaterTempWaitCounter = 0;
    } else if (heaterTempWaitCounter < mciHeaterReadingsIgnored) {
        ++heaterTempWaitCounter;
        miHeaterTemperature = mciNoHeaterTemperature;
    } else {
        miHeaterTemperature = 10 * degrees;
    }
}

void CuPowerOutput::checkFaultFlags(bool on, const Status& status)
{
    // Underrun is checked only while heating or while the module still reports its output control
    // as on; the other flags and the net error are checked on every step.
    if (on || status.outputControl != 0)
        checkFlag(ENUM_NT_MOD_GET_UNDERRUN, "ENUM_NT_MOD_GET_UNDERRUN", "CRITICAL: UNDERRUN DETECTED!\n",
                  mciErrorUnderrun);
    checkFlag(ENUM_NT_MOD_GET_TRIAC_FAILED, "ENUM_NT_MOD_GET_TRIAC_FAILED", "CRITICAL: TRIAC FAULT DETECTED!\n",
              mciErrorTriac);
    checkFlag(ENUM_NT_MOD_GET_THERMAL_SWITCH_OPEN, "ENUM_NT_MOD_GET_THERMAL_SWITCH_OPEN",
              "CRITICAL: THERMAL SWITCH OPEN!\n", mciErrorThermalSwitch);
    checkNetError();
}

bool CuPowerOutput::checkFlag(unsigned long request, const char* name, const char* message, int error)
{
    int flag = 0;
    const int answer =
        mpModule != nullptr ? mpModule->ioctlDevice(request, reinterpret_cast<std::intptr_t>(&flag)) : EBADF;
    if (answer != 0) {
        // A failing flag request is logged on the first failure and then on every 30th, counted
        // across all flags together.
        if (muFlagFailures++ % mcuLogEvery == 0)
            ConsolePrintOut::printWarning("CRITICAL: %s failed!\n", name);
        return false;
    }
    // A set flag records its control-unit error again on every step while it stays set.
    if (flag == 0)
        return true;
    ConsolePrintOut::printWarning("%s", message);
    mErrors.setControlUnitError(error);
    return false;
}

void CuPowerOutput::checkNetError()
{
    int value = 0;
    if (mpModule == nullptr ||
        mpModule->ioctlDevice(ENUM_NT_MOD_GET_NET_ERROR, reinterpret_cast<std::intptr_t>(&value)) != 0)
        return;
    for (const NetError& net : mcNetErrors) {
        if (net.value != value)
            continue;
        ConsolePrintOut::printWarning("%s", net.message);
        // Each matching entry logs its text and records its error. The cleaning value also forces
        // a cleaning firing, but only when a system configuration is present.
        if (value == mciNetErrorCleaning && mpSysConfig != nullptr)
            mpSysConfig->forceCleanFiringDue();
        mErrors.setControlUnitError(net.error);
    }
}

void CuPowerOutput::logStep(bool on, int percent, bool repeat, bool standby, const Status& status)
{
    const int shown = on ? percent : 0;
    // Normally every 30th step is logged. With development logging, every on step and the first
    // off step after a non-zero output are logged instead.
    bool wanted = muSteps % mcuLogEvery == 0;
    if (mDevelopmentLogging)
        wanted = on || mLastOutputNonZero;
    mLastOutputNonZero = shown != 0;
    if (!wanted)
        return;
    ConsolePrintOut::printInfo(
        "SET (NT) %d%% %s (Pa=%u Pd=%u Oe:%d SR:%d V:%d %s #%03u) %s %s\n", shown, on ? "ON" : "OFF",
        static_cast<unsigned>(status.applied), static_cast<unsigned>(status.assigned), status.outputControl,
        status.safeRelay, status.vacuumPump, is60Hz() ? "60Hz" : "50Hz", static_cast<unsigned>(status.patternPosition),
        repeat ? "REPEAT" : "CONTROL", standby ? "STANDBY" : "FIRING");
}

bool CuPowerOutput::checkSafeRelay(const Status& status)
{
    if (status.safeRelay != 0) {
        miSafeRelayCount = 0;
        return true;
    }
    // At counts 1 and 2 heating continues. The error is recorded once at count 3, and every later
    // open pass is refused without recording it again.
    if (++miSafeRelayCount < mciSafeRelayPasses)
        return true;
    if (miSafeRelayCount == mciSafeRelayPasses) {
        ConsolePrintOut::printWarning("FATAL: SECURITY RELAY FAULT detected!\n");
        mErrors.setControlUnitError(mciErrorRelayFault);
    }
    return false;
}

int CuPowerOutput::limit(int percent, bool repeat, int limiterTime)
{
    ThreadMutexLocker locker(mMutex);
    // There is no limit when the time is 0 or less or the ramp is complete. Example: with a time
    // of 10, the third control pass allows 3*100/10 = 30, so a request of 80 becomes 30. Repeat
    // passes use the current step without advancing it.
    if (limiterTime <= 0 || miLimiterSteps >= limiterTime)
        return percent;
    if (!repeat)
        ++miLimiterSteps;
    const int limited = miLimiterSteps * 100 / limiterTime;
    if (percent <= limited)
        return percent;
    ConsolePrintOut::printInfo("OUTPUT LIMIT: Calculated output %d%% suppressed to %d%% @ %u%c of %u\n", percent,
                               limited, static_cast<unsigned>(miLimiterSteps), repeat ? '"' : '\'',
                               static_cast<unsigned>(limiterTime));
    return limited;
}

void CuPowerOutput::setOutputPower(int percent)
{
    const int answer = mpModule != nullptr ? mpModule->ioctlDevice(ENUM_NT_MOD_SET_POWER, percent) : EBADF;
    // A failed power request is only logged, and the step continues with whatever the module
    // holds.
    if (answer == 0)
        return;
    ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, answer);
    ConsolePrintOut::printWarning("ERROR: ENUM_NT_MOD_SET_POWER failed!\n");
}
