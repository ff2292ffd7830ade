#pragma once

#include <ctime>
#include <functional>
#include <sys/time.h>

// Reads, prints, checks and sets the computer's clock and time zone. Problems
// are printed on standard error, the "SYSTEM" and "RTC" lines on standard
// output. The object form keeps a real-time-clock device in step.
//
// Accepted date-time texts: YYYY[sep]MM[sep]DD, optionally followed by blanks
// or tabs and hh[sep]mm[sep]ss, where the text may end after the hour or the
// minutes; date separators are '-', '.', '/', time separators also ':'.
// Missing time fields keep the values of the current local time.
class SystemTime
{
public:
    // What sets the system clock: settimeofday(2) unless replaced. Returns 0
    // on success, otherwise -1 with errno set.
    using ClockSetter = std::function<int(const timeval& time, const struct timezone* zone)>;
    // An empty setter restores the system call. Returns the setter that was
    // installed before, so that a temporary one can put it back.
    static ClockSetter setClockSetter(ClockSetter setter);

    static bool SetTime(const char* text);
    static bool SetDateTime(int year, int month, int day, int hour, int minutes, int seconds);
    static bool ParseDateTime(struct tm& time, const char* text);
    static bool CheckDateTime(struct tm& time, unsigned year, unsigned month, unsigned day, unsigned hour,
                              unsigned minutes, unsigned seconds);
    static bool ParseDecimal(int* value, const char* text, int digits);
    // "YYYY-MM-DD hh:mm:ss" of the current UTC time, cut to size.
    static bool GetGMTime(char* buffer, int size);
    static bool GetLocalTime(struct tm& time, bool quiet);
    static bool PrintTime();
    static bool GetDstFlag(int* offset, bool* dst);
    static bool SetSystemTime(struct tm& time, const struct timezone* zone);
    // Sets the system clock to seconds since 1970-01-01 00:00 UTC, whatever
    // the time zone.
    static bool SetSeconds(time_t seconds);
    static bool SetTimeZone(const char* zone);
    static bool SetTimeZoneOffset(int seconds);

    // Opens the real-time-clock device (a system path) read-write.
    explicit SystemTime(const char* device);
    ~SystemTime();

    SystemTime(const SystemTime&) = delete;
    SystemTime& operator=(const SystemTime&) = delete;

    void CloseRTC();
    // Reads the device's clock and, when text parses, sets it to that time.
    bool SetRTC(const char* text);
    // Sets the system clock from local time and the device to the same text.
    bool Local2System_Local2RTC(const char* text);
    // Sets the system clock from local time and the device to UTC; repeats
    // once when a daylight-saving change came in between.
    bool Local2System_GMT2RTC(const char* text, bool retried = false);

private:
    static bool setClock(time_t seconds, const struct timezone* zone, const struct tm& time);
    bool readRTC(struct tm& time);

    int mDescriptor;
};
