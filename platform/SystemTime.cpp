/*
 * Sets and reads the system clock and a real-time clock device. It parses local date text of year,
 * month, day and an optional time of day, logs each reading and setting to stdout, and logs each
 * failure to stderr. Setting the system time runs GetLocalTime, then ParseDateTime or
 * CheckDateTime, then SetSystemTime. SetSystemTime turns the local fields into seconds with mktime
 * and hands them to a process-wide clock setter that tests can replace. RTC calls need the
 * descriptor opened by the constructor. The two Local2System calls set the system clock first and
 * then the RTC, in local time or in UTC.
 */
#include "platform/SystemTime.h"

#include "platform/SystemPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// CheckDateTime refuses any year before this one.
const int mciFirstYear = 2000;
// Between date fields one of these characters may stand, or none, so "20240131" and "2024/01/31"
// both parse. Time fields also accept '-'.
const char* const mcszDateSeparators = "-./";
const char* const mcszTimeSeparators = ":-./";

// Recent C libraries refuse the time and the zone in one call; the kernel
// takes the zone first and then the time.
int setSystemClock(const timeval& time, const struct timezone* zone)
{
    // The zone is set in its own call first, and only then the time.
    if (zone && settimeofday(nullptr, zone) != 0)
        return -1;
    return settimeofday(&time, nullptr);
}

SystemTime::ClockSetter& clockSetter()
{
    // The default setter until setClockSetter installs another. The static is read and replaced
    // without a lock.
    static SystemTime::ClockSetter setter = setSystemClock;
    return setter;
}

void printError(const char* what)
{
    // errno is saved first because fprintf may change it before strerror reads it.
    const int error = errno;
    std::fprintf(stderr, "ERROR: %s failed (%d - %s)\n", what, error, std::strerror(error));
}

void printSystemLine(const char* label, const struct tm& time)
{
    std::printf("SYSTEM\t%s\t%04d.%02d.%02d %02d:%02d:%02d\t[TZ=%ld '%s' DST=%c]\n", label, time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec, time.tm_gmtoff,
                time.tm_zone ? time.tm_zone : "", time.tm_isdst > 0 ? 'Y' : 'N');
}

void printRtcLine(const char* label, const struct tm& time)
{
    std::printf("RTC\t%s\t%04d.%02d.%02d %02d:%02d:%02d\n", label, time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
                time.tm_hour, time.tm_min, time.tm_sec);
}

bool isLeapYear(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(unsigned year, unsigned month)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Callers check that month is 1 to 12 before this index. Example: February gives 29 in 2024
    // and 2000, and 28 in 2100.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads a field of exactly `digits` digits and moves past it.
bool readField(const char*& text, int digits, int& value)
{
    // ParseDecimal fails on any non-digit, including the terminator, so a field shorter than its
    // digit count fails without reading past the end of the text.
    if (!SystemTime::ParseDecimal(&value, text, digits))
        return false;
    text += digits;
    return true;
}

void skipSeparator(const char*& text, const char* separators)
{
    // At most one separator is skipped.
    if (*text && std::strchr(separators, *text))
        ++text;
}

// Reads the optional time part; fields that are missing keep their values.
bool readTimeOfDay(const char*& text, int& hour, int& minutes, int& seconds)
{
    // Leading blanks and tabs before the time are skipped. Text that ends after the day leaves
    // hour, minutes and seconds as the caller set them.
    text += std::strspn(text, " \t");
    if (!*text)
        return true;
    if (!readField(text, 2, hour))
        return false;
    skipSeparator(text, mcszTimeSeparators);
    if (!*text)
        return true;
    if (!readField(text, 2, minutes))
        return false;
    skipSeparator(text, mcszTimeSeparators);
    // Example: "2024-01-31 08:15" sets hour and minutes, and seconds keep their earlier value.
    return !*text || readField(text, 2, seconds);
}

struct tm fromRtc(const rtc_time& clock)
{
    // rtc_time follows the struct tm conventions (year since 1900, month from 0), so the fields
    // copy one to one.
    tm time{};
    time.tm_sec = clock.tm_sec;
    time.tm_min = clock.tm_min;
    time.tm_hour = clock.tm_hour;
    time.tm_mday = clock.tm_mday;
    time.tm_mon = clock.tm_mon;
    time.tm_year = clock.tm_year;
    time.tm_wday = clock.tm_wday;
    time.tm_yday = clock.tm_yday;
    time.tm_isdst = clock.tm_isdst;
    return time;
}

rtc_time toRtc(const struct tm& time)
{
    rtc_time clock{};
    clock.tm_sec = time.tm_sec;
    clock.tm_min = time.tm_min;
    clock.tm_hour = time.tm_hour;
    clock.tm_mday = time.tm_mday;
    clock.tm_mon = time.tm_mon;
    clock.tm_year = time.tm_year;
    clock.tm_wday = time.tm_wday;
    clock.tm_yday = time.tm_yday;
    clock.tm_isdst = time.tm_isdst;
    return clock;
}

} // namespace

