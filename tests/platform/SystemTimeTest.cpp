/*
 * Tests SystemTime, which parses date and time texts, sets the system clock, changes the time zone
 * and works with a clock device. The fixture puts every test in a known POSIX zone and installs a
 * clock setter that records each call. Through mOnSet, the setter can fail a call or change the
 * zone during it. Results and errors come out as printed text, so standard output and standard
 * error are captured and compared exactly or by pattern. The device tests place the device path
 * under a temporary root through SystemPaths, or give no device at all.
 */
#include "platform/SystemTime.h"

#include "platform/SystemPaths.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

using testsupport::StdStreamCapture;

namespace {

// The start of the local date in UTC0, which the date-only test subtracts to find the time of day
// that was kept.
const time_t mcMay5th2021 = 1620172800;                       // 2021-05-05 00:00:00 UTC
// 25630 is 7 h (25200 s) plus 7 min (420 s) plus 10 s: what a local text of 07:07:10 on this date
// must give in UTC0.
const time_t mcMay5th2021At070710 = mcMay5th2021 + 25630;     // 07:07:10
// Used to change the zone under a running operation, and to check an offset of 7200 s with
// daylight saving on.
const char* const mcszAlwaysSummer = "ABC-1DEF,J1/0,J365/25"; // UTC+2, daylight saving all year

// tzset makes the C library take up the new TZ value, so the conversions that follow use this
// zone.
void setZone(const char* zone)
{
    setenv("TZ", zone, 1);
    tzset();
}

// One recorded setter call: the time handed over, whether a zone pointer came with it, and a copy
// of that zone, left zeroed when none came.
struct SetCall
{
    timeval time;
    bool hasZone;
    struct timezone zone;
};

// Every test runs in a known zone, and the system clock is never set: the
// clock setter records the calls instead.
class SystemTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        // An unset TZ is saved as empty text, and TearDown restores that.
        mSavedZone = zone ? zone : "";
        setZone("UTC0");
        // The lambda copies the pointed-to zone, so the record does not rest on the pointer after
        // the call returns.
        SystemTime::setClockSetter([this](const timeval& time, const struct timezone* zone) {
            struct timezone recorded = {};
            if (zone)
                recorded = *zone;
            mCalls.push_back(SetCall{time, zone != nullptr, recorded});
            // mOnSet lets a test choose the setter's result, as a refused settimeofday would give,
            // or change the zone mid-operation. Without it, every call succeeds with 0.
            if (mOnSet)
                return mOnSet();
            return 0;
        });
    }

    void TearDown() override
    {
        // Removes the setter, the zone and the path root so that nothing a test set reaches the
        // next test.
        SystemTime::setClockSetter(nullptr);
        setZone(mSavedZone.c_str());
        platform::SystemPaths::setRoot(QString());
    }

    // Setter calls in order; their count shows whether a text was refused before the clock was
    // reached.
    std::vector<SetCall> mCalls;
    std::function<int()> mOnSet;
    std::string mSavedZone;
};

// One text with the fields it should give. An empty error means parsing must succeed; otherwise
// the fields are unused and the error is the exact text expected on standard error.
struct ParseCase
{
    const char* text;
    int year, month, day, hour, minutes, seconds;
    const char* error;
};

class SystemTimeParseTest : public ::testing::TestWithParam<ParseCase>
{
};

