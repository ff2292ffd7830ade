#pragma once

#include "core_comp/CProgramFiles.h"
#include "core_comp/ICorePressure.h"

#include <cstdint>

class AutoGenIf_FactoryConfig;

namespace OZR_BRX2 {

// Resuming a firing program after a power failure: the factory's recovery
// settings, the start time of the board, the power-outage check at start-up
// and the decision whether the program may go on.
class CoreRecovery
{
public:
    struct Decision
    {
        bool allowed;
        // The runner compares set point and measured temperature in the
        // first second after resuming.
        bool recoveryCheck;
    };

    CoreRecovery(const CProgramFiles& programFiles, ICorePressure* pressure);

    void loadSettings(const AutoGenIf_FactoryConfig& factory);
    void setSintering(bool sintering) { mbSintering = sintering; }
    // Without a real-time clock the board's clock is taken back to the last
    // time stamp of the run-time counters (seconds since 1970).
    void initStartTime(std::uint32_t runTimeStamp);

    // True when a program was running when the power failed and is to be
    // resumed. Prepares the vacuum front-end either way.
    bool checkPowerOutage(int vacuumCalibration);
    Decision decide() const;

    std::uint32_t startTime() const { return mStartTime; }
    std::uint32_t offTime() const { return mOffTime; }
    int temperatureLoss() const { return mTemperatureLoss; }

private:
    void resetVacuumFrontEnd(int vacuumCalibration);
    bool findProgramStamp(std::uint32_t& stamp);
    void measureOffTime(std::uint32_t stamp);
    void recoverClockFromProgram(std::uint32_t stamp);
    void restoreIfBoxMode();

    const CProgramFiles& mProgramFiles;
    ICorePressure* mpPressure;
    bool mbDisabled = false;
    int mTemperatureLoss = 0;
    bool mbHasRtc = false;
    int mTimeGap = 0;
    bool mbSintering = false;
    std::uint32_t mStartTime = 0;
    std::uint32_t mOffTime = 0;
};

} // namespace OZR_BRX2
