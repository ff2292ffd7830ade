#pragma once

#include "controlUnit/ThreadBase.h"
#include "core_comp/ICoreVacuumModule.h"
#include "module_if/Translation/Ozri2017Devices.h"

#include <string>

class CppCallbackWithoutBoost;
class IVacuumControlUnit;
class IVacuumLiftPartner;
class OvenConfiguration;
class TransClassPower;

// The vacuum system on /dev/kx_oven_vacuum: the pressure sensor module with
// its vacuum and out valves, and the pump, which the power module switches.
// Pressures are relative vacuum in hPa (0 at ambient pressure): the module's
// reading minus the sensor bias, never below 0; callers see percent of the
// nominal vacuum. The module's own thread runs one regulation (500 ms
// steps) or one calibration (1 s steps) at a time; while a calibration or
// the lift's reference run goes on, requests are refused with 11 except
// the reads answered from members.
class TransClassVacuum : public ThreadBase, public Ozri2017Devices, public OZR_BRX2::ICoreVacuumModule
{
public:
    enum CalibrationState
    {
        NVC_NONE = 0,
        NVC_START_VACUUM = 1,
        NVC_RELATIVE_VACUUM = 2,
        NVC_VACUUM_TEMP = 3,
        NVC_EVAC_TIME = 4,
        NVC_LEAKAGE = 5,
        NVC_GENTLY_FINISH = 6,
        NVC_READY = 7,
    };

    // Ambient pressure, the nominal vacuum until a calibration found one.
    static const int mciAmbientHpa = 1013;

    // Nothing is owned; translation receives the core state and errors.
    TransClassVacuum(int instanceIndex, CppCallbackWithoutBoost& translation, IThreadMutex& deviceLock,
                     IVacuumControlUnit& controlUnit, TransClassPower& power, OvenConfiguration& configuration);
    ~TransClassVacuum() override;

    int virtualLoop(void* argument) override;
    void closeDevice() override;
    bool openDevice(int address) override;
    int ioctlDevice(unsigned long request, std::intptr_t argument) override;
    bool loadFactorySettings(int unused) override;
    const char* getDevicePath() const override;

    // Set and cleared by the translation layer; null until then.
    void setLiftPartner(IVacuumLiftPartner* lift);

    int switchVacuum(bool pump, bool vacuumValve, bool outValve) override;
    // ENUM_VAC_MOD_GET_A_PRESS or ENUM_VAC_MOD_GET_A_PRESS_AV less the bias.
    int getCorrectedPressure(unsigned long request, int& pressure, int bias);
    bool isCalibrationRunning();
    void enableLeakageTest(bool on);
    // The complete calibration of the core's calibration state.
    int startCoreCalibration() override;
    void stopVacuumWork() override;
    // Of the last pressure request: hPa and percent of the nominal vacuum.
    void getLastPressure(int& pressure, int& percent);

private:
    struct CalibrationRun;

    int initModule(std::intptr_t argument);
    int answerFromMembers(unsigned long request, int* output);
    int answerLastPercent(unsigned long request, int* output);
    int answerPercent(unsigned long request, int* output);
    int handleRequest(unsigned long request, std::intptr_t argument);
    int switchMode(int mode);
    bool isReferenceRunActive();
    bool refuseDuringCalibration(unsigned long request);
    int restartThread(CalibrationState state, bool full, bool regulation);
    int startRegulation();
    int startCalibration(CalibrationState state, bool full);
    int switchPump(bool on);
    int sendValve(unsigned long request, int value);
    void clearWork();
    void checkNominal();
    void printFactorySettings();

    // The regulation, on the thread.
    void runRegulation();
    int regulationStep(int step, int nominal, int bias, int& valves, bool& over);

    // The calibration, on the thread.
    void runCalibration();
    bool closeLift(IVacuumLiftPartner& lift);
    int waitForClosedLift(IVacuumLiftPartner& lift);
    bool calibrationStep(CalibrationRun& run);
    bool readCalibrationPressures(CalibrationRun& run);
    void runState(CalibrationRun& run);
    void startVacuum(CalibrationRun& run);
    void measureRelativeVacuum(CalibrationRun& run);
    void finishRelativeVacuum(CalibrationRun& run);
    void enterVacuumTemperature(CalibrationRun& run);
    void heatForEvacuation(CalibrationRun& run);
    void measureEvacuationTime(CalibrationRun& run);
    void testLeakage(CalibrationRun& run);
    void holdLeakage(CalibrationRun& run);
    void endLeakage(CalibrationRun& run, bool result);
    void finishGently(CalibrationRun& run);
    void finishReady(CalibrationRun& run);
    void printStep(const char* name, const CalibrationRun& run);
    void goTo(CalibrationRun& run, CalibrationState state, bool finish);
    void keepSwitchResult(CalibrationRun& run, int result);
    CalibrationState nextAfterRelativeVacuum();
    int stateLimit(const CalibrationRun& run, CalibrationState state);
    void releaseHold();
    IVacuumLiftPartner* liftPartner();
    int saveCalSettings(CalibrationState state);
    void storeCalibrationValues(CalibrationState state, int index);

    CppCallbackWithoutBoost& mTranslation;
    IVacuumControlUnit& mControlUnit;
    TransClassPower& mPower;
    OvenConfiguration& mConfiguration;
    IVacuumLiftPartner* mpLift;
    bool mFullCalibration;
    int miLastPressure;
    int miLastPercent;
    CalibrationState mCalibrationState;
    bool mRegulationActive;
    int miRegulationSetValue;
    int miNominal;
    int miOffset;
    int miMaximum;
    int miVacuumTime;
    int miEvacuationTime;
    int miLeakWait;
    bool mLeakageResult;
    bool mEvacuationMeasurement;
    bool mLeakageTest;
    int miLeakDifference;
    int miSamples;
    int miConversionTime;
    int miStableSamples;
    int miStableDifference;
    int miStableLow;
    int miVacuumWait;
    bool mEasyStable;
    std::string mTestTimeStamp;
};
