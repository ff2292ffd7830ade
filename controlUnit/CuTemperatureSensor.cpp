/*
 * Reads one temperature module per call to read. It first reads the module's error and stalled
 * flags, which are noticed, escalated and reset. It then reads the ambient, current and averaged
 * temperatures, which are stored together only when all three requests succeed. Every module
 * request goes through checkAnswer, which treats a nonzero answer as failure and leaves it in the
 * caller's lastRequestError. Faults of a mandatory sensor set a control-unit error and a pending
 * code that takeErrorCode hands out; an optional sensor only logs them.
 */
#include "controlUnit/CuTemperatureSensor.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/RegUtility.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "platform/Clock.h"

namespace {

const char* const mcszSourcePath = "controlUnit/BaseAutomaticControl";
const std::uint64_t mcuNoticeSeconds = 300;
// miReadCount stops at this value. It counts calls to read, including failed ones.
const int mciReadCountLimit = 2;
const int mciErrorStalled = 6;
const int mciErrorUnreadable = 40;
const int mciCodeMissing = 3;
const int mciCodeStalled = 5;

} // namespace

CuTemperatureSensor::CuTemperatureSensor(IThreadMutex& mutex, RegUtility& errors)
    : mMutex(mutex)
    , mErrors(errors)
{}

void CuTemperatureSensor::assign(TransClassTemperature* module)
{
    ThreadMutexLocker locker(mMutex);
    mpModule = module;
}

TransClassTemperature* CuTemperatureSensor::getModule() const
{
    ThreadMutexLocker locker(mMutex);
    return mpModule;
}

bool CuTemperatureSensor::read(bool mandatory, int& lastRequestError)
{
    if (miReadCount < mciReadCountLimit)
        ++miReadCount;
    // An optional sensor without a module counts as a good read but leaves the values and
    // lastRequestError untouched.
    if (getModule() == nullptr) {
        if (!mandatory)
            return true;
        ConsolePrintOut::printWarning("ERROR: Unassigned callback! NULL POINTER!\n");
        reportFatal(1380);
        return false;
    }
    if (!handleFlags(mandatory, lastRequestError))
        return false;
    int ambient = mciUnsetTemperature;
    int current = mciUnsetTemperature;
    int averaged = mciUnsetTemperature;
    // Stops at the first failed request, so the stored temperatures stay those of the last good
    // read.
    if (!request(ENUM_TMP_MOD_GET_AMBIENT_TEMP, "ENUM_TMP_MOD_GET_AMBIENT_TEMP", 0, ambient, lastRequestError) ||
        !request(ENUM_TMP_MOD_GET_TEMP_CURRENT, "ENUM_TMP_MOD_GET_TEMP_CURRENT", 0, current, lastRequestError) ||
        !request(ENUM_TMP_MOD_GET_TEMP_AVERAGED, "MAPPED_SPECIFIED_TEMPERATURE_IOCTL", 0, averaged, lastRequestError))
        return false;
    store(averaged, current, ambient, lastRequestError);
    return true;
}

bool CuTemperatureSensor::handleFlags(bool mandatory, int& lastRequestError)
{
    int errorFlags = 0;
    int stalled = 0;
    // These two requests report a fatal line on failure; the temperature requests do not.
    if (!request(ENUM_TMP_MOD_TMUIOGETERROR, "ENUM_TMP_MOD_TMUIOGETERROR", 1398, errorFlags, lastRequestError) ||
        !request(ENUM_TMP_MOD_GET_MEAS_STALLED, "ENUM_TMP_MOD_GET_MEAS_STALLED", 1407, stalled, lastRequestError))
        return false;
    {
        ThreadMutexLocker locker(mMutex);
        miErrorFlags = errorFlags;
        miStalled = stalled;
    }
    if (errorFlags != 0) {
        // Only the missing-sensor flag is noticed and escalated, but any nonzero flags are reset.
        if (errorFlags == ERR_TMP_NOSENSOR &&
            notify(muMissingNoticeSeconds, mMissingNoticed,
                   "ENUM_TMP_MOD_TMUIOGETERROR ERR_TMP_NOSENSOR [@%d]\n\tStalled 0x%X, Error 0x%X\n\t(notifying "
                   "after %lu seconds)\n"))
            raise(mandatory, mciErrorUnreadable, mciCodeMissing);
        if (!reset(ENUM_TMP_MOD_RESET_ANY_ERROR, "ENUM_TMP_MOD_RESET_ANY_ERROR", 1470, lastRequestError))
            return false;
    }
    if (stalled != 0) {
        // Escalation follows the notice, so a lasting fault raises its error again only every 300
        // s.
        if (notify(muStalledNoticeSeconds, mStalledNoticed,
                   "ENUM_TMP_MOD_GET_MEAS_STALLED [@%d]\n\tStalled 0x%X, Error 0x%X\n\t(notifying after %lu "
                   "seconds)\n"))
            raise(mandatory, mciErrorStalled, mciCodeStalled);
        if (!reset(ENUM_TMP_MOD_RESET_MEAS_STALLED, "ENUM_TMP_MOD_RESET_MEAS_STALLED", 1507, lastRequestError))
            return false;
    }
    return true;
}

