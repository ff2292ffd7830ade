/*
 * Runs a chassis control thread that sets fan PWM from a temperature, checks LM35 sensors against
 * their limits and shows an LED pattern per core state, all configured from the factory settings
 * through tables of member pointers. loadFactorySettings stops any running thread, reloads the
 * fan, sensor and LED records under the device lock, and starts the thread only when some control
 * is on. Each virtualLoop cycle runs mciSubStepCount sleeps, with LED updates on even sub-steps,
 * then checks one sensor and drives one fan, rotating both indices. The thread works on a Snapshot
 * copied under the lock, so other threads can replace the records meanwhile.
 */
#include "module_if/Translation/TransClassLocal.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "core_comp/CoreStates.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/OvenType.h"
#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/ILocalTranslationLayer.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "platform/Clock.h"

#include <cerrno>

namespace {
const char* const mcszSourcePath = "module_if/Translation/TransClassLocal.cpp";
const unsigned mcuBlockedRequestLine = 719;
// With four sub-steps, the LEDs are updated on sub-steps 0 and 2, twice per loop cycle.
const int mciSubStepCount = 4;
// A chamber reading below this counts as mciChamberFallback degrees.
const int mciChamberMinimum = 5;
const int mciChamberFallback = 299;
// logCounter restarts at 1 after each log line, so the next line follows 9 used-fan calls later;
// the counter is shared by all fans.
const int mciFanLogPeriod = 10;
// countFanError reports a fan fault on the 7th consecutive faulty check of that fan, then on every
// 6th one after that.
const int mciFanErrorPersistence = 6;
const int mciFanFaultErrors[TransClassLocal::mciFanCount] = {70, 72, 74};
const int mciOverTemperatureError = 110;
// Any mode other than off or blinking switches an LED steadily on.
const int mciLedOff = 0;
const int mciLedBlinking = 1;
// LEDs blinked by testLedControl for mciTestUpdates LED updates, which is two loop cycles.
const int mciTestLeds[] = {2, 3};
const int mciTestUpdates = 4;

using Factory = AutoGenIf_Factory;

// Holds pointers to the factory members of one fan, so a single loop can read every fan. The
// members of fans B and C must have the same types as those of fan A for the table to compile.
struct FanKeys
{
    decltype(Factory::mFanControlATempDevice) Factory::*device;
    decltype(Factory::mFanControlAUsed) Factory::*used;
    decltype(Factory::mFanControlATempLow) Factory::*tempLow;
    decltype(Factory::mFanControlATempHigh) Factory::*tempHigh;
    decltype(Factory::mFanControlAPWMMin) Factory::*pwmMin;
    decltype(Factory::mFanControlAPWMMax) Factory::*pwmMax;
};

const FanKeys mcFanKeys[TransClassLocal::mciFanCount] = {
    {&Factory::mFanControlATempDevice, &Factory::mFanControlAUsed, &Factory::mFanControlATempLow,
     &Factory::mFanControlATempHigh, &Factory::mFanControlAPWMMin, &Factory::mFanControlAPWMMax},
    {&Factory::mFanControlBTempDevice, &Factory::mFanControlBUsed, &Factory::mFanControlBTempLow,
     &Factory::mFanControlBTempHigh, &Factory::mFanControlBPWMMin, &Factory::mFanControlBPWMMax},
    {&Factory::mFanControlCTempDevice, &Factory::mFanControlCUsed, &Factory::mFanControlCTempLow,
     &Factory::mFanControlCTempHigh, &Factory::mFanControlCPWMMin, &Factory::mFanControlCPWMMax},
};

struct SensorKeys
{
    decltype(Factory::mFanControlLM35ATempThreshold) Factory::*tempLimit;
    decltype(Factory::mFanControlLM35AUsed) Factory::*used;
};

const SensorKeys mcSensorKeys[TransClassLocal::mciSensorCount] = {
    {&Factory::mFanControlLM35ATempThreshold, &Factory::mFanControlLM35AUsed},
    {&Factory::mFanControlLM35BTempThreshold, &Factory::mFanControlLM35BUsed},
    {&Factory::mFanControlLM35CTempThreshold, &Factory::mFanControlLM35CUsed},
};

using LedKey = decltype(Factory::mLedControlStReadyLedA) Factory::*;

// Rows 0 to 12, in core state order; the last row stays off.
const LedKey mcLedKeys[OZR_BRX2::kCoreStateCount][TransClassLocal::mciLedCount] = {
    {&Factory::mLedControlStReadyLedA, &Factory::mLedControlStReadyLedB, &Factory::mLedControlStReadyLedC,
     &Factory::mLedControlStReadyLedD, &Factory::mLedControlStReadyLedE, &Factory::mLedControlStReadyLedF},
    {&Factory::mLedControlStStandbyLedA, &Factory::mLedControlStStandbyLedB, &Factory::mLedControlStStandbyLedC,
     &Factory::mLedControlStStandbyLedD, &Factory::mLedControlStStandbyLedE, &Factory::mLedControlStStandbyLedF},
    {&Factory::mLedControlStErrorLedA, &Factory::mLedControlStErrorLedB, &Factory::mLedControlStErrorLedC,
     &Factory::mLedControlStErrorLedD, &Factory::mLedControlStErrorLedE, &Factory::mLedControlStErrorLedF},
    {&Factory::mLedControlStRecoveryLedA, &Factory::mLedControlStRecoveryLedB, &Factory::mLedControlStRecoveryLedC,
     &Factory::mLedControlStRecoveryLedD, &Factory::mLedControlStRecoveryLedE, &Factory::mLedControlStRecoveryLedF},
    {&Factory::mLedControlStRunLedA, &Factory::mLedControlStRunLedB, &Factory::mLedControlStRunLedC,
     &Factory::mLedControlStRunLedD, &Factory::mLedControlStRunLedE, &Factory::mLedControlStRunLedF},
    {&Factory::mLedControlStShutdownLedA, &Factory::mLedControlStShutdownLedB, &Factory::mLedControlStShutdownLedC,
     &Factory::mLedControlStShutdownLedD, &Factory::mLedControlStShutdownLedE, &Factory::mLedControlStShutdownLedF},
    {&Factory::mLedControlStVacCalLedA, &Factory::mLedControlStVacCalLedB, &Factory::mLedControlStVacCalLedC,
     &Factory::mLedControlStVacCalLedD, &Factory::mLedControlStVacCalLedE, &Factory::mLedControlStVacCalLedF},
    {&Factory::mLedControlStPreheatLedA, &Factory::mLedControlStPreheatLedB, &Factory::mLedControlStPreheatLedC,
     &Factory::mLedControlStPreheatLedD, &Factory::mLedControlStPreheatLedE, &Factory::mLedControlStPreheatLedF},
    {&Factory::mLedControlStCoolingLedA, &Factory::mLedControlStCoolingLedB, &Factory::mLedControlStCoolingLedC,
     &Factory::mLedControlStCoolingLedD, &Factory::mLedControlStCoolingLedE, &Factory::mLedControlStCoolingLedF},
    {&Factory::mLedControlStInitLedA, &Factory::mLedControlStInitLedB, &Factory::mLedControlStInitLedC,
     &Factory::mLedControlStInitLedD, &Factory::mLedControlStInitLedE, &Factory::mLedControlStInitLedF},
    {&Factory::mLedControlStLiftRRLedA, &Factory::mLedControlStLiftRRLedB, &Factory::mLedControlStLiftRRLedC,
     &Factory::mLedControlStLiftRRLedD, &Factory::mLedControlStLiftRRLedE, &Factory::mLedControlStLiftRRLedF},
    {&Factory::mLedControlStUpdateModLedA, &Factory::mLedControlStUpdateModLedB, &Factory::mLedControlStUpdateModLedC,
     &Factory::mLedControlStUpdateModLedD, &Factory::mLedControlStUpdateModLedE, &Factory::mLedControlStUpdateModLedF},
    {&Factory::mLedControlStEsmLedA, &Factory::mLedControlStEsmLedB, &Factory::mLedControlStEsmLedC,
     &Factory::mLedControlStEsmLedD, &Factory::mLedControlStEsmLedE, &Factory::mLedControlStEsmLedF},
};

const char* const mcszSensorDevices[TransClassLocal::mciSensorCount] = {"LA", "LB", "LC"};
const char* const mcszSensorNames[TransClassLocal::mciSensorCount] = {"LM35 #1", "LM35 #2", "LM35 #3"};

// Maps a name spelled exactly as in mcszSensorDevices to its sensor index. Anything else gives -1,
// which leaves the fan unused.
int toSensorDevice(const QString& text)
{
    for (int index = 0; index < TransClassLocal::mciSensorCount; ++index) {
        if (text == QLatin1String(mcszSensorDevices[index]))
            return index;
    }
    return -1;
}

const char* trueFalse(bool value)
{
    return value ? "true" : "false";
}

bool isValidRow(int row)
{
    return row >= 0 && row < TransClassLocal::mciLedRowCount;
}

// This is a plain cast; the number is not checked against the enumeration.
OZR_BRX2::CoreErrors toCoreError(int error)
{
    return static_cast<OZR_BRX2::CoreErrors>(error);
}
} // namespace