// Parsing starts from 11:22:33 on 1 January 2010.
TEST_P(SystemTimeParseTest, ParsesAndChecksTheText)
{
    const ParseCase& c = GetParam();
    tm time{};
    // tm_year counts from 1900 and tm_mon from 0, so 110 with month 0 is 1 January 2010; fields a
    // text leaves out keep these values.
    time.tm_year = 110;
    time.tm_mday = 1;
    time.tm_hour = 11;
    time.tm_min = 22;
    time.tm_sec = 33;
    // Capturing before the call lets the check see every error line ParseDateTime prints, and an
    // empty text when it prints none.
    StdStreamCapture err(STDERR_FILENO);
    const bool parsed = SystemTime::ParseDateTime(time, c.text);
    EXPECT_EQ(err.text(), QByteArray(c.error));
    EXPECT_EQ(parsed, c.error[0] == '\0');
    // Expected values are put in tm's form: 2021-05 becomes tm_year 121 and tm_mon 4.
    const int expected[] = {c.year - 1900, c.month - 1, c.day, c.hour, c.minutes, c.seconds};
    const int actual[] = {time.tm_year, time.tm_mon, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec};
    // On failure only the hour is checked. Still being 11 shows that a refused text such as
    // 2021-02-29 10:00:00 did not write its hour 10 into the time.
    if (parsed)
        EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(actual)));
    else
        EXPECT_EQ(time.tm_hour, 11);
}

// "2021.05.05 07.07" keeps seconds 33, and "2021/05/05" keeps 11:22:33. Tabs and spaces may
// separate date and time, and text after a full stamp is ignored. 2000 and 2400 are multiples of
// 400 and take 29 February; 2100 does not. Single-digit fields, years before 2000, and an empty or
// null text are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, SystemTimeParseTest,
    ::testing::Values(ParseCase{"2021-05-05 07:07:10", 2021, 5, 5, 7, 7, 10, ""},
                      ParseCase{"2021.05.05 07.07", 2021, 5, 5, 7, 7, 33, ""},
                      ParseCase{"2021/05/05", 2021, 5, 5, 11, 22, 33, ""},
                      ParseCase{"20210505 070710", 2021, 5, 5, 7, 7, 10, ""},
                      ParseCase{"2021-05-05 08", 2021, 5, 5, 8, 22, 33, ""},
                      ParseCase{"2021-05-05\t 08:09-", 2021, 5, 5, 8, 9, 33, ""},
                      ParseCase{"2021-05-05 07:07:10.999 junk", 2021, 5, 5, 7, 7, 10, ""},
                      ParseCase{"2000-02-29", 2000, 2, 29, 11, 22, 33, ""},
                      ParseCase{"2400-02-29 23:59:59", 2400, 2, 29, 23, 59, 59, ""},
                      ParseCase{"2021-02-29 10:00:00", 0, 0, 0, 0, 0, 0, "ERROR: Invalid day: 29 (month 2)\n"},
                      ParseCase{"2100-02-29", 0, 0, 0, 0, 0, 0, "ERROR: Invalid day: 29 (month 2)\n"},
                      ParseCase{"2021-04-31", 0, 0, 0, 0, 0, 0, "ERROR: Invalid day: 31 (month 4)\n"},
                      ParseCase{"2021-01-00", 0, 0, 0, 0, 0, 0, "ERROR: Invalid day: 0\n"},
                      ParseCase{"1999-12-31", 0, 0, 0, 0, 0, 0, "ERROR: Invalid year: 1999 (expected 2k+)\n"},
                      ParseCase{"2021-13-01", 0, 0, 0, 0, 0, 0, "ERROR: Invalid month: 13\n"},
                      ParseCase{"2021-00-01", 0, 0, 0, 0, 0, 0, "ERROR: Invalid month: 0\n"},
                      ParseCase{"2021-01-01 24:00", 0, 0, 0, 0, 0, 0, "ERROR: Invalid hour: 24\n"},
                      ParseCase{"2021-01-01 23:60", 0, 0, 0, 0, 0, 0, "ERROR: Invalid minutes: 60\n"},
                      ParseCase{"2021-01-01 23:59:60", 0, 0, 0, 0, 0, 0, "ERROR: Invalid seconds: 60\n"},
                      ParseCase{"2021-5-05", 0, 0, 0, 0, 0, 0, "ERROR: Invalid time or date format\n"},
                      ParseCase{"2021-05-05 7:00", 0, 0, 0, 0, 0, 0, "ERROR: Invalid time or date format\n"},
                      ParseCase{"2021-05-05x", 0, 0, 0, 0, 0, 0, "ERROR: Invalid time or date format\n"},
                      ParseCase{"", 0, 0, 0, 0, 0, 0, "ERROR: Invalid time or date format\n"},
                      ParseCase{nullptr, 0, 0, 0, 0, 0, 0, "ERROR: Invalid time or date format\n"}));

