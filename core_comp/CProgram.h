#pragma once

#include "core_comp/CCoreProcessdata.h"
#include "core_comp/CProgramFiles.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreThreadCallbacks.h"
#include "core_comp/ICoreCycleControl.h"
#include "core_comp/ICorePressure.h"
#include "core_comp/ICoreProcessReadings.h"
#include "core_comp/ICoreProgramRunner.h"
#include "core_comp/SetPointState.h"
#include "core_comp/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace OZR_BRX2 {

class ICoreCaptureControl;
class ICoreCompression;
class ICoreControlUnit;
class ICoreLift;
class ISetPointSource;
class SysConfig;

// Runs one firing program on its own thread, one program second per control
// cycle: prepares the downloaded phases, waits for temperatures, moves the
// lift, switches the vacuum, gives the regulator its set point, keeps the
// program, phase and vacuum clocks, stores the progress for a resumption
// after a power failure, writes one process-data row per second and, at a
// normal end, hands the finished command to the core.
class CProgram : public Thread, public ICoreProgramRunner
{
public:
    // The devices and services the runner works with. pressure is absent
    // (nullptr) on sintering furnaces; captureControl may be absent.
    // processReadings gives the device values of the process-data rows.
    struct Parts
    {
        CoreThreadCallbacks::ErrorSetter errorSetter;
        ICoreCycleControl& cycleControl;
        ICoreControlUnit& controlUnit;
        ISetPointSource& setPointSource;
        ICoreLift& lift;
        ICorePressure* pressure;
        ICoreCompression* compression;
        ICoreProcessReadings& processReadings;
        SysConfig& sysConfig;
        ICoreCaptureControl* captureControl;
    };

    explicit CProgram(const Parts& parts);
    ~CProgram() override;

    bool isRunning() override;
    void configureProgram(const CoreProgramDownload& download, const ByteVector& finishedCommand,
                          FinishedCallback finished) override;
    void configureProgramFromDisk(int outageSeconds, const ByteVector& finishedCommand, FinishedCallback finished,
                                  bool recoveryCheck, int allowedLoss) override;
    void reconfigureProgram(const CoreProgramDownload& download, FinishedCallback finished) override;
    void setProgramReplaced() override;
    void interruptProgram() override;
    void waitForProgramEnd() override;
    void checkRestoredPhases() override;
    void start() override;
    void setWaitTime(std::int32_t seconds) override;
    void stop() override;
    Status getStatus() override;

    // Neither resumed after a power failure nor reconfigured; logged.
    bool isStartedFirstTime() const;
    // A connect or disconnect of the panel, into the running program's
    // process data; nothing while no program runs.
    void recordConnectionEvent(bool connected);
    void run() override;

private:
    // Vacuum phases from this position on count the second vacuum part.
    static constexpr std::size_t kSecondVacuumPartPosition = 10;

    // configuration and end (CProgram.cpp)
    void clearForNewProgram();
    bool startsFirstTime() const;
    std::uint32_t sumOfDurations() const;
    void computeVacuumParts();
    bool secondVacuumPartReached() const;
    void storeHeaderAndTaskData();
    void storeProgress();
    void startProcessData();
    void writeProcessDataRow();
    void performProgramEnd();
    void endNightBurn();
    static void reportUnboundFinishedCallback();
    void raiseError(int error) const;
    void failProgram(int error);
    int measuredTemperature() const;

    // phase loop (CProgramPhaseLoop.cpp)
    void processBurnProgram();
    bool startBurnProgram();
    bool closeLiftForPreheat();
    bool awaitRecoveryWaitTime();
    void adjustForOutage();
    bool leaveCoolingHold(std::int32_t type);
    void restartAt(std::size_t position);
    void restartInLastCooling();
    void endProgramClocks();
    bool prepareProgram();
    void prepareFirstPhase(CProgramPhase& first);
    void runPhases();
    bool enterPhase(std::size_t index, bool& firstExecuted);
    void reportHeatOffPhase(std::size_t index) const;
    void runSeconds(const CProgramPhase& phase);
    // secondsRun: seconds of the phase run since this thread began it.
    void runOneSecond(const CProgramPhase& phase, std::uint32_t secondsRun);
    void endPhase();
    void loadVacuumClock(const CProgramPhase& phase);
    void beginPhase(const CProgramPhase& phase);
    void beginPressPhase(const CProgramPhase& phase);
    void preparePressPhases();
    void superviseSecondOfPress(const CProgramPhase& phase);
    void supervisePlunger();
    void waitForTemperature(const CProgramPhase& phase);
    void moveLiftForPhase(const CProgramPhase& phase);
    void waitPressWaitTime();
    bool vacuum2VacuumTransition(const CProgramPhase& phase) const;
    void paceSecond(std::uint64_t phaseStartMs, std::uint32_t elapsedAtStart);
    void waitForCycle();
    // A standby at degrees for seconds; failure is logged when refused.
    void setStandbyRegulator(int degrees, int seconds, const char* failure);

