#pragma once

#include "controlUnit/CuLiftInterlock.h"
#include "controlUnit/CuPowerOutput.h"
#include "controlUnit/CuRegulatorSelection.h"
#include "controlUnit/CuSafetyChecks.h"
#include "controlUnit/CuSecurityRelay.h"
#include "controlUnit/CuTemperatureSensor.h"
#include "controlUnit/RegUtility.h"
#include "controlUnit/SemiSyncObjectList.h"
#include "controlUnit/ThreadBase.h"
#include "core_comp/CoreStandbyFlag.h"
#include "core_comp/ICoreControlUnit.h"
#include "core_comp/ICoreCycleControl.h"
#include "module_if/Translation/ILiftControlUnit.h"

#include <atomic>
#include <cstdint>

class OvenConfiguration;
class SemiSyncPeriod;
class TransClassPower;
class TransClassTemperature;

namespace OZR_BRX2 {
class ICoreLift;
}

// The oven's temperature control unit. Its thread runs two passes of about
// 490 ms per cycle: it reads the sensors, lets the active regulator compute
// the heater power on each full pass, checks the temperature against the
// absolute limit, sends the power to the heater power module, and wakes the
// threads registered for the cycle. Public operations come from other
// threads and take the shared lock.
class BaseAutomaticControl : public ThreadBase,
                             public SemiSyncObjectList,
                             public RegUtility,
                             public ILiftControlUnit,
                             public OZR_BRX2::ICoreControlUnit,
                             public OZR_BRX2::ICoreCycleControl
{
public:
    // What the status getters hand out, tenths of a degree.
    struct RegulationStatus
    {
        std::int32_t rawSetPoint = 0;
        std::int32_t smoothedSetPoint = 0;
        std::int32_t setPoint = 0;
        std::int32_t averaged = 0;
        std::int32_t current = 0;
        int outputPercent = 0;
        int regulatorIndex = 0;
    };

    // Lock, power module and configuration are shared and not owned; the
    // system configuration may be none.
    BaseAutomaticControl(IThreadMutex& mutex, TransClassPower* power, const OvenConfiguration& configuration,
                         OZR_BRX2::SysConfig* sysConfig);
    ~BaseAutomaticControl() override;

    // Starts the loop; without a first sensor error 2 is raised first.
    bool init();
    void stop();

    // The second module may be none; reads the control-unit group.
    void assignTemperatureSensors(TransClassTemperature* first, TransClassTemperature* second);
    // The lift front-end whose position every output calculation reads;
    // not owned. Until it is given, the position counts as unreadable.
    void setLiftFrontEnd(OZR_BRX2::ICoreLift* lift);
    bool setRegulator(int phaseType, int setPoint, int smoothedSetPoint, int rawSetPoint, int beginDegrees,
                      int endDegrees, int seconds) override;
    RegulatorRecord::Smoothing findSmoothing(int degrees);

    void setRegulationEnabled(bool enabled) override;
    void setSupervisedRegulation(bool enabled) override;
    bool isRegulating() override;
    void suppressOutput() override;
    // The heater's security relay; switching off also ends the regulation
    // and makes the default regulator the active one.
    void requestSecuritySwitch(bool on) override;
    void requestSecurityRelayDelayed(bool on) override;
    // The control-unit reset of the core: the offsets, regulation off and
    // the standby regulator at 0.
    bool resetRegulator(int factoryCompensation, int userCompensation) override;

    // -22 while the first sensor cannot be read; hands out its error code.
    int getTemperature(int& errorCode) override;
    bool getTemperatureUnified(int& temperature) override;
    RegulationStatus getRegulationStatus();
    void getSecondSensorTemperatures(int& averaged, int& current);
    // Readings of the first sensor so far.
    unsigned getTemperatureReadCount();
    std::int32_t getHeaterTemperature() const { return mPower.getHeaterTemperature(); }

    // Offsets in tenths of a degree for the first sensor's module, and the
    // second's when the settings ask for it; the factory offset adds the
    // control-unit file's modification.
    void setFactoryOffset(int offset);
    void setUserOffset(int offset);
    // The power module's heater current status, 0 when in order, or the
    // failed request's error number.
    int getPowerCurrentStatus() override;

    void registerCycleFlag(CycleFlag* flag) override;
    void unregisterCycleFlag(CycleFlag* flag) override;
    void waitForCycle(CycleFlag* flag) override;
    void getOutputState(bool& enabled, bool& known) override;
    int takeControlUnitError() override;

    int virtualLoop(void* argument) override;

private:
    void runPass(SemiSyncPeriod& period, bool full);
    // Sends the output unless a relay switch is pending; false then.
    bool updatePowerOutput(bool repeat, int& patternPosition);
    void regulate();
    void scheduleRegulator(int averaged, int current, int ambient);
    void calculateOutput(int setPoint, int averaged, int current, int ambient);
    // Reads the lift position and limits the output by it.
    int limitForLift(int percent);
    // The factory limits of the module's entry, tenths of a degree.
    void applyFactoryTemperatureLimits(TransClassTemperature* module, bool checked);
    CuSafetyChecks::Reading takeReading();
    void zeroOutput();
    bool isOutputOn() const;
    // The offset for both sensors' modules; false without a first one.
    bool assignOffset(int offset, void (TransClassTemperature::*assign)(int));

    IThreadMutex& mMutex;
    const OvenConfiguration& mConfiguration;
    bool mSyncDebug = false;
    bool mSintering = false;
    CuLiftInterlock mLiftInterlock;
    std::atomic<OZR_BRX2::ICoreLift*> mpLift{nullptr};
    CuTemperatureSensor mSensorA;
    CuTemperatureSensor mSensorB;
    TransClassPower* mpPowerModule;
    CuPowerOutput mPower;
    CuSecurityRelay mRelay;
    CuRegulatorSelection mSelection;
    CuSafetyChecks mSafety;
    int miLastRequestError = 0;
    bool mSupervised = false;
    bool mRegulationEnabled = false;
    bool mOutputSuppressed = true;
    int miOutputPercent = 0;
    unsigned muScheduleCalls = 0;
};