TEST(SystemTimeDecimalTest, ReadsExactlyTheDigitsAsked)
{
    int value = -1;
    // Zero digits succeed on any text, even an empty one. Too few digits, or a non-digit among
    // them, fails and leaves the value at -1.
    EXPECT_TRUE(SystemTime::ParseDecimal(&value, "", 0));
    EXPECT_FALSE(SystemTime::ParseDecimal(&value, "", 2));
    EXPECT_FALSE(SystemTime::ParseDecimal(&value, "1", 2));
    EXPECT_FALSE(SystemTime::ParseDecimal(&value, "1a", 2));
    EXPECT_EQ(value, -1);
    // Exactly four characters are read, so the x is never looked at and the leading zero is taken:
    // 0429 gives 429.
    EXPECT_TRUE(SystemTime::ParseDecimal(&value, "0429x", 4));
    EXPECT_EQ(value, 429);
}

// A zone to install, and the seconds the setter must get for local 2021-05-05 07:07:10 in it.
struct ZoneCase
{
    const char* zone;
    time_t expected;
};

// Also derives from the fixture, so each zone case runs with the recording setter and the zone
// restored afterwards.
class SystemTimeZoneSetTest : public SystemTimeTest, public ::testing::WithParamInterface<ZoneCase>
{
};

// The text is local time of the zone in force.
TEST_P(SystemTimeZoneSetTest, SetTimeHandsTheLocalTimeToTheClock)
{
    // Set after SetUp's UTC0, so this is the zone in force when SetTime converts the text.
    setZone(GetParam().zone);
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_TRUE(SystemTime::SetTime("2021-05-05 07:07:10"));
    ASSERT_EQ(mCalls.size(), 1u);
    EXPECT_EQ(mCalls[0].time.tv_sec, GetParam().expected);
    EXPECT_EQ(mCalls[0].time.tv_usec, 0);
    // A plain time set hands over no zone pointer, so only the time changes.
    EXPECT_FALSE(mCalls[0].hasZone);
    // The line shows the set time with dots and its seconds in hexadecimal, such as 0x6092441E in
    // UTC0.
    char expectedLine[64];
    std::snprintf(expectedLine, sizeof expectedLine, "SYSTEM\tTime set:\t2021.05.05 07:07:10\t(0x%lX)\n",
                  static_cast<unsigned long>(GetParam().expected));
    EXPECT_TRUE(out.text().contains(expectedLine));
}

// A POSIX offset counts hours west of UTC. XYZ-2 is two hours east, so local 07:07:10 is 05:07:10
// UTC, 7200 s earlier. EST5 is five hours west, 18000 s later. The always-summer zone gives the
// same as XYZ-2.
INSTANTIATE_TEST_SUITE_P(Zones, SystemTimeZoneSetTest,
                         ::testing::Values(ZoneCase{"UTC0", mcMay5th2021At070710},
                                           ZoneCase{"XYZ-2", mcMay5th2021At070710 - 7200},
                                           ZoneCase{"EST5", mcMay5th2021At070710 + 5 * 3600},
                                           ZoneCase{mcszAlwaysSummer, mcMay5th2021At070710 - 7200}));

