#pragma once

#include <termios.h>

// A raw serial line: opened non-blocking, read and written in small steps
// with time-outs measured on the interface box's clock base. Every
// operation does nothing and gives 0 (false) while the line is closed.
class UARTHandler
{
public:
    UARTHandler() = default;
    UARTHandler(const UARTHandler&) = delete;
    UARTHandler& operator=(const UARTHandler&) = delete;

    // Opens the device read-write at the speed (9600, 57600, else 115200) with one or two
    // stop bits and configures it raw; false when it cannot be opened or
    // the process cannot become the owner of the descriptor.
    bool Open(const char* device, unsigned speed, bool twoStopBits);
    bool Configure(unsigned speed, bool twoStopBits);
    // Flushes pending input, restores the saved settings and closes.
    void Close();
    bool IsOpen() const { return m_iFd >= 0; }

    // One read of up to count bytes into buffer + offset; the read's result.
    int Read(char* buffer, unsigned count, unsigned offset);
    // Writes everything within timeoutMs.
    bool Write(const char* data, unsigned length, unsigned timeoutMs);
    // Reads exactly count bytes into buffer + offset within timeoutMs: count,
    // 0 after a time-out or for invalid parameters, a failing read's result.
    int ReadExact(char* buffer, unsigned bufferLength, unsigned count, unsigned timeoutMs, unsigned offset, bool quiet);
    // Clears the buffer and reads quietly whatever is pending.
    int Drain(char* buffer, unsigned bufferLength, unsigned count, unsigned timeoutMs);
    // Clears the reply buffer, writes the request, pauses and reads the
    // reply count (ReadExact's result).
    int Transact(const char* request, unsigned length, unsigned replyCount, unsigned timeoutMs, char* reply,
                 unsigned replyLength);

    // The write time-out and the pause before the reply of Transact.
    void SetTransactTiming(unsigned writeTimeoutMs, unsigned replyPauseMs);

private:
    static void ReportCall(int result, unsigned site);

    int m_iFd = -1;
    termios m_sSaved{};
    unsigned m_uiWriteTimeoutMs = 500;
    unsigned m_uiReplyPauseMs = 5;
};
