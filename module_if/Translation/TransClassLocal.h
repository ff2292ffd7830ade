#pragma once

#include "controlUnit/ThreadBase.h"
#include "module_if/Translation/Ozri2017Devices.h"

#include <string>

class ILocalTranslationLayer;
class OvenConfiguration;

// What the main board drives itself, on its own thread: six signal LEDs
// whose pattern follows the core state, up to three fans regulated by
// temperature through PWM outputs, and up to three LM35 chassis sensors that
// raise core errors above their limits. It owns the node of
// /dev/kx_oven_local but sends no requests to it.
class TransClassLocal : public ThreadBase, public Ozri2017Devices
{
public:
    static const int mciLedCount = 6;
    static const int mciFanCount = 3;
    static const int mciSensorCount = 3;
    // One row per core state and a last, all-off row that no state selects.
    static const int mciLedRowCount = 14;
    static const int mciSubStepMsecs = 250;

    struct FanRecord
    {
        // 0 to 2 for the sensors LA to LC, -1 none.
        int temperatureDevice = -1;
        int tempLow = 0;
        int tempHigh = 0;
        int pwmMin = 0;
        // Also the full-scale value of the output.
        int pwmMax = 0;
        bool used = false;
    };

    struct SensorRecord
    {
        int tempLimit = 0;
        bool used = false;
    };

    // The translation layer and the configuration are not owned.
    TransClassLocal(ILocalTranslationLayer& translation, IThreadMutex& deviceLock,
                    const OvenConfiguration& configuration);
    ~TransClassLocal() override;

    bool openDevice(int address) override;
    void closeDevice() override;
    const char* getDevicePath() const override;
    bool loadFactorySettings(int unused) override;
    // The node takes no requests: 22 for every one.
    int ioctlDevice(unsigned long request, std::intptr_t argument) override;

    int virtualLoop(void* argument) override;

    void assignLedState(int coreState);
    void testLedControl();
    void resetAllLeds();
    // "A0 B1 ..." for the row's six modes; empty for an invalid row.
    std::string formatLedPattern(int row);

    // The PWM value of the fan at temperature t; 0 switches it off.
    static int computeFanPwm(const FanRecord& fan, int temperature);
    // "LM35 #1" to "LM35 #3".
    static const char* getSensorName(int index);

private:
    struct LedRow
    {
        int modes[mciLedCount];
        int blinkCounters[mciLedCount];
    };

    struct LoopState
    {
        int ovenType = 0;
        int fanIndex = 0;
        int sensorIndex = 0;
        int logCounter = 0;
        int fanErrorCounters[mciFanCount] = {0, 0, 0};
    };

    struct Snapshot
    {
        FanRecord fan;
        SensorRecord sensor;
        bool fanControl = false;
        bool sensorControl = false;
        bool ledControl = false;
        int chamberTemperature = 0;
    };

    void stopControl();
    void loadCalibration();
    void loadFanRecords();
    void loadSensorRecords();
    void loadLedTable();
    void printLedTable();

    bool runSubSteps(const LoopState& state, Snapshot& snapshot);
    bool takeSnapshot(const LoopState& state, Snapshot& snapshot);
    int readChamberTemperature();
    void checkSensor(LoopState& state, const Snapshot& snapshot);
    void controlFan(LoopState& state, const Snapshot& snapshot);
    static int getFanTemperature(const LoopState& state, const Snapshot& snapshot);
    void countFanError(LoopState& state, int fan, bool fanError);
    void switchFansOff();
    void updateLeds();
    void showLedTest();
    void showLedRow(LedRow& row);
    void switchLed(int led, int mode, int& blinkCounter);

    ILocalTranslationLayer& mTranslation;
    const OvenConfiguration& mConfiguration;
    bool mFanControl;
    bool mSensorControl;
    bool mLedControl;
    FanRecord mFans[mciFanCount];
    SensorRecord mSensors[mciSensorCount];
    LedRow mLedTable[mciLedRowCount];
    int miCurrentLedModes[mciLedCount];
    int miLedState;
    int miTestCounter;
    int miTestBlinkCounter;
};
