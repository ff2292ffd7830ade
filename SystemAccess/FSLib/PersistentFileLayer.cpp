/*
 * Gives QML a handle-based file interface over the files of one folder, where each name can be
 * open once. Opening for write or append creates "name" plus the temporary suffix afresh, and
 * append first copies the current target into it. Writes collect in a buffer per handle, and
 * closing flushes, syncs and renames the temporary file over the target. An atomic handle whose
 * write failed removes its temporary file instead. m_handles maps descriptors to their state and
 * m_names maps names to descriptors; Open and forget keep the two maps in step.
 */
#include "SystemAccess/FSLib/PersistentFileLayer.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/DebugDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtQml/qqml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Holds -1 until RegisterType stores the QML type id.
int PersistentFileLayer::m_iPFLType = -1;

namespace {

// Bytes collected per handle before they go to the descriptor.
constexpr int kWriteBlock = 262144;
// Size of one read, both when copying a target and when reading for QML.
constexpr int kPiece = 16384;
constexpr mode_t kFileMode = 0644;

// Turns a file name into the local 8-bit form that the system calls take.
QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

// Runs one operation of the handle interface; no exception leaves it.
template <typename Result, typename Operation> Result guarded(Result failure, Operation operation)
{
    // Any exception is logged and becomes the failure value, so a call from QML gets a result
    // instead of an unwinding stack.
    try {
        return operation();
    } catch (...) {
        DEBUG_DUMP_HERE("FATAL EXCEPTION! WHY!");
        return failure;
    }
}

bool writeAll(int fd, const char* data, qint64 size)
{
    // Short writes go on from where they stopped and EINTR is retried; a write of zero bytes
    // counts as failure.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Opens the target itself for writing: appending to an existing file, or
// truncated and created when missing. Only a regular file is written; a link
// is never followed and a FIFO or device never waited for or truncated.
int openInPlace(const QByteArray& target, bool append)
{
    // Append mode has no O_CREAT, so a missing file fails. Write mode creates a missing file and
    // empties an existing one only after the regular-file check.
    return append ? OpenRegularFileForWriting(target, O_WRONLY | O_APPEND, false, false)
                  : OpenRegularFileForWriting(target, O_RDWR | O_CREAT, true, false);
}

} // namespace

PersistentFileLayer::PersistentFileLayer(const QString& folder, QChar separator, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_tmpSuffix(QString::fromLatin1(GetAtomicTmpSuffix()))
    , m_separator(separator)
{
    // Repair runs here, before any handle can be opened.
    WalkThrough(m_folder);
}

PersistentFileLayer::~PersistentFileLayer()
{
    // Handles still open are discarded: their temporary files are removed and their targets keep
    // their old content.
    RemoveAll();
}

void PersistentFileLayer::RegisterType()
{
    // QML can use the type through objects handed to it but cannot create it.
    m_iPFLType = qmlRegisterUncreatableType<PersistentFileLayer>("YQUtilTypes", 1, 0, "PersistentFileLayer",
                                                                 QStringLiteral("Object cannot be registered"));
}

QString PersistentFileLayer::targetPath(const QString& name) const
{
    // With folder "/data" and separator '/', "a.txt" gives "/data/a.txt"; temporaryPath gives
    // "/data/a.txt" plus the suffix.
    return m_folder + m_separator + name;
}

QString PersistentFileLayer::temporaryPath(const QString& name) const
{
    return targetPath(name) + m_tmpSuffix;
}

void PersistentFileLayer::WalkThrough(const QString& folder)
{
    // A folder that has to be created holds nothing to repair.
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) {
            DEBUG_DUMP_HERE("FATAL ERROR! WHY!");
            DebugDump("PFL\tERROR: Creating folder '%s'", local(m_folder).constData());
        }
        if (!QDir(folder).exists()) {
            DEBUG_DUMP_HERE("FATAL ERROR! WHY!");
            DebugDump("PFL\tERROR: Folder '%s' is missing", local(folder).constData());
        }
        return;
    }
    // Links are neither followed nor repaired.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Type);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Temporary names are skipped: each is checked from its target, so a temporary file
        // without its target stays.
        if (entry.isDir())
            WalkThrough(folder + m_separator + name);
        else if (!name.endsWith(m_tmpSuffix) && !ProcessDesasterRecovery(folder, name))
            DEBUG_DUMP_HERE("ProcessDesasterRecovery() failed");
    }
}

