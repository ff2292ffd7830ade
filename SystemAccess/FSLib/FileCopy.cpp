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

bool copyThroughBuffer(int source, int target)
{
    std::vector<char> buffer(kBlockSize);
    for (;;) {
        const ssize_t read = ::read(source, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return read == 0;
        if (!writeAll(target, buffer.data(), read))
            return false;
    }
}

// The kernel's copy first; a file system without it takes the buffer.
bool copyData(int source, int target)
{
    ssize_t copied = 0;
    do {
        copied = ::copy_file_range(source, nullptr, target, nullptr, kKernelCopySize, 0);
    } while (copied > 0 || (copied < 0 && errno == EINTR));
    if (copied == 0)
        return true;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
        return false;
    return copyThroughBuffer(source, target);
}

} // namespace

bool copyToNewFile(const QString& source, const QString& target)
{
    const QByteArray sourcePath = QFile::encodeName(source);
    const QByteArray targetPath = QFile::encodeName(target);
    FileDescriptor in(::open(sourcePath.constData(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (in.get() < 0 || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    FileDescriptor out(::open(targetPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    const bool copied =
        copyData(in.get(), out.get()) && ::fchmod(out.get(), status.st_mode & 07777) == 0 && out.close();
    if (!copied)
        ::unlink(targetPath.constData());
    return copied;
}
