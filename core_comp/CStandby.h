#pragma once

#include "core_comp/CStandbyMarker.h"
#include "core_comp/CoreThreadCallbacks.h"
#include "core_comp/ICoreCycleControl.h"
#include "core_comp/ICorePressure.h"
#include "core_comp/ICoreStandby.h"
#include "core_comp/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace OZR_BRX2 {

class ICoreLift;
class SysConfig;

// Standby in the core state STANDBY: places the lift, holds the standby
// temperature and, in the fast cool-down variant, first pulls a hot oven
// down with the vacuum pump. The core sets the mode, starts the thread in
// the STANDBY entry and clears and interrupts it in the STANDBY exit.
class CStandby : public Thread, public ICoreStandby
{
public:
    // pressure is absent (nullptr) on sintering furnaces.
    CStandby(CoreThreadCallbacks::StateGetter stateGetter, CoreThreadCallbacks::ErrorSetter errorSetter,
             ICoreCycleControl& cycleControl, ICoreLift& lift, ICorePressure* pressure, SysConfig& sysConfig);
    ~CStandby() override;

    // 1: the next run is a fast cool-down standby. Waits while a run holds
    // the standby, so the core sets it before it starts the thread.
    void setFastCooldownMode(std::uint8_t mode);
    void setLiftAt80(bool enabled) override;

    bool isActive() override;
    void clearActive() override;
    // Marks the standby active and starts a run; a run still finishing
    // after an earlier exit is waited for first, so the new one is not lost.
    void start() override;
    void interrupt() override;
    void run() override;

    // 0 when the pump runs (or the interface box confirmed), else -1.
    int switchOnVacuum();
    void switchOffVacuum();

    void writeStandbyMarker() const { mMarker.writeStandbyMarker(); }
    void removeStandbyMarker() const { mMarker.removeStandbyMarker(); }
    bool standbyActiveFileExists() const { return mMarker.standbyActiveFileExists(); }

private:
    void runSteps();
    void cleanUp();
    int setUp();
    void placeLift();
    int standbyTemperature() const;
    bool setStandbyRegulator();
    // False when the run has been interrupted.
    bool step();
    void stepFastCooldown();
    void stepFirstStandbyClose();
    int measuredTemperature();

    using RequestFlag = ICorePressure::RequestFlag;
    // Requests the interface box's confirmation: the flag is set to 1, the
    // panel answers 2; polled once per second, at most 10 times, then 0.
    bool awaitIfBoxConfirmation(RequestFlag flag, const char* waitLine);

    CoreThreadCallbacks mCallbacks;
    ICoreCycleControl& mCycleControl;
    ICoreLift& mLift;
    ICorePressure* mpPressure;
    SysConfig& mSysConfig;
    const CStandbyMarker mMarker;
    // Held by the thread while standby runs; serialises the mode setters.
    std::mutex mMutex;
    // 1 while a close of the lift ordered by standby is under way.
    std::uint8_t mLiftClosed;
    // Seconds of the current run, counted per cycle.
    int mStandbySeconds;
    std::uint8_t mFastCooldownMode;
    // Set when the run's set-up found the oven too hot and started cooling.
    bool mCoolingDown;
    std::uint8_t mLiftAt80;
    std::atomic<bool> mActive;
    const bool mbSintering;
    // The standby temperature T in degrees of the current run.
    int mTemperature;
    ICoreCycleControl::CycleFlag mCycleFlag;

    // 0 before the first standby of the process, 1 while it runs, 2 after.
    static std::atomic<int> smFirstStandby;
    static std::atomic<unsigned> smSteps;
};

} // namespace OZR_BRX2