SystemTime::ClockSetter SystemTime::setClockSetter(ClockSetter setter)
{
    ClockSetter previous = std::move(clockSetter());
    // An empty setter restores setSystemClock. The setter installed before is returned in either
    // case.
    clockSetter() = setter ? std::move(setter) : ClockSetter(setSystemClock);
    return previous;
}

bool SystemTime::SetTime(const char* text)
{
    tm time{};
    // GetLocalTime fills time with the current local time first, so time fields missing from the
    // text keep the current hour, minutes or seconds. It also supplies the tm_isdst that mktime
    // uses.
    return GetLocalTime(time, false) && ParseDateTime(time, text) && SetSystemTime(time, nullptr);
}

bool SystemTime::SetDateTime(int year, int month, int day, int hour, int minutes, int seconds)
{
    tm time{};
    // Casting to unsigned turns a negative value into a huge one that CheckDateTime refuses.
    // Example: month -1 becomes 4294967295 > 12.
    return GetLocalTime(time, false) &&
           CheckDateTime(time, static_cast<unsigned>(year), static_cast<unsigned>(month), static_cast<unsigned>(day),
                         static_cast<unsigned>(hour), static_cast<unsigned>(minutes), static_cast<unsigned>(seconds)) &&
           SetSystemTime(time, nullptr);
}

bool SystemTime::ParseDateTime(struct tm& time, const char* text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = time.tm_hour;
    int minutes = time.tm_min;
    int seconds = time.tm_sec;
    const char* next = text;
    // Null or empty text is invalid. The year must be exactly four digits, then month and day two
    // each.
    bool valid = next && *next && readField(next, 4, year);
    if (valid) {
        skipSeparator(next, mcszDateSeparators);
        valid = readField(next, 2, month);
    }
    if (valid) {
        skipSeparator(next, mcszDateSeparators);
        valid = readField(next, 2, day) && readTimeOfDay(next, hour, minutes, seconds);
    }
    if (!valid) {
        std::fprintf(stderr, "ERROR: Invalid time or date format\n");
        return false;
    }
    // On a range failure, time keeps the values it had.
    return CheckDateTime(time, static_cast<unsigned>(year), static_cast<unsigned>(month), static_cast<unsigned>(day),
                         static_cast<unsigned>(hour), static_cast<unsigned>(minutes), static_cast<unsigned>(seconds));
}

bool SystemTime::CheckDateTime(struct tm& time, unsigned year, unsigned month, unsigned day, unsigned hour,
                               unsigned minutes, unsigned seconds)
{
    // Fields are checked in order and only the first bad one is reported. The day is compared with
    // daysInMonth only after the month is known valid. Example: 2023-02-29 is refused and
    // 2024-02-29 is accepted.
    if (year < mciFirstYear)
        std::fprintf(stderr, "ERROR: Invalid year: %u (expected 2k+)\n", year);
    else if (month < 1 || month > 12)
        std::fprintf(stderr, "ERROR: Invalid month: %u\n", month);
    else if (day < 1)
        std::fprintf(stderr, "ERROR: Invalid day: %u\n", day);
    else if (day > daysInMonth(year, month))
        std::fprintf(stderr, "ERROR: Invalid day: %u (month %u)\n", day, month);
    else if (hour > 23)
        std::fprintf(stderr, "ERROR: Invalid hour: %u\n", hour);
    else if (minutes > 59)
        std::fprintf(stderr, "ERROR: Invalid minutes: %u\n", minutes);
    else if (seconds > 59)
        std::fprintf(stderr, "ERROR: Invalid seconds: %u\n", seconds);
    else {
        // Stored with struct tm offsets: year minus 1900, month from 0.
        time.tm_year = static_cast<int>(year) - 1900;
        time.tm_mon = static_cast<int>(month) - 1;
        time.tm_mday = static_cast<int>(day);
        time.tm_hour = static_cast<int>(hour);
        time.tm_min = static_cast<int>(minutes);
        time.tm_sec = static_cast<int>(seconds);
        return true;
    }
    return false;
}

bool SystemTime::ParseDecimal(int* value, const char* text, int digits)
{
    // Null or empty text succeeds only when no digits are asked for, and value is left as it was.
    if (!text || !*text)
        return digits == 0;
    int result = 0;
    for (int i = 0; i < digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // Callers here ask for 2 or 4 digits, so the result stays below 10000.
        result = result * 10 + (text[i] - '0');
    }
    *value = result;
    return true;
}