TransClassLocal::TransClassLocal(ILocalTranslationLayer& translation, IThreadMutex& deviceLock,
                                 const OvenConfiguration& configuration)
    : ThreadBase(&deviceLock)
    , Ozri2017Devices(0, deviceLock)
    , mTranslation(translation)
    , mConfiguration(configuration)
    , mFanControl(false)
    , mSensorControl(false)
    , mLedControl(false)
    , mLedTable()
    , miLedState(OZR_BRX2::ST_INIT)
    , miTestCounter(0)
    , miTestBlinkCounter(0)
{
    // The value -1 matches no mode, so the first showLedRow writes every LED.
    for (int& mode : miCurrentLedModes)
        mode = -1;
}

TransClassLocal::~TransClassLocal()
{
    closeDevice();
}

// The argument is ignored. Settings are loaded, and the control thread may be started, before the
// device is opened.
bool TransClassLocal::openDevice(int)
{
    loadFactorySettings(0);
    return Ozri2017Devices::openDevice(mcszKxOvenLocal);
}

void TransClassLocal::closeDevice()
{
    requestStop();
    join();
    Ozri2017Devices::closeDevice();
}

const char* TransClassLocal::getDevicePath() const
{
    return mcszKxOvenLocal;
}

// Every request is refused with EINVAL after a fatal log line; nothing reaches the device.
int TransClassLocal::ioctlDevice(unsigned long request, std::intptr_t argument)
{
    ConsolePrintOut::printWarning("FATAL: %lu %p INTENTIONALLY BLOCKED! DO NOT USE IT!\n# %u @ %s", request,
                                  reinterpret_cast<void*>(argument), mcuBlockedRequestLine, mcszSourcePath);
    return EINVAL;
}