    // vacuum (CProgramVacuum.cpp)
    void handleVacuum();
    void waitUntilVacuumExhausted();
    // True when the vacuum runs or was started.
    bool switchOnVacuum(int percent, bool fastCoolDown);
    void switchOffVacuum(bool fastCoolDown);
    bool ifBoxMode() const;
    using RequestFlag = ICorePressure::RequestFlag;
    // The board requests with 1, the panel confirms with 2; polled once per
    // cycle, at most 10 times, then cleared to 0.
    bool awaitIfBoxConfirmation(RequestFlag flag, const char* waitLine);
    void superviseVacuum(const CProgramPhase& phase, std::uint32_t secondsRun);
    bool switchOffAtPhaseEnd() const;

    CoreThreadCallbacks mCallbacks;
    ICoreCycleControl& mCycleControl;
    ICoreControlUnit& mControlUnit;
    ISetPointSource& mSetPointSource;
    ICoreLift& mLift;
    ICorePressure* mpPressure;
    ICoreCompression* mpCompression;
    ICoreProcessReadings& mProcessReadings;
    SysConfig& mSysConfig;
    const CProgramFiles mFiles;
    CCoreProcessdata mProcessData;

    // Guards the configuration against the running program; held by the
    // thread from the start of its body until the program end.
    std::mutex mMutex;

    std::atomic<std::int32_t> mCurrentPhaseType;
    std::atomic<std::uint16_t> m_currentPhaseNumber;
    std::int32_t m_LastExecutedPhaseNumber;
    // The clocks count in 32 bits and are reported saturated at 65535.
    std::atomic<std::uint32_t> mTotalTime;
    std::uint32_t mVacuumTimeFirst;
    std::uint32_t mVacuumTimeSecond;
    std::atomic<std::uint32_t> mRemainingProgramTime;
    std::atomic<std::uint32_t> mElapsedProgramTime;
    std::atomic<std::uint32_t> mRemainingPhaseTime;
    std::atomic<std::uint32_t> mElapsedPhaseTime;
    std::atomic<std::uint32_t> mRemainingVacuumTime;
    std::atomic<std::uint32_t> mElapsedVacuumTime;
    std::atomic<std::uint8_t> mVacuumRunning;
    std::atomic<std::uint8_t> mPhaseVacuum;
    std::atomic<std::int32_t> mRegulatorTemperature;
    bool mbPressProgram;
    bool mbPressStarted;
    std::atomic<std::uint8_t> mPellets;
    // The plunger's last way in a COMPRESSION phase and the seconds it may
    // still stand before the phase is cut short.
    int mLastPlungerWay;
    int mPlungerTimeout;
    std::vector<CProgramPhase> mPhases;
    std::map<std::string, std::string> mTaskData;
    bool mbFastCoolDown;
    bool mbNightBurn;
    FinishedCallback mFinished;
    ByteVector mFinishedCommand;
    std::int32_t mReconfiguredPhase;
    std::atomic<bool> mbProgramReplaced;
    std::atomic<bool> mbStopRequested;
    std::uint16_t mFirstProgramPhase;
    // The second vacuum part has been loaded early in this program.
    bool mbSecondVacuumPartLoaded;
    int mOutageSeconds;
    bool mbRestarted;
    bool mbRecoveryCheckPending;
    int mAllowedRecoveryLoss;
    std::atomic<std::uint8_t> mStartTemperatureReached;
    std::atomic<std::int32_t> mWaitTime;
    const bool mbSintering;
    const bool mbHeatOffEnabled;
    const std::int32_t mHeatOffSeconds;
    const std::int32_t mStandbyReachedMargin;
    SetPointState mSetPoint;
    ICoreCycleControl::CycleFlag mCycleFlag;
};

} // namespace OZR_BRX2