bool PersistentFileLayer::ProcessDesasterRecovery(const QString& folder, const QString& name)
{
    const QByteArray target = local(folder + m_separator + name);
    const QByteArray temp = target + local(m_tmpSuffix);
    // Separate means an unfinished save beside its target, which is removed. Unresolved means two
    // names of one inode that could not be split.
    switch (ResolveAtomicPair(target, temp, "PFL\t")) {
    case AtomicPair::Separate:
        // An unfinished save beside an intact target.
        if (::unlink(temp.constData()) != 0)
            DebugDumpRaw("PFL\tWARNING: Junk '%s' could not be removed", temp.constData());
        return true;
    case AtomicPair::Unresolved:
        return false;
    case AtomicPair::Unpaired:
    case AtomicPair::Resolved:
        break;
    }
    return true;
}

int PersistentFileLayer::openFileAppend(const QString& qShortFileName)
{
    return Open(qShortFileName, true, true, true);
}

int PersistentFileLayer::openFileWrite(const QString& qShortFileName)
{
    return Open(qShortFileName, false, true, true);
}

int PersistentFileLayer::openFileRead(const QString& qShortFileName)
{
    return Open(qShortFileName, false, false, false);
}

int PersistentFileLayer::Open(const QString& name, bool append, bool write, bool atomic)
{
    return guarded(-1, [&] {
        // A second open of a name is refused while the first handle lives, whatever its mode.
        if (m_names.contains(name)) {
            DEBUG_DUMP_HERE("BAD! DOUBLE OPEN!");
            DebugDump("PFL\tWARNING: Double open for %s?!", local(name).constData());
            return -1;
        }
        if (append && !write) {
            DebugDump("PFL\tWARNING: Append mode is always write mode, re-assigned (%s)!", local(name).constData());
            write = true;
        }
        const QByteArray target = local(targetPath(name));
        int fd = -1;
        if (!write)
            fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
        else if (atomic)
            fd = openAtomic(name, append);
        else
            fd = openInPlace(target, append);
        if (fd < 0) {
            const int error = errno;
            DEBUG_DUMP_HERE("BAD! ::open() failed!");
            DebugDump("PFL\tERROR: ::open('%s') [%s/%s/%s] gave errno %d ('%s')", local(name).constData(),
                      yesNo(append), yesNo(write), yesNo(atomic), error, std::strerror(error));
            return -1;
        }
        // Every handle starts with an empty buffer and no failure.
        m_handles.insert(fd, InternalDescriptor{fd, name, QByteArray(), write, atomic, false});
        m_names.insert(name, fd);
        return fd;
    });
}

int PersistentFileLayer::openAtomic(const QString& name, bool append)
{
    const QByteArray temp = local(temporaryPath(name));
    const int fd = CreateFreshFile(temp);
    // In write mode the fresh empty temporary file is the handle. On failure, errno comes from
    // CreateFreshFile.
    if (fd < 0 || !append)
        return fd;
    // Appended bytes must follow the old content once the temporary file is renamed over the
    // target.
    const int error = copyTarget(name, fd);
    if (error == 0)
        return fd;
    // A partial copy would cut the file short when the handle is closed.
    ::close(fd);
    ::unlink(temp.constData());
    // Restored because close and unlink may change errno, and Open reports it.
    errno = error;
    return -1;
}

int PersistentFileLayer::copyTarget(const QString& name, int destination)
{
    const int source = ::open(local(targetPath(name)).constData(), O_RDONLY | O_CLOEXEC);
    // A missing target means there is nothing to copy; the append starts an empty file.
    if (source < 0)
        return errno == ENOENT ? 0 : errno;
    char piece[kPiece];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(source, piece, sizeof piece);
        if (got == 0)
            break;
        if (got < 0 || !writeAll(destination, piece, got)) {
            error = errno;
            DEBUG_DUMP_HERE(got < 0 ? "BAD! ::read() failed!" : "BAD! ::write() failed!");
            DebugDump("PFL\tERROR: '%s' gave errno %d ('%s')", local(name).constData(), error, std::strerror(error));
            break;
        }
    }
    if (::close(source) != 0)
        DEBUG_DUMP_HERE("BAD! ::close() failed!");
    return error;
}

PersistentFileLayer::InternalDescriptor* PersistentFileLayer::find(int iHandle)
{
    const auto entry = m_handles.find(iHandle);
    if (entry != m_handles.end())
        return &entry.value();
    DEBUG_DUMP_HERE("BAD ERROR! WHY!");
    DebugDump("PFL\tWARNING: File handle %d has not been found!", iHandle);
    return nullptr;
}

bool PersistentFileLayer::closeFileHandle(int iHandle)
{
    return guarded(false, [&] {
        const InternalDescriptor* found = find(iHandle);
        if (!found)
            return false;
        // Copied because forget erases the map entry that found points into.
        InternalDescriptor file = *found;
        // A failed last flush sets failed, so closeDescriptor discards the file.
        if (file.write && !flushBuffer(file))
            DEBUG_DUMP_HERE("BAD! WHY!");
        // The name is freed before the close, so it can be opened again even when the close fails.
        forget(iHandle, file.name, "FREP");
        return closeDescriptor(file) == 0;
    });
}