// The thread is stopped first, so no cycle reads the records while they are being replaced. The
// thread is started only when some control is on. The parameter is ignored and the result is
// always true.
bool TransClassLocal::loadFactorySettings(int)
{
    stopControl();
    loadCalibration();
    loadFanRecords();
    loadSensorRecords();
    ThreadMutexLocker locker(getDeviceLock());
    const Factory& factory = mConfiguration.mFactory;
    mFanControl = mFans[0].used || mFans[1].used || mFans[2].used;
    mSensorControl = mSensors[0].used || mSensors[1].used || mSensors[2].used;
    mLedControl = factory.mLedControlEnabled.value;
    if (!mLedControl) {
        ConsolePrintOut::printInfo("LED CONTROL: DISABLED\n");
    } else {
        ConsolePrintOut::printInfo("LED CONTROL: ENABLED\n");
        // printLedTable, through formatLedPattern, takes the device lock again while it is held
        // here.
        loadLedTable();
        printLedTable();
    }
    if (mFanControl || mSensorControl || mLedControl) {
        if (start(this, 0) != 0)
            ConsolePrintOut::printInfo("CHASSIS TEMPERATURE CONTROL STARTED\n");
    }
    return true;
}

// Clears the three flags under the lock, then releases it before joining, because the thread needs
// the lock to take its snapshot and finish. A cycle that takes its snapshot between these two
// steps sees every flag off, logs a warning and stops itself.
void TransClassLocal::stopControl()
{
    ThreadMutexLocker locker(getDeviceLock());
    const bool wasOn = mFanControl || mSensorControl || mLedControl;
    mFanControl = false;
    mSensorControl = false;
    mLedControl = false;
    locker.unlock();
    if (!wasOn)
        return;
    requestStop();
    join();
}