bool SystemTime::GetGMTime(char* buffer, int size)
{
    if (!buffer || size <= 0) {
        std::fprintf(stderr, "ERROR: Invalid buffer pointer\n");
        return false;
    }
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0) {
        printError("gettimeofday()");
        return false;
    }
    tm time{};
    if (!gmtime_r(&now.tv_sec, &time)) {
        printError("gmtime_r()");
        return false;
    }
    // With Local2System_GMT2RTC's 32-byte buffer, the 19-character text and its terminator fit.
    if (std::snprintf(buffer, static_cast<std::size_t>(size), "%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900,
                      time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec) < 0) {
        printError("snprintf()");
        return false;
    }
    return true;
}

bool SystemTime::GetLocalTime(struct tm& time, bool quiet)
{
    // Cleared first, so a failure leaves a zeroed struct.
    time = tm{};
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0) {
        printError("gettimeofday()");
        return false;
    }
    tm gmt{};
    if (!gmtime_r(&now.tv_sec, &gmt)) {
        printError("gmtime_r()");
        return false;
    }
    // The GMT line is printed even when quiet. quiet only drops the local line.
    printSystemLine("GMT now:", gmt);
    if (!localtime_r(&now.tv_sec, &time)) {
        printError("loctime_r()");
        return false;
    }
    if (!quiet)
        printSystemLine("Local now:", time);
    return true;
}

bool SystemTime::PrintTime()
{
    tm time{};
    return GetLocalTime(time, false);
}

// offset is in seconds east of UTC (tm_gmtoff). Either pointer may be null.
bool SystemTime::GetDstFlag(int* offset, bool* dst)
{
    tm time{};
    if (!GetLocalTime(time, true)) {
        std::fprintf(stderr, "ERROR: GetDstFlag() failed\n");
        return false;
    }
    if (offset)
        *offset = static_cast<int>(time.tm_gmtoff);
    if (dst)
        *dst = time.tm_isdst > 0;
    return true;
}

bool SystemTime::SetSystemTime(struct tm& time, const struct timezone* zone)
{
    // errno is cleared so that a failing mktime reports its own error and not an older one.
    errno = 0;
    // mktime reads time as local time and normalises its fields in place, so the line printed
    // later shows the normalised values.
    const time_t seconds = mktime(&time);
    if (seconds == static_cast<time_t>(-1)) {
        printError("mktime()");
        return false;
    }
    return setClock(seconds, zone, time);
}

bool SystemTime::SetSeconds(time_t seconds)
{
    tm time{};
    if (!localtime_r(&seconds, &time)) {
        printError("localtime_r()");
        return false;
    }
    // The seconds are set as given. The broken-down time only feeds the printed line.
    return setClock(seconds, nullptr, time);
}

bool SystemTime::setClock(time_t seconds, const struct timezone* zone, const struct tm& time)
{
    // Microseconds are zero, so the clock is set to a whole second.
    const timeval value{seconds, 0};
    if (clockSetter()(value, zone) != 0) {
        printError("settimeofday()");
        return false;
    }
    std::printf("SYSTEM\tTime set:\t%04d.%02d.%02d %02d:%02d:%02d\t(0x%lX)\n", time.tm_year + 1900, time.tm_mon + 1,
                time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec, static_cast<unsigned long>(seconds));
    // The clock is read back and printed after the set.
    PrintTime();
    return true;
}

bool SystemTime::SetTimeZone(const char* zone)
{
    if (!zone) {
        errno = EINVAL;
        printError("setenv()");
        return false;
    }
    PrintTime();
    // An existing TZ is overwritten. tzset makes later localtime_r calls use the new zone.
    if (setenv("TZ", zone, 1) != 0) {
        const int error = errno;
        std::fprintf(stderr, "ERROR: setenv( '%s', '%s' ) failed (%d - %s)\n", "TZ", zone, error, std::strerror(error));
        return false;
    }
    tzset();
    PrintTime();
    return true;
}

bool SystemTime::SetTimeZoneOffset(int seconds)
{
    tm time{};
    if (!GetLocalTime(time, false))
        return false;
    const struct timezone zone
    {
        // seconds / 60 goes to the first timezone field and truncates toward zero: 5430 gives 90.
        // The second field is 1.
        seconds / 60, 1
    };
    return SetSystemTime(time, &zone);
}