int PersistentFileLayer::closeDescriptor(const InternalDescriptor& file)
{
    if (!file.write)
        return CloseHelper(file.descriptor);
    // For an atomic handle the target keeps its old content. A non-atomic file stays as far as it
    // got.
    if (file.failed) {
        DebugDump("PFL\tERROR: File %s is incomplete and has not been stored!", local(file.name).constData());
        if (file.atomic)
            Remove(file.descriptor, file.name);
        else
            SyncCloseHelper(file.descriptor);
        return -1;
    }
    if (!file.atomic)
        return SyncCloseHelper(file.descriptor);
    // Only here is the target replaced, and only when the data reached the medium.
    return CloseAtomicHelper(file.descriptor, local(temporaryPath(file.name)).constData(),
                             local(targetPath(file.name)).constData());
}

bool PersistentFileLayer::forget(int handle, const QString& name, const char* handleTag)
{
    // Each map should hold the handle exactly once; a different count is reported but the removal
    // still happens.
    const int names = m_names.remove(name);
    if (names != 1) {
        DEBUG_DUMP_HERE("BAD ERROR! WHY!");
        DebugDump("PFL\tERROR: Removed RREF %d, expected 1 for %s (%d)!", names, local(name).constData(), handle);
    }
    const int handles = m_handles.remove(handle);
    if (handles != 1) {
        DEBUG_DUMP_HERE("BAD ERROR! WHY!");
        DebugDump("PFL\tERROR: Removed %s %d, expected 1 for %s (%d)!", handleTag, handles, local(name).constData(),
                  handle);
    }
    if (handles == 0)
        DEBUG_DUMP_HERE("FATAL ERROR! REMOVED NOTHING! WHY!");
    return handles != 0;
}

bool PersistentFileLayer::writeToFile(int iHandle, const QString& qstr)
{
    return guarded(false, [&] {
        InternalDescriptor* file = find(iHandle);
        if (!file)
            return false;
        // QML passes an empty text as a null string: both count as empty.
        if (qstr.isEmpty()) {
            DebugDump("PFL\tWarning: File %s, nothing provided for write?!", local(file->name).constData());
            // Nothing is written, and the call counts as success.
            return true;
        }
        if (!file->write) {
            DEBUG_DUMP_HERE("FATAL ERROR! WRONG FUNCTION! (cannot write)");
            return false;
        }
        if (appendToBuffer(*file, qstr.toUtf8()))
            return true;
        DEBUG_DUMP_HERE("BAD! WHY!");
        return false;
    });
}

// Collects written data and passes it to the file in blocks of 256 KiB.
bool PersistentFileLayer::appendToBuffer(InternalDescriptor& file, const QByteArray& data)
{
    // Example: buffer 200000 and data 100000 exceed 262144, so 62144 bytes fill the block and it
    // is flushed. The remaining 37856 bytes stay in the buffer.
    int offset = 0;
    while (file.buffer.size() + (data.size() - offset) > kWriteBlock) {
        const int room = kWriteBlock - file.buffer.size();
        file.buffer.append(data.constData() + offset, room);
        offset += room;
        if (!flushBuffer(file))
            return false;
    }
    file.buffer.append(data.constData() + offset, data.size() - offset);
    // A buffer that ends exactly full is flushed at once.
    return file.buffer.size() < kWriteBlock || flushBuffer(file);
}

bool PersistentFileLayer::flushBuffer(InternalDescriptor& file)
{
    const bool written = writeAll(file.descriptor, file.buffer.constData(), file.buffer.size());
    // errno is saved before the logging calls below can change it.
    const int error = errno;
    // The buffer is emptied even on failure; the failed flag stops the file from being stored at
    // close.
    file.buffer.clear();
    if (written)
        return true;
    file.failed = true;
    DEBUG_DUMP_HERE("BAD! ::write() failed!");
    DebugDump("PFL\tERROR: ::write(%d/'%s') gave errno %d ('%s')", file.descriptor, local(file.name).constData(), error,
              std::strerror(error));
    return false;
}

int PersistentFileLayer::readFromFile(int iHandle, int iSize)
{
    return guarded(-1, [&] {
        InternalDescriptor* file = find(iHandle);
        if (!file)
            return -1;
        if (file->write) {
            DEBUG_DUMP_HERE("CANNOT READ FOR NOW!");
            return -1;
        }
        // The previous read result is dropped.
        file->buffer.clear();
        int total = 0;
        while (total < iSize) {
            // The test file of 176 bytes read with iSize 1000 takes one piece of 1000. The read
            // gives 176, which ends the loop, and 176 is returned.
            const int piece = qMin(kPiece, iSize - total);
            file->buffer.resize(total + piece);
            const ssize_t got = ::read(file->descriptor, file->buffer.data() + total, static_cast<size_t>(piece));
            if (got < 0) {
                const int error = errno;
                file->buffer.clear();
                DEBUG_DUMP_HERE("BAD! ::read() failed!");
                DebugDump("PFL\tERROR: ::read(%d/'%s') gave errno %d ('%s')", file->descriptor,
                          local(file->name).constData(), error, std::strerror(error));
                return -1;
            }
            total += static_cast<int>(got);
            // A short read is taken as the end of the file.
            if (got < kPiece)
                break;
        }
        file->buffer.resize(total);
        return total;
    });
}