TEST_F(SystemTimeTest, SetTimePrintsTheSetTimeAndTheCurrentTime)
{
    StdStreamCapture out(STDOUT_FILENO);
    ASSERT_TRUE(SystemTime::SetTime("2021-05-05 07:07:10"));
    const QString text = QString::fromUtf8(out.text());
    // The stamp matches any time, because the now lines read the real clock, which the recording
    // setter leaves untouched.
    const QString stamp = QStringLiteral("\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d");
    const QString now = QStringLiteral("SYSTEM\tGMT now:\t%1\t\\[TZ=0 'GMT' DST=N\\]\n"
                                       "SYSTEM\tLocal now:\t%1\t\\[TZ=0 'UTC' DST=N\\]\n")
                            .arg(stamp);
    // The now lines come both before and after the set line; 0x6092441E is 1620198430, the value
    // of mcMay5th2021At070710.
    EXPECT_TRUE(
        QRegularExpression("^" + now + "SYSTEM\tTime set:\t2021\\.05\\.05 07:07:10\t\\(0x6092441E\\)\n" + now + "$")
            .match(text)
            .hasMatch())
        << text.toStdString();
}

TEST_F(SystemTimeTest, DateAloneKeepsTheTimeOfDay)
{
    StdStreamCapture out(STDOUT_FILENO);
    // The bounds come from the clock the setter reads; time() may lag it by
    // a tick across a second boundary.
    timeval before{};
    gettimeofday(&before, nullptr);
    ASSERT_TRUE(SystemTime::SetTime("2021-05-05"));
    timeval after{};
    gettimeofday(&after, nullptr);
    ASSERT_EQ(mCalls.size(), 1u);
    // In UTC0 the date 2021-05-05 starts at mcMay5th2021, so this difference is the time of day
    // that was kept.
    const time_t timeOfDay = mCalls[0].time.tv_sec - mcMay5th2021;
    // Real times of day before and after the call. When the call crosses midnight, low exceeds
    // high (say 86399 and 0), and the kept time must lie at or after low or at or before high.
    const time_t low = before.tv_sec % 86400;
    const time_t high = after.tv_sec % 86400;
    EXPECT_TRUE(low <= high ? timeOfDay >= low && timeOfDay <= high : timeOfDay >= low || timeOfDay <= high)
        << "time of day " << timeOfDay << " s, expected from " << low << " s to " << high << " s";
}

TEST_F(SystemTimeTest, SetDateTimeChecksTheValues)
{
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_TRUE(SystemTime::SetDateTime(2021, 5, 5, 7, 7, 10));
    // 29 February 2021 is refused while checking, before any setter call, so only the first date
    // is recorded.
    EXPECT_FALSE(SystemTime::SetDateTime(2021, 2, 29, 7, 7, 10));
    EXPECT_EQ(err.text(), QByteArray("ERROR: Invalid day: 29 (month 2)\n"));
    ASSERT_EQ(mCalls.size(), 1u);
    EXPECT_EQ(mCalls[0].time.tv_sec, mcMay5th2021At070710);
}

TEST_F(SystemTimeTest, RefusedClockIsReported)
{
    mOnSet = [] {
        // The setter fails as settimeofday does without the right to set the clock; errno EPERM is
        // numbered 1 in the error line.
        errno = EPERM;
        return -1;
    };
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(SystemTime::SetTime("2021-05-05 07:07:10"));
    EXPECT_EQ(err.text(), QByteArray("ERROR: settimeofday() failed (1 - Operation not permitted)\n"));
    // No Time set line follows a refused call, so that line reports only a set that took place.
    EXPECT_FALSE(out.text().contains("Time set"));
}

