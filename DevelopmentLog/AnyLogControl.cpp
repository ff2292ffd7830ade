/*
 * Implements the numbered log file: open builds the name from the startup number and the file
 * counter, write appends and counts bytes, syncs on a duplicated descriptor once the cache limit
 * is passed, and rotates through reopen when the file is too big. mMutex guards the descriptor,
 * names and counters. Sync, upload and failure reports run after the lock is released in write and
 * open.
 */
#include "DevelopmentLog/AnyLogControl.h"

#include "DevelopmentLog/LogAdmin.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "controlUnit/ThreadMutexLocker.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returned by the virtual getters, so a subclass can use other limits.
const unsigned mcuCacheLimit = 16384;
const unsigned mcuTooBigLimit = 3145728;
const int mciMaxErrorsLimit = 5;

// The size comes from fstat, with the end offset from lseek as a fallback, and is 0 when both
// fail; it is truncated to 32 bits.
std::uint32_t sizeOf(int descriptor)
{
    struct stat status;
    if (::fstat(descriptor, &status) == 0)
        return static_cast<std::uint32_t>(status.st_size);
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<std::uint32_t>(end);
}

} // namespace

AnyLogControl::AnyLogControl(const std::string& folder, const std::string& prefix, const std::string& suffix,
                             std::uint32_t startupNumber, const std::string& counterpartHost)
    : mFolder(folder)
    , mPrefix(prefix)
    , mSuffix(suffix)
    , mStartupNumber(startupNumber)
    , mCounterpartHost(counterpartHost)
    , mFileCounter(0)
    , mDescriptor(-1)
    , mBytesSinceSync(0)
    , mFileSize(0)
    , mTooBig(false)
    , mFailureReports(0)
{}

AnyLogControl::~AnyLogControl()
{
    // Owners close the file; one that did not must not leak the descriptor.
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

unsigned AnyLogControl::getCacheLimit() const
{
    return mcuCacheLimit;
}

unsigned AnyLogControl::getTooBigLimit() const
{
    return mcuTooBigLimit;
}

int AnyLogControl::getMaxErrorsLimit() const
{
    return mciMaxErrorsLimit;
}

void AnyLogControl::open()
{
    ThreadMutexLocker locker(mMutex);
    if (mDescriptor >= 0)
        return;
    if (mFolder.empty()) {
        locker.unlock();
        reportFailure("OPEN", ENOENT);
        return;
    }
    // The buffer holds two 32-bit numbers with their underscores (at most 22 characters). Example:
    // prefix "dev", startup 3, counter 0 and suffix ".log" give "dev_3_0.log".
    char counters[32];
    std::snprintf(counters, sizeof counters, "_%u_%u", static_cast<unsigned>(mStartupNumber),
                  static_cast<unsigned>(mFileCounter.load()));
    mFileName = mPrefix + counters + mSuffix;
    mFilePath = mFolder + LogAdmin::mcharDelimiter + mFileName;
    const int descriptor = OpenAppendFile(QByteArray::fromStdString(mFilePath));
    if (descriptor < 0) {
        // errno is saved before unlocking and reporting, either of which could change it.
        const int error = errno;
        locker.unlock();
        reportFailure("OPEN", error);
        return;
    }
    mDescriptor = descriptor;
    // The counter advances only on success, so a failed open retries the same name.
    mFileCounter.fetch_add(1);
    mBytesSinceSync = 0;
    // An existing file of that name counts toward the size limit with its present length.
    mFileSize = sizeOf(descriptor);
}

void AnyLogControl::close()
{
    ThreadMutexLocker locker(mMutex);
    if (mDescriptor < 0)
        return;
    const int result = ::close(mDescriptor);
    // The state is reset even when close fails.
    const int error = errno;
    mDescriptor = -1;
    mBytesSinceSync = 0;
    mFileSize = 0;
    mTooBig = false;
    locker.unlock();
    if (result != 0)
        reportFailure("CLOSE", error);
}

void AnyLogControl::reopen()
{
    ThreadMutexLocker locker(mMutex);
    // Saved before close and open replace the name; an empty name means that no file was ever
    // opened, so nothing is uploaded.
    const std::string closedName = mFileName;
    close();
    open();
    locker.unlock();
    if (!closedName.empty())
        LogAdmin::uploadFile(mCounterpartHost, mFolder, closedName);
}

void AnyLogControl::write(const void* data, int length)
{
    if (!data || length <= 0) {
        reportFailure("WRITE", EINVAL);
        return;
    }
    ThreadMutexLocker locker(mMutex);
    if (mDescriptor < 0) {
        locker.unlock();
        reportFailure("WRITE", EBADF);
        return;
    }
    // Cleared so that a write returning 0 without setting errno reports error 0, which
    // reportFailure drops.
    errno = 0;
    if (::write(mDescriptor, data, static_cast<std::size_t>(length)) <= 0) {
        const int error = errno;
        locker.unlock();
        reportFailure("WRITE", error);
        return;
    }
    const auto written = static_cast<std::uint32_t>(length);
    mBytesSinceSync += written;
    mFileSize += written;
    // Checked on every write, but rotation happens only at the next sync, once more than
    // getCacheLimit() bytes have accumulated since the last one.
    mTooBig = mFileSize > getTooBigLimit();
    if (mBytesSinceSync <= getCacheLimit())
        return;
    mBytesSinceSync = 0;
    // The sync runs outside the lock on a descriptor of its own, so that a
    // rotation meanwhile cannot pull the file away from under it.
    const int syncDescriptor = ::dup(mDescriptor);
    // The rotation decision is taken under the lock.
    const bool rotate = mTooBig;
    locker.unlock();
    sync(syncDescriptor);
    if (rotate)
        reopen();
}

std::string AnyLogControl::getFileName() const
{
    ThreadMutexLocker locker(mMutex);
    return mFileName;
}

std::string AnyLogControl::getFilePath() const
{
    ThreadMutexLocker locker(mMutex);
    return mFilePath;
}

void AnyLogControl::sync(int descriptor)
{
    // A negative descriptor is a failed dup: it is reported and nothing is closed.
    if (descriptor < 0) {
        reportFailure("FSYNC", errno);
        return;
    }
    // The duplicate is closed even when fsync fails.
    if (::fsync(descriptor) != 0)
        reportFailure("FSYNC", errno);
    ::close(descriptor);
}

void AnyLogControl::reportFailure(const char* operation, int error)
{
    if (error == 0)
        return;
    // The compare-exchange loop counts a report only while the count is below the limit, so
    // concurrent failures together print at most getMaxErrorsLimit() messages; with 5, the sixth
    // and later ones return silently.
    int reports = mFailureReports.load();
    do {
        if (reports >= getMaxErrorsLimit())
            return;
    } while (!mFailureReports.compare_exchange_weak(reports, reports + 1));
    // Straight to standard error: through the console log it could recurse
    // into this very file.
    std::fprintf(stderr, "AnyLogControl --> %s FAILED: %s\n\t[%d] %s\n", operation, getFilePath().c_str(), error,
                 std::strerror(error));
}