QString PersistentFileLayer::getReadResult(int iHandle)
{
    return guarded(QString(), [&] {
        const InternalDescriptor* file = find(iHandle);
        if (!file)
            return QString();
        if (file->write) {
            DEBUG_DUMP_HERE("CANNOT READ FOR NOW!");
            return QString();
        }
        const QByteArray& text = file->buffer;
        // The text ends at the first zero byte in the buffer.
        return QString::fromUtf8(text.constData(), static_cast<int>(qstrnlen(text.constData(), text.size())));
    });
}

qlonglong PersistentFileLayer::getFileSize(int iHandle)
{
    // For a write handle this is the temporary file; bytes still in the buffer are not counted.
    return guarded(qlonglong(0), [&] {
        const InternalDescriptor* file = find(iHandle);
        struct stat info;
        if (!file || ::fstat(file->descriptor, &info) != 0)
            return qlonglong(0);
        return qlonglong(info.st_size);
    });
}

qlonglong PersistentFileLayer::getFileSize(const QString& qShortFileName)
{
    return guarded(qlonglong(0), [&] {
        struct stat info;
        // The target is tried first, so a temporary file is measured only while its target is
        // missing.
        if (::stat(local(targetPath(qShortFileName)).constData(), &info) == 0 ||
            ::stat(local(temporaryPath(qShortFileName)).constData(), &info) == 0)
            return qlonglong(info.st_size);
        return qlonglong(0);
    });
}

void PersistentFileLayer::justSync()
{
    ::sync();
}

void PersistentFileLayer::Remove(int handle, const QString& name)
{
    // The target is never touched here; only the temporary file of the name goes.
    if (::fsync(handle) != 0)
        DEBUG_DUMP_HERE("PersistentFileLayer::Remove() fsync() failed");
    if (::close(handle) != 0)
        DEBUG_DUMP_HERE("PersistentFileLayer::Remove() close() failed");
    if (std::remove(local(temporaryPath(name)).constData()) != 0)
        DebugDump("PFL\tWARNING: Error while removing %s (%d)!", local(name).constData(), handle);
}

void PersistentFileLayer::RemoveAll()
{
    guarded(false, [&] {
        // Each pass removes the first handle. When forget removed nothing, the same key would come
        // back for ever, so the loop stops.
        while (!m_handles.isEmpty()) {
            const int handle = m_handles.cbegin().key();
            const QString name = m_handles.cbegin().value().name;
            DebugDump("PFL\tWARNING: File %s (%d) has not been closed?!", local(name).constData(), handle);
            Remove(handle, name);
            if (!forget(handle, name, "FREF"))
                break;
        }
        return true;
    });
}

void PersistentFileLayer::TestHandles()
{
    const QString name = QStringLiteral("bla.test.txt");
    const auto writeEightLines = [this](int handle, const QString& line) {
        for (int count = 0; count < 8; ++count)
            writeToFile(handle, line);
    };
    int handle = openFileWrite(name);
    // Eight lines of 11 bytes, 88 bytes in all, stored when the handle closes.
    writeEightLines(handle, QStringLiteral("xxxxxxxxxx\n"));
    closeFileHandle(handle);

    handle = openFileAppend(name);
    // Appended after the copied 88 bytes, giving 176 once closed. The size printed before the
    // close shows only the copied part, as these lines are still buffered.
    writeEightLines(handle, QStringLiteral("yyyyyyyyyy\n"));
    DebugDump("TEST_DEBUG\tsize = %ld", static_cast<long>(getFileSize(handle)));
    closeFileHandle(handle);
    DebugDump("TEST_DEBUG\tsize = %ld", static_cast<long>(getFileSize(name)));

    handle = openFileRead(name);
    DebugDump("TEST_DEBUG\tsize = %ld", static_cast<long>(getFileSize(handle)));
    DebugDump("TEST_DEBUG\tread = %ld", static_cast<long>(readFromFile(handle, 1000)));
    DebugDump("TEST_DEBUG\tResult\n%s", getReadResult(handle).toUtf8().constData());
    closeFileHandle(handle);
}

// Generated by moc from the header; included here so that the meta object
// is built together with the class.
#include "moc_PersistentFileLayer.cpp"
