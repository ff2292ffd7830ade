/*
 * Formats each message into a 512-byte stack buffer and writes it to standard output or standard
 * error. Through mirror, it passes the same bytes to the console log file while one is installed.
 * Stamped messages print a clock stamp first and then the text; printTo prints the text alone. The
 * file pointer mpoclc is shared by all threads. createLogOutput and delLogOutput install and
 * remove it under g_ownerMutex and an exclusive LogOutputLock, and every mirror write holds the
 * shared lock.
 */
#include "DevelopmentLog/ConsolePrintOut.h"

#include "DevelopmentLog/ConsoleLogControl.h"
#include "DevelopmentLog/LogOutputLock.h"
#include "module_if/Translation/MonotonicMsecs.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// Set only by createLogOutput, cleared only by delLogOutput, and read under a shared
// LogOutputLock.
ConsoleLogControl* ConsolePrintOut::mpoclc = nullptr;

namespace {

const char* const mcszSourcePath = "DevelopmentLog/ConsolePrintOut";
const int mciRepeatLimit = 100;
const std::size_t mcuTextSize = 512;
// The buffer holds at most 511 characters plus the terminating zero, so this limit prints a whole
// text.
const int mciTextLimit = static_cast<int>(mcuTextSize) - 1;
// What a stamped line shows of its text.
const int mciLineLimit = 500;

// Process-wide state; it lives as long as the process.
std::atomic<int> g_debugLines{0};
// The last errno that reportErrno printed in full, the line it came from, and how often it has
// recurred since.
std::atomic<int> g_lastErrno{0};
std::atomic<unsigned> g_lastErrnoLine{0};
std::atomic<int> g_errnoRepeats{0};
char g_debugTag[64] = "";

// Serialises createLogOutput and delLogOutput against each other.
std::mutex g_ownerMutex;
// Touched only from createLogOutput under g_ownerMutex; a failed atexit leaves it false, so the
// next creation tries again.
bool g_exitHandlerRegistered = false;

struct Text
{
    char buffer[mcuTextSize];
};

// vsnprintf cuts texts longer than 511 characters; a formatting error yields an empty text rather
// than undefined bytes.
Text formatText(const char* format, va_list arguments)
{
    Text text;
    if (std::vsnprintf(text.buffer, sizeof text.buffer, format, arguments) < 0)
        text.buffer[0] = '\0';
    return text;
}

} // namespace

void ConsolePrintOut::printInfo(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const Text text = formatText(format, arguments);
    va_end(arguments);
    printStamped(stdout, '=', text.buffer);
}

void ConsolePrintOut::printWarning(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const Text text = formatText(format, arguments);
    va_end(arguments);
    printStamped(stderr, '!', text.buffer);
}

void ConsolePrintOut::printDebug(const char* format, ...)
{
    if (g_debugLines.load() >= mciDebugLimit)
        return;
    va_list arguments;
    va_start(arguments, format);
    const Text text = formatText(format, arguments);
    va_end(arguments);
    printStamped(stdout, '=', text.buffer);
    // Only the call that brings the count to exactly mciDebugLimit, the 100th debug line, prints
    // the suppression notice.
    if (g_debugLines.fetch_add(1) + 1 == mciDebugLimit)
        printTo(stdout, "[the debug messages above will be suppressed (limit = %d)!]\n", mciDebugLimit);
}

void ConsolePrintOut::printTo(FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const Text text = formatText(format, arguments);
    va_end(arguments);
    printMirrored(stream, text.buffer, mciTextLimit);
}

void ConsolePrintOut::printFatal(unsigned number, const char* source)
{
    printWarning("FATAL ERROR # %u @ %s\n", number, source);
}

void ConsolePrintOut::printErrno(const char* source, unsigned line, int error)
{
    printWarning("ERRNO: # %d '%s' (# %lu @ '%s')\n", error, std::strerror(error), static_cast<unsigned long>(line),
                 source);
}

int ConsolePrintOut::reportErrno(const char* source, unsigned line)
{
    // errno is read first because the printing below may change it; it is restored before
    // returning.
    const int error = errno;
    const int last = g_lastErrno.load();
    if (error == last || line == g_lastErrnoLine.load()) {
        const int repeats = g_errnoRepeats.fetch_add(1) + 1;
        // On the 100th repeat a summary is printed and the count restarts; while the stored errno
        // is 0, repeats are only counted.
        if (last != 0 && repeats >= mciRepeatLimit) {
            printWarning("ERRNO: # %d '%s' has been repeated %d times\n", last, std::strerror(last), repeats);
            g_errnoRepeats.store(0);
        }
    } else {
        // A new error first reports how often the previous one recurred since it was last printed
        // or summarised, then prints itself in full.
        const int repeats = g_errnoRepeats.load();
        if (last != 0 && repeats != 0)
            printWarning("Hint: The previous error %d has been repeated %d times\n", last, repeats);
        printErrno(source, line, error);
        g_lastErrno.store(error);
        g_lastErrnoLine.store(line);
        g_errnoRepeats.store(0);
    }
    errno = error;
    return error;
}

