/*
 * Checks the name, link, open, type and size in this order and returns the first refusal. open
 * leaves the descriptor in the caller's OpenFile, whose destructor closes it.
 */
#include "panel/UpdateFileCheck.h"

#include "SystemAccess/FSLib/PlainName.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UpdateFileCheck::OpenFile::~OpenFile()
{
    if (fd >= 0)
        ::close(fd);
}

namespace {

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

UpdateFileCheck::Result UpdateFileCheck::open(const std::string& path, OpenFile& file)
{
    if (!isPlainName(QString::fromStdString(nameOf(path))))
        return NotPlainName;
    struct stat status
    {
    };
    // A failing lstat is not a refusal here, because the open below then returns CannotOpen.
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        return SymbolicLink;
    // O_NOFOLLOW refuses a link put in place after the lstat. O_NONBLOCK keeps a FIFO from
    // blocking the open before fstat rejects it.
    file.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0)
        return CannotOpen;
    // After this and each later refusal the descriptor stays open in file until the OpenFile is
    // destroyed.
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return NotRegularFile;
    file.size = static_cast<std::uint64_t>(status.st_size);
    file.mode = static_cast<std::uint32_t>(status.st_mode);
    if (file.size == 0)
        return Empty;
    // The limit is 256 MiB, and a file of exactly that size is refused.
    if (file.size >= sizeLimit)
        return TooLarge;
    return Accepted;
}

UpdateFileCheck::Result UpdateFileCheck::check(const std::string& path)
{
    OpenFile file;
    return open(path, file);
}
