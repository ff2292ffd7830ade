/*
 * Redirects one descriptor into an anonymous temporary file and reads it back once the capture
 * ends. restore ends it, whether from text() or the destructor, and runs at most once because it
 * clears m_saved. While stdout is captured, a gtest listener copies each failure through
 * writeThrough to the saved descriptor.
 */
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace testsupport {

namespace {

// Writes each failure past the capture of stdout, where gtest's own report
// of it goes, in gtest's form.
class FailureEcho : public ::testing::EmptyTestEventListener
{
public:
    explicit FailureEcho(StdStreamCapture& capture)
        : m_capture(capture)
    {}

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        const QByteArray place =
            result.file_name() ? QByteArray(result.file_name()) + ':' + QByteArray::number(result.line_number()) + ": "
                               : QByteArray("unknown file: ");
        m_capture.writeThrough(place + "Failure\n" + result.message() + '\n');
    }

private:
    StdStreamCapture& m_capture;
};

} // namespace

StdStreamCapture::StdStreamCapture(int fd)
    : m_fd(fd)
    , m_saved(-1)
    , m_file(-1)
    , m_failureEcho(nullptr)
{
    // Buffered output is flushed first, so text written before the capture goes to the old target.
    std::fflush(nullptr);
    FILE* file = std::tmpfile();
    if (!file)
        return;
    // The duplicate keeps the temporary file open after fclose; it is removed only when that last
    // descriptor closes.
    m_file = ::dup(fileno(file));
    std::fclose(file);
    // If tmpfile failed, m_saved stays -1, so nothing is redirected, restore does nothing and
    // text() is empty.
    m_saved = ::dup(fd);
    ::dup2(m_file, fd);
    if (fd == STDOUT_FILENO) {
        m_failureEcho = new FailureEcho(*this);
        ::testing::UnitTest::GetInstance()->listeners().Append(m_failureEcho);
    }
}

StdStreamCapture::~StdStreamCapture()
{
    restore();
}

void StdStreamCapture::restore()
{
    if (m_saved < 0)
        return;
    // The listener is taken out before the descriptor is restored, so no failure is echoed twice.
    if (m_failureEcho)
        delete ::testing::UnitTest::GetInstance()->listeners().Release(m_failureEcho);
    m_failureEcho = nullptr;
    // The flush puts text still buffered by the stdio streams into the file before it is read.
    std::fflush(nullptr);
    ::dup2(m_saved, m_fd);
    ::close(m_saved);
    m_saved = -1;
    ::lseek(m_file, 0, SEEK_SET);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(m_file, buffer, sizeof buffer)) > 0)
        m_text.append(buffer, static_cast<int>(got));
    ::close(m_file);
    m_file = -1;
}

QByteArray StdStreamCapture::text()
{
    restore();
    return m_text;
}

bool StdStreamCapture::writeThrough(const QByteArray& text)
{
    if (m_saved < 0)
        return false;
    // A short write is continued from where it stopped, so the whole text goes out or false is
    // returned.
    for (int done = 0; done < text.size();) {
        const ssize_t written = ::write(m_saved, text.constData() + done, static_cast<size_t>(text.size() - done));
        if (written < 0)
            return false;
        done += static_cast<int>(written);
    }
    return true;
}

} // namespace testsupport
