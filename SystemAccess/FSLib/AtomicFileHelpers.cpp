/*
 * Helpers for files that must never be seen half-written, plus related open and close routines. A
 * save writes into target plus ".tmp", syncs it, closes it and renames it over the target, or over
 * target plus ".lzo" when the data is qCompress-compressed; every failed step removes the
 * temporary file instead. Reading accepts either the plain or the ".lzo" variant and uncompresses
 * as needed. Other helpers create files only as new names, open regular files for writing without
 * following links, finish close-then-rename sequences on descriptors or Qt devices, and clear a
 * leftover temporary file that shares the target's inode or lies beside it.
 */
#include "SystemAccess/FSLib/AtomicFileHelpers.h"

#include "SystemAccess/FSLib/DebugDump.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"

#include <QFile>
#include <QFileDevice>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kUnit = "SaveFileAtomicHelper";
constexpr const char* kCompressedSuffix = ".lzo";
// Longest prefix of a file name shown in the timing label of a save or retrieve.
constexpr int kDetailLength = 127;
// Permissions for newly created files, further reduced by the process umask.
constexpr mode_t kFileMode = 0644;

// The errno line followed by the failure text, both for the reporting line.
void reportFailure(int error, unsigned line, const char* text, const char* unit = kUnit)
{
    DumpErrno(error, unit, line);
    DebugDumpAt(text, line, __FILE__);
}

QByteArray compressedName(const QByteArray& name)
{
    return name + kCompressedSuffix;
}

bool isName(const char* name)
{
    return name && *name;
}

// Opens the requested variant or else the other one; compressed then tells
// which variant is open.
int openVariant(const QByteArray& name, bool& compressed)
{
    // For name "a" with compressed true, "a.lzo" is tried first and then "a"; if only "a" opens,
    // compressed turns false so its data is not uncompressed.
    const QByteArray first = compressed ? compressedName(name) : name;
    int fd = ::open(first.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    DumpErrno(errno, kUnit, __LINE__);
    DebugDump("SOURCE:\t'%s'", first.constData());
    const QByteArray second = compressed ? name : compressedName(name);
    fd = ::open(second.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        DumpErrno(errno, kUnit, __LINE__);
        DebugDump("SOURCE:\t'%s'", second.constData());
        DEBUG_DUMP_HERE("::open() failed!");
        return -1;
    }
    compressed = !compressed;
    return fd;
}

// A qCompress buffer starts with the big-endian size of the original data.
bool announcesContent(const QByteArray& compressed)
{
    // qUncompress gives an empty result both for damage and for empty original data; a zero size
    // field marks the second case. A buffer under four bytes has no size field and counts as
    // damaged.
    return compressed.size() < 4 || qFromBigEndian<quint32>(compressed.constData()) != 0;
}

bool convertContent(QByteArray& out, const QByteArray& raw, bool compressed)
{
    if (!compressed) {
        out = raw;
        return true;
    }
    out = qUncompress(raw);
    if (!out.isEmpty() || !announcesContent(raw))
        return true;
    DEBUG_DUMP_HERE("damaged compressed data!");
    return false;
}

// Reads the whole file with one call. An empty file leaves out as it is.
int readContent(int fd, QByteArray& out, bool compressed)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        reportFailure(errno, __LINE__, "::fstat() failed!");
        return -1;
    }
    if (info.st_size == 0)
        return 0;
    // The size must fit the int size of QByteArray; a larger file is reported as EFBIG without
    // reading it.
    if (info.st_size >= INT_MAX) {
        reportFailure(EFBIG, __LINE__, "::read() failed!");
        return -1;
    }
    try {
        QByteArray raw(static_cast<int>(info.st_size), Qt::Uninitialized);
        // errno is cleared so that a short read that sets no error is logged as errno 0, not as a
        // stale value.
        errno = 0;
        // A read returning fewer bytes than fstat() reported counts as failure; the rest is never
        // read in a second call.
        if (::read(fd, raw.data(), static_cast<size_t>(raw.size())) != raw.size()) {
            reportFailure(errno, __LINE__, "::read() failed!");
            return -1;
        }
        return convertContent(out, raw, compressed) ? 0 : -1;
    } catch (...) {
        DEBUG_DUMP_HERE("EXCEPTION");
        return -1;
    }
}