void TransClassLocal::loadCalibration()
{
    const Factory& factory = mConfiguration.mFactory;
    const int divisor = factory.mFanControlLM35Divisor.limitedValue();
    const int offset = factory.mFanControlLM35Offset.limitedValue();
    ConsolePrintOut::printInfo("LM35 FACTORY: DIV=%d REF OFF=%d\n", divisor, offset);
    A5_GPIO_Control::setLM35Calibration(divisor, offset);
}

void TransClassLocal::loadFanRecords()
{
    const Factory& factory = mConfiguration.mFactory;
    for (int index = 0; index < mciFanCount; ++index) {
        const FanKeys& keys = mcFanKeys[index];
        FanRecord fan;
        fan.temperatureDevice = toSensorDevice((factory.*keys.device).value);
        fan.tempLow = (factory.*keys.tempLow).value;
        fan.tempHigh = (factory.*keys.tempHigh).value;
        fan.pwmMin = (factory.*keys.pwmMin).value;
        fan.pwmMax = (factory.*keys.pwmMax).value;
        // An unknown device name makes the fan unused even when the configuration enables it.
        fan.used = (factory.*keys.used).value && fan.temperatureDevice != -1;
        ConsolePrintOut::printInfo("FAN %c FACTORY: USED=%s DEV '%s' TEMP [%d..%d] PWM [%d..%d]\n", 'A' + index,
                                   trueFalse(fan.used), getSensorName(fan.temperatureDevice), fan.tempLow, fan.tempHigh,
                                   fan.pwmMin, fan.pwmMax);
        // Each record is replaced whole under the lock, so the thread never copies a half-written
        // record.
        ThreadMutexLocker locker(getDeviceLock());
        mFans[index] = fan;
    }
}

void TransClassLocal::loadSensorRecords()
{
    const Factory& factory = mConfiguration.mFactory;
    for (int index = 0; index < mciSensorCount; ++index) {
        SensorRecord sensor;
        sensor.tempLimit = (factory.*mcSensorKeys[index].tempLimit).value;
        sensor.used = (factory.*mcSensorKeys[index].used).value;
        ConsolePrintOut::printInfo("LM35 %c FACTORY: USED=%s TEMP=%d\n", 'A' + index, trueFalse(sensor.used),
                                   sensor.tempLimit);
        ThreadMutexLocker locker(getDeviceLock());
        mSensors[index] = sensor;
    }
}

void TransClassLocal::loadLedTable()
{
    const Factory& factory = mConfiguration.mFactory;
    for (int row = 0; row < OZR_BRX2::kCoreStateCount; ++row) {
        for (int led = 0; led < mciLedCount; ++led)
            mLedTable[row].modes[led] = (factory.*mcLedKeys[row][led]).value;
    }
}

