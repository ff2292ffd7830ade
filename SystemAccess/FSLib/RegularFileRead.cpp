#include "RegularFileRead.h"

#include <QFile>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// An open descriptor, closed with the object.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : mFd(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    int fd() const { return mFd; }
    // Gives the descriptor up; the object no longer closes it.
    int release()
    {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }

private:
    int mFd;
};

// A QByteArray holds less than 2 GiB.
constexpr qint64 kLargestContent = std::numeric_limits<int>::max() / 2;

RegularFileRead::Result judge(const struct stat& status, qint64 limit)
{
    if (S_ISDIR(status.st_mode))
        return RegularFileRead::Folder;
    if (!S_ISREG(status.st_mode))
        return RegularFileRead::NotRegularFile;
    return status.st_size > qMin(limit, kLargestContent) ? RegularFileRead::TooLarge : RegularFileRead::Read;
}

// Opens the file when its path names a regular file within the limit. The
// path is looked at first, so that no device is ever opened; the open
// descriptor is looked at again, as the path may have changed meanwhile.
RegularFileRead::Result openChecked(const QString& path, qint64 limit, int& fd, qint64& size)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat status;
    if (::stat(local.constData(), &status) != 0)
        return RegularFileRead::CannotOpen;
    RegularFileRead::Result result = judge(status, limit);
    if (result != RegularFileRead::Read)
        return result;
    fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return RegularFileRead::CannotOpen;
    if (::fstat(fd, &status) != 0)
        return RegularFileRead::CannotOpen;
    result = judge(status, limit);
    size = status.st_size;
    return result;
}

// Reads up to size bytes; a file that shrank meanwhile gives fewer.
bool readUpTo(int fd, qint64 size, QByteArray& content)
{
    content.resize(static_cast<int>(size));
    qint64 total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, content.data() + total, static_cast<size_t>(size - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += got;
    }
    content.resize(static_cast<int>(total));
    return true;
}
} // namespace

RegularFileRead::Result RegularFileRead::check(const QString& path, qint64 limit)
{
    int fd = -1;
    qint64 size = 0;
    const Result result = openChecked(path, limit, fd, size);
    const Descriptor file(fd);
    return result;
}

RegularFileRead::Result RegularFileRead::read(const QString& path, qint64 limit, QByteArray& content)
{
    content.clear();
    int fd = -1;
    qint64 size = 0;
    Result result = openChecked(path, limit, fd, size);
    const Descriptor file(fd);
    if (result == Read && !readUpTo(file.fd(), size, content))
        result = ReadFailed;
    if (result != Read)
        content.clear();
    return result;
}

RegularFileRead::Result RegularFileRead::open(const QString& path, qint64 limit, QFile& file)
{
    file.close();
    int fd = -1;
    qint64 size = 0;
    const Result result = openChecked(path, limit, fd, size);
    Descriptor checked(fd);
    if (result != Read)
        return result;
    if (!file.open(checked.fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return CannotOpen;
    checked.release();
    return Read;
}