TEST_F(SystemTimeTest, TimeZoneOffsetIsHandedToTheClockWithTheCurrentTime)
{
    StdStreamCapture out(STDOUT_FILENO);
    // The bounds come from the clock the setter reads; time() may lag it by
    // a tick across a second boundary.
    timeval before{};
    gettimeofday(&before, nullptr);
    // -3600 s becomes tz_minuteswest -60 (-3600 / 60), handed over with tz_dsttime 1 and the time
    // of the call.
    ASSERT_TRUE(SystemTime::SetTimeZoneOffset(-3600));
    timeval after{};
    gettimeofday(&after, nullptr);
    ASSERT_EQ(mCalls.size(), 1u);
    EXPECT_TRUE(mCalls[0].hasZone);
    EXPECT_EQ(mCalls[0].zone.tz_minuteswest, -60);
    EXPECT_EQ(mCalls[0].zone.tz_dsttime, 1);
    // The time handed over is the current clock's, so it lies between the readings taken around
    // the call.
    EXPECT_GE(mCalls[0].time.tv_sec, before.tv_sec);
    EXPECT_LE(mCalls[0].time.tv_sec, after.tv_sec);
}

TEST_F(SystemTimeTest, SetTimeZoneChangesTheLocalZone)
{
    StdStreamCapture out(STDOUT_FILENO);
    // Only the zone changes: the setter is never called, and the now lines are printed both under
    // UTC and under XYZ, 7200 s east.
    ASSERT_TRUE(SystemTime::SetTimeZone("XYZ-2"));
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("SYSTEM\tGMT now:\t"), 2);
    EXPECT_EQ(text.count("\t[TZ=0 'UTC' DST=N]\n"), 1);
    EXPECT_TRUE(text.endsWith("\t[TZ=7200 'XYZ' DST=N]\n"));
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(SystemTimeTest, NullTimeZoneIsRefused)
{
    StdStreamCapture err(STDERR_FILENO);
    // The refusal is reported as a setenv failure with errno 22, and the call fails.
    EXPECT_FALSE(SystemTime::SetTimeZone(nullptr));
    EXPECT_EQ(err.text(), QByteArray("ERROR: setenv() failed (22 - Invalid argument)\n"));
}

TEST_F(SystemTimeTest, DstFlagReportsOffsetAndSummerTime)
{
    int offset = 0;
    bool dst = false;
    StdStreamCapture out(STDOUT_FILENO);
    // In UTC0 the offset is 0 with no daylight saving; in the always-summer zone it is 7200 s with
    // daylight saving.
    ASSERT_TRUE(SystemTime::GetDstFlag(&offset, &dst));
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(dst);
    setZone(mcszAlwaysSummer);
    ASSERT_TRUE(SystemTime::GetDstFlag(&offset, &dst));
    EXPECT_EQ(offset, 7200);
    EXPECT_TRUE(dst);
    const QByteArray text = out.text();
    // Each query prints a GMT line but never a local line.
    EXPECT_EQ(text.count("SYSTEM\tGMT now:"), 2);
    EXPECT_FALSE(text.contains("Local now"));
}

TEST_F(SystemTimeTest, GmtTextIsCutToTheBuffer)
{
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    char full[32];
    char cut[5];
    ASSERT_TRUE(SystemTime::GetGMTime(full, sizeof full));
    // A buffer of 5 holds four characters and the terminator, so the cut text is the first four of
    // the full one, the year.
    ASSERT_TRUE(SystemTime::GetGMTime(cut, sizeof cut));
    // A null buffer and a size of 0 each print one error line and fail.
    EXPECT_FALSE(SystemTime::GetGMTime(nullptr, 32));
    EXPECT_FALSE(SystemTime::GetGMTime(full, 0));
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(full).hasMatch()) << full;
    EXPECT_EQ(std::string(cut), std::string(full, 4));
    EXPECT_EQ(err.text(), QByteArray("ERROR: Invalid buffer pointer\nERROR: Invalid buffer pointer\n"));
}

