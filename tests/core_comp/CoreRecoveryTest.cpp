/*
 * Tests how CoreRecovery decides, after a restart, whether an interrupted program may resume. The
 * fixture keeps a program header and a progress record with a timestamp in a temp dir through
 * CProgramFiles. It replaces the system clock setter with a lambda that records each requested
 * second count, so tests can see clock changes without touching the clock. decideAfter loads the
 * factory settings, sets the start time, writes a stamp that many seconds earlier, runs
 * checkPowerOutage and then decide. The tests vary the RTC flag, the time gap, sintering and the
 * disable flag.
 */
#include "core_comp/CoreRecovery.h"
#include "core_comp/CoreSystemClock.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "platform/SystemTime.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/FakeCoreParts.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using OZR_BRX2::CoreRecovery;

class CoreRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Records tv_sec instead of setting the clock and returns 0 as a successful set.
        SystemTime::setClockSetter([this](const timeval& time, const struct timezone*) {
            clockRequests.push_back(static_cast<long>(time.tv_sec));
            return 0;
        });
        // A one-phase program and a progress stamp at the current time, so checkPowerOutage finds
        // something to resume unless a test removes it.
        files.storeProgramHeader({OZR_BRX2::CProgramPhase()}, false);
        writeProgressStamp(OZR_BRX2::CoreSystemClock::now());
    }

    // Removes the lambda, which captures this, before the fixture is destroyed.
    void TearDown() override { SystemTime::setClockSetter(nullptr); }

    void writeProgressStamp(std::uint32_t stamp) const
    {
        OZR_BRX2::CProgramProgress progress;
        progress.timeStamp = stamp;
        const auto record = progress.toRecord();
        // The progress record is stored in the "progress" file as its raw bytes.
        dir.write("progress", QByteArray(reinterpret_cast<const char*>(record.data()), int(record.size())));
    }

    // A recovery with the factory's settings; the program's last progress
    // record is offSeconds before the start.
    CoreRecovery::Decision decideAfter(std::uint32_t offSeconds)
    {
        // The stamp is computed from startTime, so it can only be written after initStartTime.
        recovery.loadSettings(store.mFactory);
        recovery.initStartTime(0);
        writeProgressStamp(recovery.startTime() - offSeconds);
        // The 7 passed here is what the pressure fake later logs as setCalibrationData 7.
        EXPECT_TRUE(recovery.checkPowerOutage(7));
        // With an RTC the measured off time equals offSeconds; without one it is 0.
        EXPECT_EQ(recovery.offTime(), store.mFactory.mRecoveryHasRTC.value ? offSeconds : 0u);
        return recovery.decide();
    }

    testsupport::TempDir dir;
    OZR_BRX2::CProgramFiles files{dir.path().toStdString()};
    OvenConfiguration store;
    coretest::FakeCoreParts fakes;
    CoreRecovery recovery{files, &fakes.pressure};
    std::vector<long> clockRequests;
};

TEST_F(CoreRecoveryTest, WithoutRtcTheProgramAlwaysResumesWithTheTemperatureCheck)
{
    // Even 100000 seconds off, without an RTC, is allowed but with the temperature check.
    const CoreRecovery::Decision decision = decideAfter(100000);
    EXPECT_TRUE(decision.allowed);
    EXPECT_TRUE(decision.recoveryCheck);
    EXPECT_TRUE(fakes.log.contains("pressure.setCalibrationData 7"));
}

TEST_F(CoreRecoveryTest, WithRtcAnOutageUpToTheTimeGapResumes)
{
    // With a gap of 120, 120 seconds off resumes without the check and 121 is refused, so the gap
    // itself still counts as short.
    store.mFactory.mRecoveryHasRTC.value = true;
    store.mFactory.mRecoveryTimeGap.value = 120;
    const CoreRecovery::Decision shortOutage = decideAfter(120);
    EXPECT_TRUE(shortOutage.allowed);
    EXPECT_FALSE(shortOutage.recoveryCheck);
    EXPECT_FALSE(decideAfter(121).allowed);
}

