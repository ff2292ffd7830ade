/*
 * Wraps a POSIX serial descriptor. Open saves the line's previous settings and configures it raw,
 * and Close flushes the line and restores them. Reads and writes poll the non-blocking descriptor
 * in 1 ms steps against deadlines counted in TimeBase milliseconds, which stay 0 until
 * TimeBase::Init has made the base valid. Transact combines a write, a fixed pause and an exact
 * read, and Drain quietly collects pending input.
 */
#include "panel/oven/UARTHandler.h"

#include "panel/oven/TimeBase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// usleep counts microseconds, hence the factor 1000.
void sleepMs(unsigned ms)
{
    ::usleep(ms * 1000U);
}

// Any speed other than the two listed, for example 19200, falls back to B115200.
speed_t baudRate(unsigned speed)
{
    switch (speed) {
    case 9600:
        return B9600;
    case 57600:
        return B57600;
    default:
        return B115200;
    }
}

// Strictly greater: with timeoutMs 500 the deadline passes only once 501 ms have elapsed since
// start.
bool expired(std::uint64_t start, unsigned timeoutMs)
{
    return TimeBase::GetMilliseconds() - start > timeoutMs;
}

} // namespace

// The site number tells which step of Open (1) or Configure (2 to 6) failed.
void UARTHandler::ReportCall(int result, unsigned site)
{
    std::fprintf(stderr, "Result %d errno %d @ UARTHandler # %u\n", result, errno, site);
}

bool UARTHandler::Open(const char* device, unsigned speed, bool twoStopBits)
{
    if (!device || !*device) {
        std::fprintf(stderr, "ERROR: No device name!\n");
        return false;
    }
    std::printf("Opening UART %s\n", device);
    std::fflush(stdout);
    // O_NOCTTY keeps the line from becoming the controlling terminal, and O_NONBLOCK makes reads
    // and writes return at once, which the polling loops rely on.
    m_iFd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_iFd < 0) {
        std::fprintf(stderr, "ERROR: Opening UART device %s!\n", device);
        return false;
    }
    // The old settings are kept for Close to restore; a failure here is only logged and opening
    // goes on.
    const int result = ::tcgetattr(m_iFd, &m_sSaved);
    if (result != 0)
        ReportCall(result, 1);
    return Configure(speed, twoStopBits);
}

bool UARTHandler::Configure(unsigned speed, bool twoStopBits)
{
    if (m_iFd < 0)
        return false;
    // Zero-initialised, so VMIN and VTIME are 0 and a read returns at once with whatever bytes are
    // there: 8 data bits, no parity, receiver on, modem lines ignored, no echo or line editing.
    termios settings{};
    settings.c_iflag = IGNBRK | IGNPAR;
    settings.c_oflag = 0;
    settings.c_cflag = CS8 | CREAD | CLOCAL | (twoStopBits ? CSTOPB : 0);
    settings.c_lflag = 0;
    const speed_t baud = baudRate(speed);
    int result = ::cfsetispeed(&settings, baud);
    if (result != 0)
        ReportCall(result, 2);
    result = ::cfsetospeed(&settings, baud);
    if (result != 0)
        ReportCall(result, 3);
    // Drops input that arrived before the new settings take effect.
    result = ::tcflush(m_iFd, TCIFLUSH);
    if (result != 0)
        ReportCall(result, 4);
    result = ::tcsetattr(m_iFd, TCSANOW, &settings);
    if (result != 0)
        ReportCall(result, 5);
    // Only this step's failure makes Configure fail; the earlier ones are just reported.
    result = ::fcntl(m_iFd, F_SETOWN, ::getpid());
    if (result != 0) {
        ReportCall(result, 6);
        return false;
    }
    return true;
}

void UARTHandler::Close()
{
    if (m_iFd < 0)
        return;
    ::tcflush(m_iFd, TCIFLUSH);
    ::tcsetattr(m_iFd, TCSANOW, &m_sSaved);
    ::close(m_iFd);
    // Marks the line closed, so every other operation now returns 0 or false.
    m_iFd = -1;
}

int UARTHandler::Read(char* buffer, unsigned count, unsigned offset)
{
    if (m_iFd < 0)
        return 0;
    return static_cast<int>(::read(m_iFd, buffer + offset, count));
}

bool UARTHandler::Write(const char* data, unsigned length, unsigned timeoutMs)
{
    if (m_iFd < 0)
        return false;
    const std::uint64_t start = TimeBase::GetMilliseconds();
    unsigned written = 0;
    for (;;) {
        // A partial write moves on by the count written, and EAGAIN from a full output buffer is
        // retried after 1 ms.
        const ssize_t result = ::write(m_iFd, data + written, length - written);
        if (result < 0 && errno != EAGAIN)
            return false;
        if (result > 0)
            written += static_cast<unsigned>(result);
        if (written >= length)
            return true;
        if (expired(start, timeoutMs)) {
            std::fprintf(stderr, "ERROR: Write timeout %u!\n", timeoutMs);
            return false;
        }
        sleepMs(1);
    }
}

int UARTHandler::ReadExact(char* buffer, unsigned bufferLength, unsigned count, unsigned timeoutMs, unsigned offset,
                           bool quiet)
{
    if (m_iFd < 0)
        return 0;
    // Checks count against the room left after offset without computing offset + count; for
    // example, bufferLength 16, offset 10 and count 8 is rejected because 8 > 6.
    if (count < 1 || offset > bufferLength || count > bufferLength - offset) {
        std::fprintf(stderr, "ERROR: Invalid parameters!\n");
        return 0;
    }
    const std::uint64_t start = TimeBase::GetMilliseconds();
    unsigned got = 0;
    for (;;) {
        // Each read asks only for the bytes still missing, at buffer + offset + got, so the data
        // lands in one contiguous run.
        const int result = Read(buffer, count - got, offset + got);
        if (result < 0 && errno != EAGAIN)
            return result;
        if (result > 0)
            got += static_cast<unsigned>(result);
        if (got >= count)
            return static_cast<int>(count);
        if (expired(start, timeoutMs)) {
            if (!quiet)
                std::fprintf(stderr, "ERROR: Read timeout %lu (read %ld)!\n", static_cast<unsigned long>(timeoutMs),
                             static_cast<long>(got));
            // Bytes read before the time-out stay in the buffer, but the result is 0.
            return 0;
        }
        sleepMs(1);
    }
}

int UARTHandler::Drain(char* buffer, unsigned bufferLength, unsigned count, unsigned timeoutMs)
{
    if (m_iFd < 0)
        return 0;
    // Zeroed first, so after a short read the bytes not received are 0; quiet mode logs no
    // time-out, the usual end when less than count is pending.
    std::memset(buffer, 0, bufferLength);
    return ReadExact(buffer, bufferLength, count, timeoutMs, 0, true);
}

int UARTHandler::Transact(const char* request, unsigned length, unsigned replyCount, unsigned timeoutMs, char* reply,
                          unsigned replyLength)
{
    if (m_iFd < 0)
        return 0;
    std::memset(reply, 0, replyLength);
    // The write has its own time-out, separate from the reply's timeoutMs, and the pause gives the
    // device time to answer before reading starts.
    Write(request, length, m_uiWriteTimeoutMs);
    sleepMs(m_uiReplyPauseMs);
    return ReadExact(reply, replyLength, replyCount, timeoutMs, 0, false);
}

void UARTHandler::SetTransactTiming(unsigned writeTimeoutMs, unsigned replyPauseMs)
{
    m_uiWriteTimeoutMs = writeTimeoutMs;
    m_uiReplyPauseMs = replyPauseMs;
}