void TransClassLocal::printLedTable()
{
    for (int row = 0; row < mciLedRowCount; ++row)
        ConsolePrintOut::printInfo("LED CONTROL: STATE %02d\tPATTERN %s\n", row, formatLedPattern(row).c_str());
}

const char* TransClassLocal::getSensorName(int index)
{
    return index >= 0 && index < mciSensorCount ? mcszSensorNames[index] : "---invalid---";
}

// Builds one letter and one digit per LED, such as "A0 B1 C2 " for off, blinking and on. An
// invalid row is logged and returns an empty string.
std::string TransClassLocal::formatLedPattern(int row)
{
    if (!isValidRow(row)) {
        ConsolePrintOut::printWarning("FATAL: LED PATTERN - INVALID CORE STATE %d\n", row);
        return std::string();
    }
    ThreadMutexLocker locker(getDeviceLock());
    std::string pattern;
    for (int led = 0; led < mciLedCount; ++led) {
        pattern += static_cast<char>('A' + led);
        pattern += static_cast<char>('0' + mLedTable[row].modes[led]);
        pattern += ' ';
    }
    return pattern;
}

// Only the row index is stored here; the thread shows the pattern at its next LED update.
void TransClassLocal::assignLedState(int coreState)
{
    if (!isValidRow(coreState)) {
        ConsolePrintOut::printWarning("FATAL: LED CONTROL - INVALID CORE STATE assignLedState(%d)\n", coreState);
        return;
    }
    ConsolePrintOut::printInfo("LED CONTROL STATE %d ==> LED PATTERN %s\n", coreState,
                               formatLedPattern(coreState).c_str());
    ThreadMutexLocker locker(getDeviceLock());
    miLedState = coreState;
}

// Beyond the log line, it does nothing when LED control is off. Otherwise all LEDs go dark and the
// test LEDs are recorded as blinking, so after the countdown showLedRow rewrites them unless the
// row also blinks them. resetAllLeds takes the device lock again inside this call.
void TransClassLocal::testLedControl()
{
    ConsolePrintOut::printInfo("LED CONTROL TEST\n");
    ThreadMutexLocker locker(getDeviceLock());
    if (!mLedControl)
        return;
    resetAllLeds();
    for (const int led : mciTestLeds)
        miCurrentLedModes[led] = mciLedBlinking;
    miTestCounter = mciTestUpdates;
}

void TransClassLocal::resetAllLeds()
{
    ThreadMutexLocker locker(getDeviceLock());
    if (!mLedControl)
        return;
    ConsolePrintOut::printInfo("RESET ALL LED's\n");
    for (int led = 0; led < mciLedCount; ++led) {
        A5_GPIO_Control::setOmbLed(led, false);
        // Recorded, so that the next pattern shown rewrites every LED it
        // needs on.
        miCurrentLedModes[led] = mciLedOff;
    }
}

// The order of the checks matters. At or above tempHigh the result is pwmMax even for a bad range;
// otherwise a range with tempLow not below tempHigh gives pwmMin; at or below tempLow the fan is
// off rather than at pwmMin. In between, the value is interpolated and rounded: low 30, high 50,
// min 20, max 100 and 40 degrees give 20 + (10*80 + 10)/20 = 60.
int TransClassLocal::computeFanPwm(const FanRecord& fan, int temperature)
{
    if (temperature >= fan.tempHigh)
        return fan.pwmMax;
    if (fan.tempLow >= fan.tempHigh)
        return fan.pwmMin;
    if (temperature <= fan.tempLow)
        return 0;
    const int span = fan.tempHigh - fan.tempLow;
    return fan.pwmMin + ((temperature - fan.tempLow) * (fan.pwmMax - fan.pwmMin) + span / 2) / span;
}

