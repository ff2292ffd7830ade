/*
 * Writes files and folder trees into a ustar archive, gzip-compressed when the object was built
 * for that. Create() sets up the libarchive writer on a newly created file and keeps the writer, a
 * single reused entry and the file descriptor as members. AppendAs() writes one header for a path
 * and then either copies the file's data through a fixed buffer or calls itself for each child of
 * a folder. Destroy() finishes the archive and closes the descriptor. Any failing step sets
 * m_bFailed, after which AppendAs() refuses to write.
 */
#include "SystemAccess/FSLib/ArchiveOut.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/DebugDump.h"
#include "SystemAccess/FSLib/IArchiveOwner.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void printPair(const char* path, const char* name)
{
    // Logs the source path beside its name in the archive whenever writing fails or warns.
    DebugDumpRaw("AOut\tPair was '%s'\n\t\t\tas '%s'", path, name);
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

ArchiveOut::ArchiveOut(IArchiveOwner* owner)
    : ArchiveOut(owner, false)
{}

// The descriptor starts at -1, which closeFile() treats as nothing to close.
ArchiveOut::ArchiveOut(IArchiveOwner* owner, bool gzip)
    : mpOwner(owner)
    , m_bGzip(gzip)
    , mpArchive(nullptr)
    , mpEntry(nullptr)
    , miFd(-1)
    , m_bFailed(false)
    , m_acCopyBuffer()
{}

ArchiveOut::~ArchiveOut()
{
    Destroy();
}

bool ArchiveOut::Create(const char* archivePath)
{
    // Any archive already open is finished and closed before a new one is created.
    Destroy();
    if (!archivePath || !*archivePath)
        return fail("Create() an invalid argument!", __LINE__);
    DebugDumpRaw("AOut\tCreate( '%s' )", archivePath);
    const char* failure = openArchive(archivePath);
    if (!failure)
        return true;
    // Whatever openArchive() managed to create before the failure is released by Destroy(),
    // including a descriptor that libarchive never took over.
    fail(failure, __LINE__);
    Destroy();
    return false;
}

// Returns the text of the step that failed, or null.
const char* ArchiveOut::openArchive(const char* archivePath)
{
    mpArchive = archive_write_new();
    if (!mpArchive)
        return "archive_write_new() failed!";
    // A gzip filter warning is accepted; only results worse than ARCHIVE_WARN count as failure.
    if (m_bGzip && archive_write_add_filter_gzip(mpArchive) < ARCHIVE_WARN)
        return "archive_write_add_filter_gzip() failed!";
    if (archive_write_set_format_ustar(mpArchive) != ARCHIVE_OK)
        return "archive_write_set_format_ustar() failed!";
    miFd = CreateFreshFile(QByteArray(archivePath));
    if (miFd < 0) {
        DumpErrno(errno, "ArchiveOut", __LINE__);
        return "CreateFreshFile() failed!";
    }
    // libarchive writes to the descriptor, but closing it stays with closeFile().
    if (archive_write_open_fd(mpArchive, miFd) != ARCHIVE_OK)
        return "archive_write_open_fd() failed!";
    mpEntry = archive_entry_new();
    return mpEntry ? nullptr : "archive_entry_new() failed!";
}

bool ArchiveOut::AppendAs(const char* path, const char* nameInArchive)
{
    // Once a step has failed, or when no archive is open, every append fails straight away and
    // sets the flag again.
    if (m_bFailed || !mpArchive || !mpEntry)
        return fail("AppendAs() failed!", __LINE__);
    // An empty path fails without setting the failure flag, so the archive can still be used.
    if (!path || !*path) {
        DEBUG_DUMP_HERE("AppendAs() an invalid argument!");
        return false;
    }
    // The single entry object is cleared and then refilled for every path, including each child
    // reached through recursion.
    archive_entry_clear(mpEntry);
    const char* name = nameInArchive && *nameInArchive ? nameInArchive : path;
    struct stat status;
    // lstat() does not follow a symbolic link, so a link is seen as a link and skipped below
    // instead of being archived as its target.
    if (::lstat(path, &status) != 0)
        return fail("stat() failed!", __LINE__);
    const bool folder = S_ISDIR(status.st_mode);
    if (!folder && !S_ISREG(status.st_mode))
        return true;
    // The owner hears about the entry before its header is written, so it is told even when
    // writing then fails.
    if (mpOwner)
        mpOwner->onEntry(name);
    if (!writeHeader(path, name, status))
        return false;
    return folder ? appendChildren(path, name) : appendData(path);
}

bool ArchiveOut::writeHeader(const char* path, const char* name, const struct stat& status)
{
    archive_entry_copy_stat(mpEntry, &status);
    archive_entry_set_pathname(mpEntry, name);
    const int result = archive_write_header(mpArchive, mpEntry);
    if (result == ARCHIVE_OK)
        return true;
    const int error = archive_errno(mpArchive);
    DebugDumpRaw("AOut\tarchive_write_header() returned (%d)\n\t\t%d '%s'\n\t\t%s", result, error, std::strerror(error),
                 orEmpty(archive_error_string(mpArchive)));
    printPair(path, name);
    // A header warning has already been logged and is treated as success; the entry is written
    // anyway.
    if (result == ARCHIVE_WARN)
        return true;
    return fail("archive_write_header() failed!", __LINE__);
}

// Folders first, then by suffix and name; neither hidden entries nor
// symbolic links.
bool ArchiveOut::appendChildren(const char* path, const char* name)
{
    // QDir::Hidden is not in the filter, so hidden entries are left out. QDir::Type orders files
    // by suffix before name.
    const QFileInfoList children =
        QDir(QFile::decodeName(path))
            .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                           QDir::DirsFirst | QDir::Type | QDir::Name);
    for (const QFileInfo& child : children) {
        const QByteArray childPath = QFile::encodeName(child.absoluteFilePath());
        // Child names extend the parent's archive name, not its file system path: name "docs" and
        // child "a.txt" give "docs/a.txt".
        const QByteArray childName = QByteArray(name) + '/' + QFile::encodeName(child.fileName());
        if (!AppendAs(childPath.constData(), childName.constData())) {
            printPair(path, name);
            // Sets the flag itself because a child can fail without doing so, for example when its
            // path is empty.
            m_bFailed = true;
            return false;
        }
    }
    return true;
}

