#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ConsoleLogControl;

// The oven board's console log. Information and debug lines go to standard
// output, warnings and errno reports to standard error, each behind a stamp
// of the monotonic clock ("=%06lu.%03u " or "!%06lu.%03u "). While a console
// log file exists, everything printed here is mirrored into it.
class ConsolePrintOut
{
public:
    ConsolePrintOut() = delete;

    // Debug lines printed in the life of the process.
    static constexpr int mciDebugLimit = 100;

    static void printInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void printWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Like printInfo for the first mciDebugLimit calls, then silent.
    static void printDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The text without stamp.
    static void printTo(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The warning line "FATAL ERROR # <number> @ <source>" of a fault the
    // board survives; number is fixed per reporting site, source is the
    // reporting file's path without extension.
    static void printFatal(unsigned number, const char* source);
    static void printErrno(const char* source, unsigned line, int error);
    // Reports errno, folding repetitions; returns it (errno is kept).
    static int reportErrno(const char* source, unsigned line);

    static const char* getDebugTag(bool renew);

    // Opens the console log file console_<startupNumber>_0.log in the folder
    // (once); closed files are uploaded to the counterpart host.
    static void createLogOutput(const std::string& folder, std::uint32_t startupNumber,
                                const std::string& counterpartHost);
    static void reopenLogOutput();
    static void delLogOutput();

private:
    static void printStamped(FILE* stream, char marker, const char* text);
    static void printMirrored(FILE* stream, const char* text, int limit);
    static void mirror(const char* data, int length);
    static void registerExitHandler();

    static ConsoleLogControl* mpoclc;
};