TEST_F(SystemTimeTest, MissingClockDeviceIsReported)
{
    testsupport::TempDir root;
    // The root sends /dev/rtc0 into the empty temporary directory, where no such device exists.
    platform::SystemPaths::setRoot(root.path());
    // Capture starts before construction, so the text holds what construction, SetRTC and CloseRTC
    // print together: the failed open with ENOENT, then one line about the missing handle.
    StdStreamCapture err(STDERR_FILENO);
    SystemTime rtc("/dev/rtc0");
    EXPECT_FALSE(rtc.SetRTC("2021-05-05"));
    rtc.CloseRTC();
    EXPECT_EQ(err.text(), "ERROR: open( " + root.localPath("dev/rtc0") +
                              " ) failed (2 - No such file or directory)\nERROR: No open device handle\n");
}

TEST_F(SystemTimeTest, DeviceThatIsNoClockFailsToRead)
{
    testsupport::TempDir root;
    // An empty regular file opens as the device, but it answers no RTC_RD_TIME ioctl, so reading
    // the clock fails with ENOTTY, 25.
    root.write("dev/rtc0", QByteArray());
    platform::SystemPaths::setRoot(root.path());
    SystemTime rtc("/dev/rtc0");
    // Captured after construction, so only SetRTC's output is compared.
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(rtc.SetRTC("2021-05-05"));
    EXPECT_TRUE(
        QRegularExpression("^ERROR: ioctl\\( \\d+, RTC_RD_TIME \\) failed \\(25 - Inappropriate ioctl for device\\)\n$")
            .match(QString::fromUtf8(err.text()))
            .hasMatch());
}

TEST_F(SystemTimeTest, LocalToClockDeviceNeedsAValidText)
{
    // No device is given; every call below fails before a device would be needed.
    SystemTime rtc(nullptr);
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    // An empty text is reported as an invalid pointer, the same as null. 30 February fails inside
    // SetTime, which adds its own failure line.
    EXPECT_FALSE(rtc.Local2System_Local2RTC(""));
    EXPECT_FALSE(rtc.Local2System_Local2RTC("2021-02-30"));
    EXPECT_FALSE(rtc.Local2System_GMT2RTC(nullptr));
    EXPECT_EQ(err.text(), QByteArray("ERROR: Invalid time string pointer\n"
                                     "ERROR: Invalid day: 30 (month 2)\nERROR: SystemTime::SetTime() failed\n"
                                     "ERROR: Invalid time string pointer\n"));
    // No text got as far as the clock setter.
    EXPECT_TRUE(mCalls.empty());
}

// A daylight-saving change while the clock is set: the zone in force changes
// under the operation, which then runs once more.
TEST_F(SystemTimeTest, GmtToClockDeviceRepeatsOnceOnADaylightSavingChange)
{
    // With no device, each round ends with the missing-handle error, so the operation fails even
    // though the clock was set.
    SystemTime rtc(nullptr);
    // Only the first call changes the zone, so the second round finds it unchanged and ends there,
    // after two calls in all.
    mOnSet = [this] {
        if (mCalls.size() == 1)
            setZone(mcszAlwaysSummer);
        return 0;
    };
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(rtc.Local2System_GMT2RTC("2021-05-05 07:07:10"));
    EXPECT_EQ(mCalls.size(), 2u);
    EXPECT_EQ(err.text(), QByteArray("ERROR: No open device handle\n"
                                     "Warning: SystemTime::Local2System_GMT2RTC() re-iterates on DST border\n"
                                     "ERROR: No open device handle\n"));
}

TEST_F(SystemTimeTest, GmtToClockDeviceGivesUpAtTheSecondChange)
{
    SystemTime rtc(nullptr);
    mOnSet = [this] {
        // The zone flips on every call, between always summer and UTC0, so every round sees a
        // change. The operation stops after its second round and reports the failure.
        setZone(mCalls.size() % 2 ? mcszAlwaysSummer : "UTC0");
        return 0;
    };
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    rtc.Local2System_GMT2RTC("2021-05-05 07:07:10");
    EXPECT_EQ(mCalls.size(), 2u);
    EXPECT_TRUE(err.text().endsWith("ERROR: SystemTime::Local2System_GMT2RTC() failed on DST border\n"));
}

} // namespace
