#include "tests/support/StdStreamCapture.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace testsupport {

StdStreamCapture::StdStreamCapture(int fd)
    : m_fd(fd)
    , m_saved(-1)
    , m_file(-1)
{
    std::fflush(nullptr);
    FILE* file = std::tmpfile();
    if (!file)
        return;
    m_file = ::dup(fileno(file));
    std::fclose(file);
    m_saved = ::dup(fd);
    ::dup2(m_file, fd);
}

StdStreamCapture::~StdStreamCapture()
{
    restore();
}

void StdStreamCapture::restore()
{
    if (m_saved < 0)
        return;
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
    for (int done = 0; done < text.size();) {
        const ssize_t written = ::write(m_saved, text.constData() + done, static_cast<size_t>(text.size() - done));
        if (written < 0)
            return false;
        done += static_cast<int>(written);
    }
    return true;
}

} // namespace testsupport
