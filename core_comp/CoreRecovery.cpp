#include "core_comp/CoreRecovery.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "core_comp/CoreSystemClock.h"
#include "module_if/OvenConfiguration/Generated/AutoGenIf_Factory.h"

namespace OZR_BRX2 {

namespace {
// Without a real-time clock a start up to this many seconds before the last
// progress record is taken as a clock that lost the outage.
constexpr std::uint32_t kClockRecoveryWindow = 69;
// A sintering furnace off for longer has the runner check its temperature.
constexpr std::uint32_t kSinteringCheckAfter = 210;

const char* boolText(bool value)
{
    return value ? "true" : "false";
}
} // namespace

CoreRecovery::CoreRecovery(const CProgramFiles& programFiles, ICorePressure* pressure)
    : mProgramFiles(programFiles)
    , mpPressure(pressure)
{}

void CoreRecovery::loadSettings(const AutoGenIf_FactoryConfig& factory)
{
    mbDisabled = factory.mRecoveryDisable.value;
    mTemperatureLoss = factory.mRecoveryTempLoss.value;
    mbHasRtc = factory.mRecoveryHasRTC.value;
    mTimeGap = factory.mRecoveryTimeGap.value;
    ConsolePrintOut::printInfo("FACTORY RECOVERY: DISABLE %s TEMPERATURE LOSS %d°C RTC %s TIME LOSS %d secs\n",
                               boolText(mbDisabled), mTemperatureLoss, boolText(mbHasRtc), mTimeGap);
}

// A stamp of 0 was never written: the clock is left alone then.
void CoreRecovery::initStartTime(std::uint32_t runTimeStamp)
{
    if (mbHasRtc || runTimeStamp == 0) {
        mStartTime = CoreSystemClock::now();
        return;
    }
    mStartTime = runTimeStamp;
    ConsolePrintOut::printInfo("Clock time will be recovered from run time operational file (0x%8.8lX %lu).\n",
                               static_cast<unsigned long>(runTimeStamp), static_cast<unsigned long>(runTimeStamp));
    CoreSystemClock::setSystemTime(runTimeStamp);
}

bool CoreRecovery::checkPowerOutage(int vacuumCalibration)
{
    resetVacuumFrontEnd(vacuumCalibration);
    std::uint32_t stamp = 0;
    if (!findProgramStamp(stamp))
        return false;
    measureOffTime(stamp);
    restoreIfBoxMode();
    ConsolePrintOut::printInfo(
        "\n\t+-------------------------+\n\t| !POWER OUTAGE DETECTED! |\n\t+-------------------------+"
        "\n\n\tContinuing in a recovery state ...\n\n");
    return true;
}

// Without a real-time clock the off time is unknown; the runner checks the
// temperature it finds instead. The time gap allows an outage up to the gap
// on every oven.
CoreRecovery::Decision CoreRecovery::decide() const
{
    if (!mbHasRtc)
        return {true, true};
    const bool allowed = mOffTime <= static_cast<std::uint32_t>(mTimeGap < 0 ? 0 : mTimeGap);
    return {allowed, mbSintering && mOffTime > kSinteringCheckAfter};
}

void CoreRecovery::resetVacuumFrontEnd(int vacuumCalibration)
{
    if (!mpPressure)
        return;
    mpPressure->setCalibrationData(vacuumCalibration);
    mpPressure->setIfBoxMode(0);
    mpPressure->setRequestFlags(ICorePressure::RequestFlags{});
}

bool CoreRecovery::findProgramStamp(std::uint32_t& stamp)
{
    return !mbDisabled && mProgramFiles.programHeaderExists() && mProgramFiles.restoreProgramLastTime(stamp) == 0;
}

void CoreRecovery::measureOffTime(std::uint32_t stamp)
{
    if (mbHasRtc) {
        mOffTime = mStartTime > stamp ? mStartTime - stamp : 0;
        ConsolePrintOut::printInfo("Oven seems to have been off for %u seconds\n", mOffTime);
        return;
    }
    mOffTime = 0;
    ConsolePrintOut::printInfo("No RTC: We cannot detect how long the oven was off!\n");
    if (mStartTime < stamp && stamp - mStartTime <= kClockRecoveryWindow)
        recoverClockFromProgram(stamp);
}

void CoreRecovery::recoverClockFromProgram(std::uint32_t stamp)
{
    mStartTime = CoreSystemClock::now();
    if (mStartTime >= stamp)
        return;
    mStartTime = stamp;
    ConsolePrintOut::printInfo("Clock time will be recovered from a program file (0x%8.8lX %lu).\n",
                               static_cast<unsigned long>(stamp), static_cast<unsigned long>(stamp));
    CoreSystemClock::setSystemTime(stamp);
}

void CoreRecovery::restoreIfBoxMode()
{
    if (mpPressure && mProgramFiles.ifboxFileExists() && mpPressure->setIfBoxMode(1))
        mpPressure->setVacValve(0);
}

} // namespace OZR_BRX2