// The last step of an atomic close: the target is replaced only when the
// data reached the medium; otherwise the temporary file is dropped.
int completeAtomicClose(bool closed, const char* temp, const char* target)
{
    if (!closed) {
        // The temporary file is removed on failure, so it cannot be taken for finished data later.
        std::remove(temp);
        return -1;
    }
    if (::rename(temp, target) == 0)
        return 0;
    DEBUG_DUMP_HERE("CloseAtomicHelper() rename() failed");
    std::remove(temp);
    return -1;
}

QByteArray numberedLines(int lines)
{
    const QByteArray body = QByteArray("bla").repeated(23) + '\n';
    QByteArray text;
    for (int number = 1; number <= lines; ++number)
        text += QByteArray::number(number).rightJustified(5, '0') + '\t' + "ABC"[number % 3] + body;
    return text;
}

// Removes whatever but a folder has the name; a folder fails with EISDIR.
bool removeStaleEntry(const QByteArray& path)
{
    struct stat info;
    // When nothing can be found under the name, there is nothing to remove and the caller may go
    // on to create it.
    if (::lstat(path.constData(), &info) != 0)
        return true;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // ENOENT is accepted because the entry may vanish between lstat() and unlink().
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

} // namespace

void DumpErrno(int error, const char* unit, unsigned line)
{
    DebugDump("errno %d ('%s') @ %s # %u", error, std::strerror(error), unit, line);
}

// Returns a new descriptor opened for writing, or -1 with errno set by the removal or by open().
int CreateFreshFile(const QByteArray& path)
{
    if (!removeStaleEntry(path))
        return -1;
    // O_EXCL never follows a link and never opens what is already there.
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
}