// The oven type is read once at start. When the loop ends, the used fans are set to 0 and the LEDs
// reset; the reset does nothing if LED control has already been switched off.
int TransClassLocal::virtualLoop(void* argument)
{
    if (!argument)
        return 0;
    ConsolePrintOut::printInfo("TransClassLocal::virtualLoop(%p) is running...\n", static_cast<void*>(this));
    LoopState state;
    state.ovenType = mConfiguration.mFactory.mIdentType.value;
    Snapshot snapshot;
    while (runSubSteps(state, snapshot)) {
        checkSensor(state, snapshot);
        controlFan(state, snapshot);
    }
    switchFansOff();
    resetAllLeds();
    return 1;
}

// A snapshot is taken before each sub-step and once more after the last sleep, so the sensor and
// fan steps use fresh values. Any failed snapshot ends the loop.
bool TransClassLocal::runSubSteps(const LoopState& state, Snapshot& snapshot)
{
    for (int subStep = 0; subStep < mciSubStepCount; ++subStep) {
        if (!takeSnapshot(state, snapshot))
            return false;
        if (subStep % 2 == 0 && snapshot.ledControl)
            updateLeds();
        platform::Clock::instance().sleepMs(mciSubStepMsecs);
    }
    return takeSnapshot(state, snapshot);
}

// Copies only the fan and sensor next in rotation, and releases the lock before the chamber
// temperature is read from the other module.
bool TransClassLocal::takeSnapshot(const LoopState& state, Snapshot& snapshot)
{
    if (!isRunning())
        return false;
    ThreadMutexLocker locker(getDeviceLock());
    snapshot.fan = mFans[state.fanIndex];
    snapshot.sensor = mSensors[state.sensorIndex];
    snapshot.fanControl = mFanControl;
    snapshot.sensorControl = mSensorControl;
    snapshot.ledControl = mLedControl;
    locker.unlock();
    snapshot.chamberTemperature = readChamberTemperature();
    if (snapshot.fanControl || snapshot.sensorControl || snapshot.ledControl)
        return true;
    ConsolePrintOut::printWarning("Chassis control switched off though on run?!\n");
    requestStop();
    return false;
}

// Without a temperature module this returns 0, which getFanTemperature then replaces with
// mciChamberFallback.
int TransClassLocal::readChamberTemperature()
{
    TransClassTemperature* module = mTranslation.getFirstTemperatureModule();
    return module ? module->getLastRawTemperature() / 10 : 0;
}

// The index advances before the used check, so unused sensors still take their turn and each
// sensor is checked once every mciSensorCount cycles. Every check above the limit reports again,
// with no persistence count.
void TransClassLocal::checkSensor(LoopState& state, const Snapshot& snapshot)
{
    const int index = state.sensorIndex;
    state.sensorIndex = (index + 1) % mciSensorCount;
    if (!snapshot.sensor.used)
        return;
    const int temperature = A5_GPIO_Control::getChassisTemperature(index);
    if (temperature <= snapshot.sensor.tempLimit)
        return;
    ConsolePrintOut::printWarning("TEMP #%d CONTROL: DEV '%s' TEMP %d CRITICAL %d ### FAULT ###\n", index,
                                  getSensorName(index), temperature, snapshot.sensor.tempLimit);
    mTranslation.setCoreAppError(toCoreError(mciOverTemperatureError + index));
}

int TransClassLocal::getFanTemperature(const LoopState& state, const Snapshot& snapshot)
{
    // Ovens without chamber temperature fans use the chassis sensor named for the fan.
    if (!OZR_BRX2::OvenType::hasChamberTemperatureFans(state.ovenType))
        return A5_GPIO_Control::getChassisTemperature(snapshot.fan.temperatureDevice);
    return snapshot.chamberTemperature < mciChamberMinimum ? mciChamberFallback : snapshot.chamberTemperature;
}