bool CuTemperatureSensor::notify(std::uint64_t& lastNotice, bool& noticed, const char* format)
{
    const std::uint64_t now = platform::Clock::instance().nowMs() / 1000;
    // noticed never clears, so since counts from the last notice. Example: with a notice at 1000
    // s, a call at 1200 gives 200 and stays quiet, while one at 1300 prints and restarts from
    // 1300.
    const std::uint64_t since = noticed ? now - lastNotice : 0;
    if (noticed && since < mcuNoticeSeconds)
        return false;
    ConsolePrintOut::printWarning(format, getIndex(), static_cast<unsigned>(miStalled),
                                  static_cast<unsigned>(miErrorFlags), static_cast<unsigned long>(since));
    lastNotice = now;
    noticed = true;
    return true;
}

void CuTemperatureSensor::raise(bool mandatory, int controlUnitError, int errorCode)
{
    if (!mandatory)
        return;
    mErrors.setControlUnitError(controlUnitError);
    ThreadMutexLocker locker(mMutex);
    // The first code stays pending until taken, so missing (3) wins over stalled (5) when both are
    // raised in the same read.
    if (miErrorCode == 0)
        miErrorCode = errorCode;
}

void CuTemperatureSensor::store(int averaged, int current, int ambient, int& lastRequestError)
{
    bool ambientChanged = false;
    {
        ThreadMutexLocker locker(mMutex);
        miAveraged = averaged;
        miCurrent = current;
        // The first good read counts as a change, because the ambient starts at
        // mciUnsetTemperature, unless the module reads exactly that value.
        ambientChanged = miAmbient != ambient;
        miAmbient = ambient;
    }
    if (ambientChanged) {
        int calibrated = 0;
        // Asked only until the module reports calibration. A failed request here does not fail the
        // read.
        if (!mCalibrated &&
            request(ENUM_TMP_MOD_GET_CALIBRATION, "ENUM_TMP_MOD_GET_CALIBRATION", 0, calibrated, lastRequestError))
            mCalibrated = calibrated != 0;
        ConsolePrintOut::printInfo("Ambient temperature changed %d°C calibration '%s' [@%d]\n", ambient,
                                   mCalibrated ? "true" : "false", getIndex());
    }
    ThreadMutexLocker locker(mMutex);
    // Cleared even after a failed calibration request above.
    lastRequestError = 0;
}

bool CuTemperatureSensor::request(unsigned long code, const char* name, unsigned fatalLine, int& value,
                                  int& lastRequestError)
{
    // The module writes its answer through the address of value. read checks for a module before
    // making any request.
    const int answer = getModule()->ioctlDevice(code, reinterpret_cast<std::intptr_t>(&value));
    return checkAnswer(answer, name, fatalLine, lastRequestError);
}

bool CuTemperatureSensor::reset(unsigned long code, const char* name, unsigned fatalLine, int& lastRequestError)
{
    return checkAnswer(getModule()->ioctlDevice(code, 0), name, fatalLine, lastRequestError);
}

bool CuTemperatureSensor::checkAnswer(int answer, const char* name, unsigned fatalLine, int& lastRequestError)
{
    // An answer of 0 is success; any other answer is the error number.
    if (answer == 0)
        return true;
    ConsolePrintOut::printWarning("%s [@%d] failed\n", name, getIndex());
    if (fatalLine != 0)
        reportFatal(fatalLine);
    ThreadMutexLocker locker(mMutex);
    lastRequestError = answer;
    return false;
}

std::int32_t CuTemperatureSensor::getAveraged() const
{
    ThreadMutexLocker locker(mMutex);
    return miAveraged;
}

std::int32_t CuTemperatureSensor::getCurrent() const
{
    ThreadMutexLocker locker(mMutex);
    return miCurrent;
}

std::int32_t CuTemperatureSensor::getAmbient() const
{
    ThreadMutexLocker locker(mMutex);
    return miAmbient;
}

int CuTemperatureSensor::takeErrorCode()
{
    ThreadMutexLocker locker(mMutex);
    const int code = miErrorCode;
    miErrorCode = 0;
    return code;
}

int CuTemperatureSensor::getIndex() const
{
    TransClassTemperature* module = getModule();
    // -1 appears in logs when no module is assigned.
    return module != nullptr ? module->getInstanceIndex() : -1;
}

void CuTemperatureSensor::reportFatal(unsigned line)
{
    ConsolePrintOut::printFatal(line, mcszSourcePath);
}