bool RenameReplacing(const QString& from, const QString& to)
{
    const QByteArray target = QFile::encodeName(to);
    struct stat info;
    // A folder under the target name is refused with EISDIR instead of being replaced.
    if (::lstat(target.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // rename(2) replaces the entry itself, never what a link names.
    return ::rename(QFile::encodeName(from).constData(), target.constData()) == 0;
}

bool OpenFreshFile(QFile& file, QIODevice::OpenMode mode)
{
    // NewOnly is O_CREAT | O_EXCL.
    return removeStaleEntry(QFile::encodeName(file.fileName())) &&
           file.open(mode | QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool CloseWrittenFile(QFile& file)
{
    // Flushing first lets a write error from Qt's buffer show before close() discards the buffer.
    const bool flushed = file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    return flushed && file.error() == QFileDevice::NoError;
}

bool CloseFreshFile(QFile& file, bool complete)
{
    if (CloseWrittenFile(file) && complete)
        return true;
    // A file that failed to close or is marked incomplete is removed, so only a complete file
    // stays under its name.
    file.remove();
    return false;
}

int OpenRegularFileForWriting(const QByteArray& path, int flags, bool truncate, bool singleName)
{
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK prevents blocking
    // when the name turns out to be a FIFO, which the S_ISREG check then rejects.
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return -1;
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode) || (singleName && info.st_nlink != 1))
        error = EINVAL;
    else if ((truncate && ::ftruncate(fd, 0) != 0) || ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0)
        error = errno;
    if (error == 0)
        return fd;
    ::close(fd);
    // errno is set again after close(), so the caller sees the cause of the failure and not an
    // error from closing.
    errno = error;
    return -1;
}

int OpenAppendFile(const QByteArray& path)
{
    // Appends to an existing regular file with a single name, creating it if it is missing;
    // nothing is truncated.
    return OpenRegularFileForWriting(path, O_WRONLY | O_APPEND | O_CREAT, false, true);
}

int OpenAtomicTemporary(const QByteArray& temp, const QByteArray& target, const char* unit)
{
    const int fd = CreateFreshFile(temp);
    if (fd >= 0)
        return fd;
    DumpErrno(errno, unit, __LINE__);
    DebugDump("TARGET:\t'%s'\n\tTEMP:\t'%s'", target.constData(), temp.constData());
    DEBUG_DUMP_HERE("::open() failed!");
    return -1;
}

bool WriteAtomicContent(int fd, const char* data, int length, bool compress, const char* unit)
{
    // Empty content writes nothing and counts as success.
    if (length == 0) {
        DEBUG_DUMP_HERE("empty stream!");
        return true;
    }
    try {
        const QByteArray content =
            compress ? qCompress(reinterpret_cast<const uchar*>(data), length) : QByteArray::fromRawData(data, length);
        errno = 0;
        // The whole content must go out in a single write; a partial write counts as failure.
        if (::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size())
            return true;
        reportFailure(errno, __LINE__, "::write() failed!", unit);
    } catch (...) {
        DEBUG_DUMP_HERE("EXCEPTION");
    }
    return false;
}

void RemoveAtomicTemporary(const QByteArray& temp, const char* unit)
{
    // A temporary file that is already gone is not reported.
    if (std::remove(temp.constData()) != 0 && errno != ENOENT)
        reportFailure(errno, __LINE__, "::remove() failed!", unit);
}

const char* GetAtomicTmpSuffix()
{
    return ".tmp";
}

int SaveFileAtomicHelper(const QString& name, const char* data, int length, bool compress)
{
    const QByteArray target = name.toUtf8();
    const QByteArray detail = target.left(kDetailLength);
    PerformanceDumper timer("@@@ SaveFileAtomicHelper", detail.constData());
    if (target.isEmpty()) {
        DEBUG_DUMP_HERE("invalid file name!");
        return -1;
    }
    if (!data) {
        DEBUG_DUMP_HERE("invalid buffer pointer!");
        return -1;
    }
    if (length < 0) {
        DEBUG_DUMP_HERE("invalid buffer length!");
        return -1;
    }
    // A length of 0 means data is a NUL-terminated string whose length is measured here.
    if (length == 0)
        length = static_cast<int>(std::strlen(data));

    // The temporary name always extends the plain name: with compress on, "cfg" is written as
    // "cfg.tmp" and renamed to "cfg.lzo".
    const QByteArray temp = target + GetAtomicTmpSuffix();
    const QByteArray destination = compress ? compressedName(target) : target;
    const int fd = OpenAtomicTemporary(temp, destination, kUnit);
    if (fd < 0)
        return -1;
    bool saved = WriteAtomicContent(fd, data, length, compress, kUnit);
    // The data is synced before the rename, so the destination name only ever points to data that
    // has reached the medium.
    if (::fdatasync(fd) != 0) {
        reportFailure(errno, __LINE__, "::fdatasync() failed!");
        saved = false;
    }
    if (::close(fd) != 0) {
        reportFailure(errno, __LINE__, "::close() failed!");
        saved = false;
    }
    // The rename is attempted only when writing, syncing and closing all succeeded.
    if (saved && ::rename(temp.constData(), destination.constData()) != 0) {
        reportFailure(errno, __LINE__, "::rename() failed!");
        saved = false;
    }
    // After a successful rename the temporary name is gone already.
    if (!saved)
        RemoveAtomicTemporary(temp, kUnit);
    return saved ? 0 : -1;
}

int RetrieveFileAtomicHelper(QByteArray& out, const QString& name, bool compressed)
{
    const QByteArray target = name.toUtf8();
    const QByteArray detail = target.left(kDetailLength);
    PerformanceDumper timer("@@@ RetrieveFileAtomicHelper", detail.constData());
    if (target.isEmpty())
        return -1;
    // compressed is a copy that openVariant() may flip, telling readContent() which variant was
    // actually opened.
    const int fd = openVariant(target, compressed);
    if (fd < 0)
        return -1;
    // An empty file returns 0 and leaves out unchanged.
    int result = readContent(fd, out, compressed);
    if (::close(fd) != 0) {
        reportFailure(errno, __LINE__, "::close() failed!");
        result = -1;
    }
    return result;
}

AtomicPair ResolveAtomicPair(const QByteArray& target, const QByteArray& temp, const char* prefix)
{
    struct stat targetInfo;
    struct stat tempInfo;
    // stat() follows links; when either name is missing there is no pair to resolve.
    if (::stat(target.constData(), &targetInfo) != 0 || ::stat(temp.constData(), &tempInfo) != 0)
        return AtomicPair::Unpaired;
    // Different inodes mean two separate files and are left for the caller to handle.
    if (targetInfo.st_ino != tempInfo.st_ino)
        return AtomicPair::Separate;
    const long inode = static_cast<long>(targetInfo.st_ino);
    DebugDumpRaw("%sCONFLICT: Both '%s' and '%s' are referenced by the same inode %ld", prefix, temp.constData(),
                 target.constData(), inode);
    // Both names refer to one file, so only the temporary name is removed and the target keeps its
    // data.
    if (::unlink(temp.constData()) != 0) {
        DebugDumpRaw("%sFATAL ERROR: '%s' could not have been unlinked from inode %ld", prefix, temp.constData(),
                     inode);
        return AtomicPair::Unresolved;
    }
    DebugDumpRaw("%sHINT: Conflict resolved successfully, '%s' has been unlinked", prefix, temp.constData());
    return AtomicPair::Resolved;
}

bool ResolveAtomicConflictHelper(const QString& name)
{
    const QByteArray target = name.toUtf8();
    // Succeeds whenever there is nothing to resolve or the resolution worked; fails only when the
    // shared temporary name could not be removed.
    return ResolveAtomicPair(target, target + GetAtomicTmpSuffix(), "DD: ") != AtomicPair::Unresolved;
}

bool RepairAtomicLeftover(const QString& name)
{
    const QByteArray target = name.toUtf8();
    const QByteArray temp = target + GetAtomicTmpSuffix();
    switch (ResolveAtomicPair(target, temp, "DD: ")) {
    case AtomicPair::Separate:
        break;
    case AtomicPair::Unresolved:
        return false;
    case AtomicPair::Unpaired:
    case AtomicPair::Resolved:
        // A missing file or a resolved shared inode needs no more work.
        return true;
    }
    // An unfinished save beside an intact target.
    struct stat info;
    // Only a regular file under the temporary name is removed; lstat() ensures a symbolic link
    // there is left in place.
    if (::lstat(temp.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    if (::unlink(temp.constData()) == 0 || errno == ENOENT)
        return true;
    DebugDump("WARNING: Junk '%s' could not be removed", temp.constData());
    return false;
}

int ExistsFileAtomicHelper(const QString& name, bool compressed)
{
    const QByteArray plain = name.toUtf8();
    // The requested variant is checked first and the other one second; success under either name
    // returns 0.
    const QByteArray variants[] = {compressed ? compressedName(plain) : plain,
                                   compressed ? plain : compressedName(plain)};
    for (const QByteArray& variant : variants) {
        struct stat info;
        if (::stat(variant.constData(), &info) == 0)
            return 0;
        DumpErrno(errno, kUnit, __LINE__);
        DebugDump("SOURCE:\t'%s' is obviously missing!", plain.constData());
    }
    return -1;
}

int ResolveFileAtomicName(QString& name)
{
    struct stat info;
    // The compressed name is preferred: when "cfg.lzo" exists, name becomes "cfg.lzo" even if
    // "cfg" exists as well.
    if (::stat(compressedName(name.toUtf8()).constData(), &info) == 0) {
        name += QLatin1String(kCompressedSuffix);
        return 0;
    }
    return ::stat(name.toUtf8().constData(), &info) == 0 ? 0 : -1;
}

int CloseHelper(int fd)
{
    if (fd < 0)
        return -1;
    if (::close(fd) == 0)
        return 0;
    DEBUG_DUMP_HERE("close() failed");
    return -1;
}

int SyncCloseHelper(int fd)
{
    if (fd < 0)
        return -1;
    int result = 0;
    // The descriptor is closed even when fsync() fails, and either failure gives -1.
    if (::fsync(fd) != 0) {
        DEBUG_DUMP_HERE("fsync() failed");
        result = -1;
    }
    if (CloseHelper(fd) != 0)
        result = -1;
    return result;
}

int CloseAtomicHelper(int fd, const char* temp, const char* target)
{
    // When a name is missing or empty, -1 is returned before anything else, and fd stays open.
    if (fd < 0 || !isName(temp) || !isName(target))
        return -1;
    return completeAtomicClose(SyncCloseHelper(fd) == 0, temp, target);
}

int CloseAtomicHelper(QFileDevice* device, const char* temp, const char* target)
{
    if (!device || device->handle() < 0 || !isName(temp) || !isName(target))
        return -1;
    bool closed = true;
    // Qt's write buffer has to reach the descriptor before it is synced.
    if (!device->flush() || ::fsync(device->handle()) != 0) {
        DEBUG_DUMP_HERE("CloseAtomicHelper() fsync() failed");
        closed = false;
    }
    device->close();
    if (device->error() != QFileDevice::NoError) {
        DEBUG_DUMP_HERE("CloseAtomicHelper() close() failed");
        closed = false;
    }
    return completeAtomicClose(closed, temp, target);
}

int CloseAtomicHelper(QFileDevice* device, const QString& temp, const QString& target)
{
    // The temporary UTF-8 buffers live until the end of the full expression, so both pointers stay
    // valid for the whole call.
    return CloseAtomicHelper(device, temp.toUtf8().constData(), target.toUtf8().constData());
}

// Saves numbered test lines and reads them back, only logging how many bytes came back; failures
// show only in the log.
void TestFileAtomicHelpers(const char* name, bool compressed, int lines)
{
    if (!name)
        return;
    const QByteArray text = numberedLines(lines);
    const QString fileName = QString::fromUtf8(name);
    SaveFileAtomicHelper(fileName, text.constData(), text.size(), compressed);
    QByteArray retrieved;
    if (RetrieveFileAtomicHelper(retrieved, fileName, compressed) == 0)
        DebugDump("retrieved %d bytes", retrieved.size());
}

namespace YQ_API {

namespace {

QByteArray utf16LittleEndian(const ushort* text, int units)
{
    // The bytes start with the UTF-16 little-endian byte order mark, followed by each code unit in
    // little-endian order; 3 units give 8 bytes.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.resize(2 + 2 * units);
    qToLittleEndian<quint16>(text, units, bytes.data() + 2);
    return bytes;
}

} // namespace

bool StoreData(const QString& name, const ushort* text)
{
    try {
        // A null or empty text stores nothing and returns false.
        if (!text || !*text)
            return false;
        int units = 0;
        while (text[units])
            ++units;
        DebugDumpRaw("Hint: Storing %u bytes to '%.128s'...", 2u * static_cast<unsigned>(units),
                     name.toUtf8().constData());
        QFile file(name);
        // The file is truncated and written in place, without a temporary file or rename.
        bool stored = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (stored) {
            const QByteArray bytes = utf16LittleEndian(text, units);
            stored = file.write(bytes) == bytes.size() && file.flush();
            // A failed fsync() is only logged and does not change the result.
            if (::fsync(file.handle()) != 0)
                DEBUG_DUMP_HERE("fsync() failed");
            file.close();
        }
        if (!stored)
            DEBUG_DUMP_HERE("YQ_API::StoreData() failed");
        return stored;
    } catch (...) {
        DEBUG_DUMP_HERE("YQ_API::StoreData() failed");
        return false;
    }
}

} // namespace YQ_API