const char* ConsolePrintOut::getDebugTag(bool renew)
{
    if (renew || g_debugTag[0] == '\0') {
        // Example: 12345678 ms gives the tag _LOG_TS_012345.678.
        const std::uint32_t now = getMonotonicMsecs();
        std::snprintf(g_debugTag, sizeof g_debugTag, "_LOG_TS_%06lu.%03u", static_cast<unsigned long>(now / 1000u),
                      static_cast<unsigned>(now % 1000u));
        printInfo("=== ASSIGNED NEW DEBUG TAG ===\n\t[%s]\n", g_debugTag);
    }
    return g_debugTag;
}

void ConsolePrintOut::createLogOutput(const std::string& folder, std::uint32_t startupNumber,
                                      const std::string& counterpartHost)
{
    // Holding the owner mutex for the whole creation keeps delLogOutput from running meanwhile,
    // and a second call finds mpoclc set and does nothing.
    std::lock_guard<std::mutex> owner(g_ownerMutex);
    if (mpoclc)
        return;
    ConsoleLogControl* log = nullptr;
    try {
        log = new ConsoleLogControl(folder, ConsoleLogControl::mcszConsoleLogFilePrefix,
                                    ConsoleLogControl::mcszConsoleLogFileSuffix, startupNumber, counterpartHost);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "FATAL: %s # %u\n", mcszSourcePath, static_cast<unsigned>(__LINE__));
        return;
    }
    // The file is opened before it is published, so mirror never writes to an unopened log.
    log->open();
    {
        LogOutputLock exclusive(LogOutputLock::Exclusive);
        mpoclc = log;
    }
    printInfo("CONSOLE LOG: '%s'\n", log->getFilePath().c_str());
    registerExitHandler();
}

void ConsolePrintOut::reopenLogOutput()
{
    // The shared lock keeps delLogOutput from deleting the file meanwhile; printInfo below takes
    // it again, which the lock allows within one thread.
    LogOutputLock shared(LogOutputLock::Shared);
    if (!mpoclc)
        return;
    printInfo("ConsolePrintOut::reopenLogOutput()\n");
    mpoclc->reopen();
}

void ConsolePrintOut::delLogOutput()
{
    std::lock_guard<std::mutex> owner(g_ownerMutex);
    ConsoleLogControl* log = nullptr;
    {
        // Detaching the pointer under the exclusive lock waits for running mirror writes, so close
        // and delete below have no other user of the file.
        LogOutputLock exclusive(LogOutputLock::Exclusive);
        log = mpoclc;
        mpoclc = nullptr;
    }
    if (!log)
        return;
    log->close();
    delete log;
    std::fprintf(stdout, "ConsoleLogControl::close() called @ EXIT\n");
    std::fflush(stdout);
}

void ConsolePrintOut::printStamped(FILE* stream, char marker, const char* text)
{
    const std::uint32_t now = getMonotonicMsecs();
    char stamp[32];
    // Example: marker '=' at 12345678 ms gives "=012345.678 ".
    std::snprintf(stamp, sizeof stamp, "%c%06lu.%03u ", marker, static_cast<unsigned long>(now / 1000u),
                  static_cast<unsigned>(now % 1000u));
    printMirrored(stream, stamp, static_cast<int>(sizeof stamp));
    printMirrored(stream, text, mciLineLimit);
}

void ConsolePrintOut::printMirrored(FILE* stream, const char* text, int limit)
{
    // %.*s prints at most limit characters, and the file receives exactly the count fprintf
    // returns, so console and file show the same bytes.
    const int printed = std::fprintf(stream, "%.*s", limit, text);
    mirror(text, printed);
}

void ConsolePrintOut::mirror(const char* data, int length)
{
    // The shared lock keeps mpoclc from being swapped or deleted during the write.
    LogOutputLock shared(LogOutputLock::Shared);
    if (mpoclc)
        mpoclc->write(data, length);
}

void ConsolePrintOut::registerExitHandler()
{
    if (g_exitHandlerRegistered)
        return;
    g_exitHandlerRegistered = std::atexit(delLogOutput) == 0;
}
