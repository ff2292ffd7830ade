/*
 * Implements the vacuum front-end on the legacy translation layer: each operation becomes one or
 * more requests through request, translate or readValue, and successful answers update local
 * state. A mutex guards the cached nominal maximum, a four-reading history, the averaging switch
 * and the interface-box mode. Switching the pump turns averaging on or off, setVacuum scales by
 * the cached maximum, and the calibration calls refresh that maximum. The request flags are
 * separate atomics, so they are read and written without the mutex.
 */
#include "module_if/Translation/Pressure.h"

#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/FrontEndSingleton.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"

#include <algorithm>
#include <numeric>

namespace {

const int mciPumpOffPercent = 0;
const int mciPumpOnPercent = 100;

// Passes the address of a local as the integer argument so the request can write its result back
// into that local.
std::intptr_t outputOf(int& value)
{
    return reinterpret_cast<std::intptr_t>(&value);
}

} // namespace

Pressure::Pressure(ILegacyRequestTranslation& translation)
    : LegacyFrontEnd(translation, mcszDevicePath)
{}

Pressure* Pressure::mpSingleton = nullptr;

Pressure* Pressure::getSingleton()
{
    const OvenConfiguration* configuration = OvenConfiguration::getSingleton();
    // Without a configuration the type check is skipped.
    if (configuration && !isSupported(configuration->mFactory.mIdentType.value))
        throw OZR_BRX2::CBrx2Exception("Pressure not supported!\n");
    return obtainFrontEnd(mpSingleton, "TMU::mpSingleton failed!\n", &Ozri2017BusinessLogicTranslation::getSingleton);
}

bool Pressure::isSupported(int ovenType)
{
    return !OZR_BRX2::OvenType::isSintering(ovenType);
}

int Pressure::getPressure()
{
    int percent = 0;
    // A non-zero answer is returned in place of a reading, and the history is left unchanged.
    const int answer = request(LEGACY_VAC_MOD_GET_A_PRESS_AV, outputOf(percent));
    if (answer != 0)
        return answer;
    return remember(std::clamp(percent, 0, 100));
}

int Pressure::remember(int percent)
{
    std::lock_guard<std::mutex> locker(mStateMutex);
    // Rotating left by one drops the oldest reading at the front and frees the last slot for the
    // newest.
    std::rotate(maHistory.begin(), maHistory.begin() + 1, maHistory.end());
    maHistory.back() = percent;
    if (!mAveraging)
        return percent;
    const int count = static_cast<int>(maHistory.size());
    // Rounded mean: readings 10, 20, 30 and 41 sum to 101, plus 2 gives 103, divided by 4 gives
    // 25. The history also fills while the pump is off, so the first averages after switching on
    // include earlier readings and the initial zeros.
    return (std::accumulate(maHistory.begin(), maHistory.end(), 0) + count / 2) / count;
}

int Pressure::readMaximum()
{
    int maximum = 0;
    {
        std::lock_guard<std::mutex> locker(mStateMutex);
        // The cached maximum is passed in as the starting value. The mutex is released before
        // translate, so it is never held during a request.
        maximum = miMaximum;
    }
    const int answer = translate(LEGACY_VAC_PRESIOGETMAX, outputOf(maximum));
    if (answer == 0) {
        std::lock_guard<std::mutex> locker(mStateMutex);
        miMaximum = maximum;
    }
    return answer;
}

int Pressure::vacuumOn()
{
    return switchPump(true);
}

int Pressure::vacuumOff()
{
    return switchPump(false);
}

int Pressure::switchPump(bool on)
{
    // Averaging follows the pump only when the device accepts the switch.
    const int answer = request(LEGACY_VAC_PRESUIOUMODE, on ? PRESIOMODEON : PRESIOMODEOFF);
    if (answer == 0) {
        std::lock_guard<std::mutex> locker(mStateMutex);
        mAveraging = on;
    }
    return answer;
}