TEST_F(CoreRecoveryTest, SinteringFurnaceChecksTheTemperatureAfterLongerOutages)
{
    store.mFactory.mRecoveryHasRTC.value = true;
    store.mFactory.mRecoveryTimeGap.value = 600;
    // Sintering with a gap of 600: 210 seconds needs no check, 211 needs it, and 601 is refused.
    recovery.setSintering(true);
    EXPECT_FALSE(decideAfter(210).recoveryCheck);
    const CoreRecovery::Decision longer = decideAfter(211);
    EXPECT_TRUE(longer.allowed);
    EXPECT_TRUE(longer.recoveryCheck);
    EXPECT_FALSE(decideAfter(601).allowed);
}

TEST_F(CoreRecoveryTest, NothingToResumeWithoutProgramOrWhenDisabled)
{
    // checkPowerOutage fails with a progress file too short to hold a record, fails without the
    // program file, passes once the header is back, and fails when recovery is disabled.
    recovery.loadSettings(store.mFactory);
    dir.write("progress", "short");
    EXPECT_FALSE(recovery.checkPowerOutage(0));
    writeProgressStamp(1);
    QFile::remove(dir.filePath("program"));
    EXPECT_FALSE(recovery.checkPowerOutage(0));
    files.storeProgramHeader({OZR_BRX2::CProgramPhase()}, false);
    EXPECT_TRUE(recovery.checkPowerOutage(0));
    store.mFactory.mRecoveryDisable.value = true;
    recovery.loadSettings(store.mFactory);
    EXPECT_FALSE(recovery.checkPowerOutage(0));
    // The vacuum front-end is prepared either way.
    EXPECT_EQ(fakes.log.count("pressure.setIfBoxMode 0"), 4u);
}

// Without a real-time clock a board that starts shortly before the last
// progress record lost the outage: its clock goes forward to the record.
TEST_F(CoreRecoveryTest, WithoutRtcTheClockIsTakenForwardToTheProgramsStamp)
{
    recovery.loadSettings(store.mFactory);
    // The start time is 100000 seconds ahead of now; a stamp 69 seconds later makes recovery set
    // the clock twice, to the start time and then to the stamp, and moves startTime to the stamp.
    const std::uint32_t runTimeStamp = OZR_BRX2::CoreSystemClock::now() + 100000;
    recovery.initStartTime(runTimeStamp);
    writeProgressStamp(runTimeStamp + 69);
    EXPECT_TRUE(recovery.checkPowerOutage(0));
    EXPECT_EQ(clockRequests, (std::vector<long>{runTimeStamp, runTimeStamp + 69}));
    EXPECT_EQ(recovery.startTime(), runTimeStamp + 69);

    // A fresh recovery, since the first one's start time has already moved; with the stamp 70
    // seconds later its startTime stays at runTimeStamp.
    CoreRecovery later(files, &fakes.pressure);
    later.loadSettings(store.mFactory);
    later.initStartTime(runTimeStamp);
    writeProgressStamp(runTimeStamp + 70);
    EXPECT_TRUE(later.checkPowerOutage(0));
    EXPECT_EQ(later.startTime(), runTimeStamp);
}

TEST_F(CoreRecoveryTest, InterfaceBoxProgramGetsItsModeBack)
{
    recovery.loadSettings(store.mFactory);
    // With the program saved as an interface box program, recovery turns the mode back on and
    // closes the vacuum valve.
    files.storeIfbox();
    EXPECT_TRUE(recovery.checkPowerOutage(0));
    EXPECT_TRUE(fakes.pressure.ifBoxMode);
    EXPECT_TRUE(fakes.log.contains("pressure.setVacValve 0"));

    // When the fake does not accept the mode, the valve call is left out.
    fakes.pressure.ifBoxModeAccepted = false;
    fakes.log.clear();
    EXPECT_TRUE(recovery.checkPowerOutage(0));
    EXPECT_FALSE(fakes.log.contains("pressure.setVacValve 0"));
}

} // namespace