bool ArchiveOut::appendData(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("open() failed!", __LINE__);
    const bool copied = copyData(fd);
    // A failed close is only logged; the result depends on the copy alone.
    if (::close(fd) != 0)
        DEBUG_DUMP_HERE("close() failed!");
    return copied;
}

bool ArchiveOut::copyData(int fd)
{
    for (;;) {
        // Reads at most kCopyBufferSize bytes per call; 0 marks the end of the file.
        const ssize_t got = ::read(fd, m_acCopyBuffer, sizeof m_acCopyBuffer);
        if (got == 0)
            return true;
        // A read interrupted by a signal is repeated instead of failing.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail("read() failed!", __LINE__);
        // Any short write into the archive is counted as failure.
        if (archive_write_data(mpArchive, m_acCopyBuffer, static_cast<std::size_t>(got)) != got)
            return fail("archive_write_data() failed!", __LINE__);
    }
}

void ArchiveOut::Destroy()
{
    if (mpEntry) {
        // The entry is freed even when no archive exists, so Destroy() also cleans up after a
        // partial openArchive().
        archive_entry_free(mpEntry);
        mpEntry = nullptr;
    }
    if (!mpArchive) {
        // The descriptor may be open without a writer, so it is closed on this path too.
        closeFile();
        return;
    }
    // Freeing writes the end of the archive; when that fails the file is
    // incomplete, so the failure must show in the flag.
    if (archive_write_free(mpArchive) != ARCHIVE_OK)
        fail("archive_write_free() failed!", __LINE__);
    mpArchive = nullptr;
    closeFile();
    DebugDumpRaw("AOut\tDestroy() %s", m_bFailed ? "ERROR IN PROCESS" : "OK");
}

// libarchive leaves the descriptor it was given open.
void ArchiveOut::closeFile()
{
    if (miFd < 0)
        return;
    const int fd = miFd;
    // The member is reset before closing, so a second call never closes the same number again.
    miFd = -1;
    if (::close(fd) != 0) {
        DumpErrno(errno, "ArchiveOut", __LINE__);
        fail("close() failed!", __LINE__);
    }
}

bool ArchiveOut::fail(const char* text, unsigned line)
{
    // Logs the step's text with the line it came from and marks the whole archive as failed;
    // returns false so callers can return it directly.
    DebugDumpAt(text, line, __FILE__);
    m_bFailed = true;
    return false;
}
