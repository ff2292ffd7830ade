#pragma once

#include <QByteArray>

namespace testing {
class TestEventListener;
}

namespace testsupport {

// Redirects a file descriptor (stdout or stderr) into a temporary file for
// as long as the capture exists or until text() is called. gtest reports a
// failure on stdout: while stdout is captured, each failure is written past
// the capture as well, so that its report is never lost.
class StdStreamCapture
{
public:
    explicit StdStreamCapture(int fd);
    ~StdStreamCapture();

    StdStreamCapture(const StdStreamCapture&) = delete;
    StdStreamCapture& operator=(const StdStreamCapture&) = delete;

    // Restores the descriptor and returns everything written meanwhile.
    QByteArray text();
    // Writes past the capture to where the descriptor led before; false
    // when the capture has ended (the descriptor leads there again).
    bool writeThrough(const QByteArray& text);

private:
    void restore();

    int m_fd;
    int m_saved;
    int m_file;
    QByteArray m_text;
    ::testing::TestEventListener* m_failureEcho;
};

} // namespace testsupport