int Pressure::setVacuum(int percent)
{
    int maximum = 0;
    {
        std::lock_guard<std::mutex> locker(mStateMutex);
        // A negative maximum is refused before any request is sent.
        if (miMaximum < 0)
            return mciRequestFailed;
        // Regulation turns averaging off. For 100, vacuumOn turns it back on if the switch
        // succeeds.
        mAveraging = false;
        maximum = miMaximum;
    }
    if (percent == mciPumpOffPercent)
        return vacuumOff();
    if (percent == mciPumpOnPercent)
        return vacuumOn();
    // Rounded share of the maximum: 40 percent of 950 gives (38000 + 50) / 100 = 380.
    const int answer = request(LEGACY_VAC_PRESIOREGVAL, (percent * maximum + 50) / 100);
    if (answer != 0)
        return answer;
    // The target value is sent before the mode switch. If the value is refused, the mode stays as
    // it was.
    return request(LEGACY_VAC_PRESUIOUMODE, PRESIOMODEREG);
}

int Pressure::calibrate()
{
    return request(LEGACY_VAC_PRESIOCALIBRATE);
}

void Pressure::setCalibrationData(int value)
{
    if (translate(LEGACY_VAC_PRESIOSETDATA, value) == 0)
        readMaximum();
}

int Pressure::getCalibrationData()
{
    int value = 0;
    const int answer = request(LEGACY_VAC_PRESIOGETDATA, outputOf(value));
    if (answer != 0)
        return answer;
    // The result of the refresh is ignored; the stored value is returned.
    readMaximum();
    return value;
}

int Pressure::measureEvacuationTime()
{
    return request(LEGACY_VAC_PRESIOCALCEVACTIME);
}

int Pressure::getEvacuationTime()
{
    const int seconds = readValue(LEGACY_VAC_PRESIOGETEVACTIME);
    return seconds == 0 ? mciRequestFailed : seconds;
}

bool Pressure::setIfBoxMode(int mode)
{
    // The mode is cached only after the device accepts it.
    if (request(LEGACY_VAC_PRESIOSETIFBOX, mode) != 0)
        return false;
    std::lock_guard<std::mutex> locker(mStateMutex);
    miIfBoxMode = mode;
    return true;
}

bool Pressure::getIfBoxMode()
{
    std::lock_guard<std::mutex> locker(mStateMutex);
    // Any non-zero mode counts as on.
    return miIfBoxMode != 0;
}

int Pressure::setVacValve(int value)
{
    return request(LEGACY_VAC_SET_VAC_VALVE, value);
}

int Pressure::setOutValve(int value)
{
    return request(LEGACY_VAC_SET_OUT_VALVE, value != 0 ? 1 : 0);
}

void Pressure::ventForIfBox()
{
    if (!getIfBoxMode())
        return;
    // The out valve opens even when the vacuum valve did not answer.
    setVacValve(0);
    setOutValve(1);
}

int Pressure::startLeakageTest()
{
    // The vacuum valve is closed first. If that fails, the test is not started.
    const int answer = setVacValve(0);
    if (answer != 0)
        return answer;
    return request(LEGACY_VAC_PRESIOSTARTLEAK, 0);
}

int Pressure::getLeakageResult()
{
    return readValue(LEGACY_VAC_PRESIOGETLEAKRES);
}

OZR_BRX2::ICorePressure::RequestFlags Pressure::getRequestFlags()
{
    RequestFlags flags;
    // Each flag is loaded on its own, so a concurrent writer can change some flags between loads.
    flags.vacuumStart = mVacuumStart.load();
    flags.floodingStart = mFloodingStart.load();
    flags.fastCoolDownStart = mFastCoolDownStart.load();
    flags.fastCoolDownStop = mFastCoolDownStop.load();
    return flags;
}

void Pressure::setRequestFlags(const RequestFlags& flags)
{
    mVacuumStart.store(flags.vacuumStart);
    mFloodingStart.store(flags.floodingStart);
    mFastCoolDownStart.store(flags.fastCoolDownStart);
    mFastCoolDownStop.store(flags.fastCoolDownStop);
}

void Pressure::setRequestFlag(RequestFlag flag, std::uint8_t value)
{
    // The flag is matched by member pointer. A member that is none of the four is ignored.
    if (flag == &RequestFlags::vacuumStart)
        mVacuumStart.store(value);
    else if (flag == &RequestFlags::floodingStart)
        mFloodingStart.store(value);
    else if (flag == &RequestFlags::fastCoolDownStart)
        mFastCoolDownStart.store(value);
    else if (flag == &RequestFlags::fastCoolDownStop)
        mFastCoolDownStop.store(value);
}
