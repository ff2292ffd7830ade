#pragma once

#include <QByteArray>

namespace testsupport {

// Redirects a file descriptor (stdout or stderr) into a temporary file for
// as long as the capture exists or until text() is called.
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
};

} // namespace testsupport