void TransClassLocal::controlFan(LoopState& state, const Snapshot& snapshot)
{
    const int index = state.fanIndex;
    state.fanIndex = (index + 1) % mciFanCount;
    const FanRecord& fan = snapshot.fan;
    if (!fan.used)
        return;
    const int temperature = getFanTemperature(state, snapshot);
    const int pwm = computeFanPwm(fan, temperature);
    // A fan driven at 0 is not checked for a fault.
    const bool fanError = pwm > 0 && A5_GPIO_Control::getFanFault(index);
    bool set = true;
    // The PWM is written only when the value read back differs from the computed one.
    if (A5_GPIO_Control::getFanPwm(index, fan.pwmMax) != pwm)
        set = A5_GPIO_Control::setFanPwm(index, pwm, fan.pwmMax);
    if (++state.logCounter >= mciFanLogPeriod) {
        ConsolePrintOut::printInfo("FAN #%d CONTROL: DEV '%s' TEMP %d PWM %d/%d (ErrFan:%s ErrTemp:%s Set:%s)\n", index,
                                   getSensorName(fan.temperatureDevice), temperature, pwm, fan.pwmMax,
                                   trueFalse(fanError), trueFalse(temperature < 0), trueFalse(set));
        state.logCounter = 1;
    }
    countFanError(state, index, fanError);
}

// A check without a fault clears the counter. Faulty checks count up to mciFanErrorPersistence,
// and the next one reports the fan's error and restarts the count at 1. Reports therefore come on
// the 7th, 13th and 19th consecutive faulty check.
void TransClassLocal::countFanError(LoopState& state, int fan, bool fanError)
{
    int& counter = state.fanErrorCounters[fan];
    if (!fanError) {
        counter = 0;
    } else if (counter < mciFanErrorPersistence) {
        ++counter;
    } else {
        mTranslation.setCoreAppError(toCoreError(mciFanFaultErrors[fan]));
        counter = 1;
    }
}

// Only fans in use are written, each with its own pwmMax.
void TransClassLocal::switchFansOff()
{
    ThreadMutexLocker locker(getDeviceLock());
    for (int index = 0; index < mciFanCount; ++index) {
        if (mFans[index].used)
            A5_GPIO_Control::setFanPwm(index, 0, mFans[index].pwmMax);
    }
}

// The test countdown takes precedence over the state pattern. miLedState is set only through
// assignLedState, after the isValidRow check.
void TransClassLocal::updateLeds()
{
    ThreadMutexLocker locker(getDeviceLock());
    if (miTestCounter > 0)
        showLedTest();
    else
        showLedRow(mLedTable[miLedState]);
}

// The test LEDs toggle together, on for even counts, and the countdown drops by one per update
// until updateLeds returns to the state pattern.
void TransClassLocal::showLedTest()
{
    ++miTestBlinkCounter;
    const bool on = miTestBlinkCounter % 2 == 0;
    for (const int led : mciTestLeds)
        A5_GPIO_Control::setOmbLed(led, on);
    --miTestCounter;
}

// A changed mode is written and recorded, and an unchanged steady mode is left alone. A blinking
// LED toggles on every update. The blink counters live in the row, so each state keeps its own
// blink phase.
void TransClassLocal::showLedRow(LedRow& row)
{
    for (int led = 0; led < mciLedCount; ++led) {
        const int mode = row.modes[led];
        if (mode != miCurrentLedModes[led]) {
            switchLed(led, mode, row.blinkCounters[led]);
            miCurrentLedModes[led] = mode;
        } else if (mode == mciLedBlinking) {
            switchLed(led, mode, row.blinkCounters[led]);
        }
    }
}

// A blinking LED is on when its incremented counter is even.
void TransClassLocal::switchLed(int led, int mode, int& blinkCounter)
{
    if (mode == mciLedOff) {
        A5_GPIO_Control::setOmbLed(led, false);
    } else if (mode == mciLedBlinking) {
        ++blinkCounter;
        A5_GPIO_Control::setOmbLed(led, blinkCounter % 2 == 0);
    } else {
        A5_GPIO_Control::setOmbLed(led, true);
    }
}