SystemTime::SystemTime(const char* device)
    : mDescriptor(-1)
{
    // Without a device name the descriptor stays -1, and SetRTC refuses to work.
    if (!device || !*device)
        return;
    // The device path goes through SystemPaths, so tests can place a fake device under their root.
    const QByteArray path = platform::SystemPaths::mapLocal(device);
    mDescriptor = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (mDescriptor < 0) {
        const int error = errno;
        std::fprintf(stderr, "ERROR: open( %s ) failed (%d - %s)\n", path.constData(), error, std::strerror(error));
    }
}

SystemTime::~SystemTime()
{
    CloseRTC();
}

void SystemTime::CloseRTC()
{
    if (mDescriptor < 0)
        return;
    if (::close(mDescriptor) != 0) {
        const int error = errno;
        std::fprintf(stderr, "ERROR: close( %d ) failed (%d - %s)\n", mDescriptor, error, std::strerror(error));
    }
    // Reset even after a failed close, so the destructor does not close the number again.
    mDescriptor = -1;
}

bool SystemTime::SetRTC(const char* text)
{
    if (mDescriptor < 0) {
        std::fprintf(stderr, "ERROR: No open device handle\n");
        return false;
    }
    tm time{};
    // The RTC is read first, so time fields missing from the text keep the RTC's values, not the
    // system's.
    if (!readRTC(time))
        return false;
    // Null or unparsable text writes nothing, and the call still ends with sync and true.
    if (text && ParseDateTime(time, text)) {
        const rtc_time clock = toRtc(time);
        if (::ioctl(mDescriptor, RTC_SET_TIME, &clock) != 0) {
            const int error = errno;
            std::fprintf(stderr, "ERROR: ioctl( %d, RTC_SET_TIME ) failed (%d - %s)\n", mDescriptor, error,
                         std::strerror(error));
            return false;
        }
        printRtcLine("Clock set:", time);
        // Read back so the value the device now holds gets printed.
        if (!readRTC(time))
            return false;
    }
    ::sync();
    return true;
}

bool SystemTime::Local2System_Local2RTC(const char* text)
{
    if (!text || !*text) {
        std::fprintf(stderr, "ERROR: Invalid time string pointer\n");
        return false;
    }
    // The same local text goes to the system clock and then to the RTC, so the RTC holds local
    // time.
    if (!SetTime(text)) {
        std::fprintf(stderr, "ERROR: SystemTime::SetTime() failed\n");
        return false;
    }
    return SetRTC(text);
}

bool SystemTime::Local2System_GMT2RTC(const char* text, bool retried)
{
    if (!text || !*text) {
        std::fprintf(stderr, "ERROR: Invalid time string pointer\n");
        return false;
    }
    // The offset and DST state are noted before the set. A failing GetDstFlag leaves 0 and false
    // here.
    int offsetBefore = 0;
    bool dstBefore = false;
    GetDstFlag(&offsetBefore, &dstBefore);
    if (!SetTime(text)) {
        std::fprintf(stderr, "ERROR: SystemTime::SetTime() failed\n");
        return false;
    }
    char gmt[32];
    // The system time just set is read back as UTC and written to the RTC, so the RTC holds UTC.
    if (!GetGMTime(gmt, sizeof gmt)) {
        std::fprintf(stderr, "ERROR: SystemTime::GetGMTime() failed\n");
        return false;
    }
    const bool result = SetRTC(gmt);
    int offsetAfter = 0;
    bool dstAfter = false;
    GetDstFlag(&offsetAfter, &dstAfter);
    // A changed offset or DST flag means mktime used the flag of the time before the set. Example:
    // winter 3600/N before and summer 7200/Y after. The retry sees 7200/Y before, so its
    // comparison matches.
    if (offsetAfter == offsetBefore && dstAfter == dstBefore)
        return result;
    // Only one retry is made. A second mismatch is reported, and the RTC result is returned.
    if (retried) {
        std::fprintf(stderr, "ERROR: SystemTime::Local2System_GMT2RTC() failed on DST border\n");
        return result;
    }
    std::fprintf(stderr, "Warning: SystemTime::Local2System_GMT2RTC() re-iterates on DST border\n");
    return Local2System_GMT2RTC(text, true);
}

// Reads the device's clock into time and prints it.
bool SystemTime::readRTC(struct tm& time)
{
    rtc_time clock{};
    // Only called after the descriptor has been checked as open. Its failure stops SetRTC before
    // anything is written.
    if (::ioctl(mDescriptor, RTC_RD_TIME, &clock) != 0) {
        const int error = errno;
        std::fprintf(stderr, "ERROR: ioctl( %d, RTC_RD_TIME ) failed (%d - %s)\n", mDescriptor, error,
                     std::strerror(error));
        return false;
    }
    time = fromRtc(clock);
    printRtcLine("Clock now:", time);
    return true;
}
