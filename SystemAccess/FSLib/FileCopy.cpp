#include "SystemAccess/FSLib/FileCopy.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr size_t kKernelCopySize = size_t(1) << 30;
constexpr size_t kBlockSize = 128 * 1024;

// Closes the descriptor when it goes.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : miFd(fd)
    {}
    ~FileDescriptor()
    {
        if (miFd >= 0)
            ::close(miFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return miFd; }
    // Closes now; false when the close reported an error.
    bool close()
    {
        const int fd = miFd;
        miFd = -1;
        return ::close(fd) == 0;
    }

private:
    int miFd;
};

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// How many bytes a copy may still take: one beyond the limit, so that a
// source over the limit shows.
size_t allowance(qint64 limit, qint64 copied, size_t chunk)
{
    if (limit < 0)
        return chunk;
    return size_t(qMin<qint64>(qint64(chunk), limit + 1 - copied));
}

bool copyThroughBuffer(int source, int target, qint64 limit, qint64& copied)
{
    std::vector<char> buffer(kBlockSize);
    for (size_t chunk; (chunk = allowance(limit, copied, buffer.size())) > 0;) {
        const ssize_t read = ::read(source, buffer.data(), chunk);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return read == 0;
        if (!writeAll(target, buffer.data(), read))
            return false;
        copied += read;
    }
    return true;
}

// The kernel's copy first; a file system without it takes the buffer.
// Copies no more than one byte beyond limit; copied counts the bytes.
bool copyData(int source, int target, qint64 limit, qint64& copied)
{
    ssize_t result = 0;
    for (size_t chunk; (chunk = allowance(limit, copied, kKernelCopySize)) > 0;) {
        result = ::copy_file_range(source, nullptr, target, nullptr, chunk, 0);
        if (result > 0)
            copied += result;
        else if (result == 0)
            return true;
        else if (errno != EINTR)
            break;
    }
    if (result >= 0)
        return true;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
        return false;
    return copyThroughBuffer(source, target, limit, copied);
}

bool withinLimit(qint64 size, qint64 limit)
{
    return limit < 0 || size <= limit;
}

// The source opened without waiting: a FIFO without a writer, or a device,
// would block a plain open. Only a regular file within the limit is kept.
int openSource(const QByteArray& path, qint64 limit, struct stat& status)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && withinLimit(status.st_size, limit) &&
        ::fcntl(fd, F_SETFL, 0) == 0)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

bool copyToNewFile(const QString& source, const QString& target, qint64 limit)
{
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat status;
    FileDescriptor in(openSource(QFile::encodeName(source), limit, status));
    if (in.get() < 0)
        return false;
    FileDescriptor out(::open(targetPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    qint64 bytes = 0;
    const bool copied = copyData(in.get(), out.get(), limit, bytes) && withinLimit(bytes, limit) &&
                        ::fchmod(out.get(), status.st_mode & 07777) == 0 && out.close();
    if (!copied)
        ::unlink(targetPath.constData());
    return copied;
}
