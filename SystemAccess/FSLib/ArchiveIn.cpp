#include "SystemAccess/FSLib/ArchiveIn.h"

#include "SystemAccess/FSLib/DebugDump.h"
#include "SystemAccess/FSLib/IArchiveOwner.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owners are not restored; nothing is extracted along "..". Symbolic links
// on the way are guarded here rather than by libarchive, whose guard walks
// every folder from the file system root for every entry. File flags, ACLs
// and extended attributes are never restored: archives come from sticks,
// downloads and other panels, and a member made immutable or append-only
// could never be removed from its folder again.
constexpr int kExtractFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                              ARCHIVE_EXTRACT_SPARSE | ARCHIVE_EXTRACT_NO_HFS_COMPRESSION;

// Set-uid, set-gid and sticky bits are never restored.
constexpr int kPermissionMask = 0777;

QString escaped(const char* text)
{
    QString result;
    for (const QChar c : QString::fromUtf8(text)) {
        if (c == QLatin1Char('^') || c == QLatin1Char('$') || c == QLatin1Char('.') || c == QLatin1Char('+'))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

bool given(const char* text)
{
    return text && *text;
}

QString expressionOf(const char* pattern, const char* newName)
{
    QString expression;
    if (given(pattern) && std::strcmp(pattern, "*") != 0)
        expression = QLatin1Char('^') + escaped(pattern);
    if (given(newName))
        expression += (pattern ? QLatin1Char('/') : QLatin1Char('^')) + escaped(newName) + QLatin1Char('$');
    return expression;
}

// A symbolic link where a folder goes is replaced, never followed (other
// entries replace whatever is in their way themselves). False when it stays.
bool removeLinkAt(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    struct stat status;
    return ::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode) || ::unlink(path.constData()) == 0;
}

} // namespace

// What one Read() selects and where it puts it.
class ArchiveIn::Request
{
public:
    Request(const char* pattern, const char* newName, const char* destination)
        : m_pattern(pattern)
        , m_newName(newName)
        , m_root(destination)
        , m_expression(expressionOf(pattern, newName))
    {
        m_expression.optimize();
    }

    bool valid() const { return m_expression.isValid(); }

    bool selects(const char* path) const
    {
        return m_expression.pattern().isEmpty() || m_expression.match(QString::fromUtf8(path)).hasMatch();
    }

    // Single-entry mode: the read ends after this entry.
    bool endsRead(const QByteArray& path, bool regularFile) const
    {
        return !m_newName.isEmpty() || (regularFile && !m_root.isEmpty() && path == m_pattern);
    }

    // The path of an entry below the root of the extraction.
    QByteArray relativeOf(const QByteArray& path) const
    {
        return m_root.isEmpty() || m_newName.isEmpty() ? path : m_newName;
    }

    // Where an entry goes.
    QByteArray targetOf(const QByteArray& path) const
    {
        return m_root.isEmpty() ? path : m_root + '/' + relativeOf(path);
    }

    // The destination; empty: the current folder.
    const QByteArray& root() const { return m_root; }

private:
    QByteArray m_pattern;
    QByteArray m_newName;
    QByteArray m_root;
    QRegularExpression m_expression;
};

ArchiveIn::ArchiveIn(IArchiveOwner* owner)
    : mpOwner(owner)
    , mpArchive(nullptr)
    , mpEntry(nullptr)
    , m_bFailed(false)
    , m_bDone(false)
    , m_iExtractFlags(kExtractFlags)
    , m_bExtractSymLinks(false)
{}

ArchiveIn::~ArchiveIn()
{
    Destroy();
}

bool ArchiveIn::Open(const char* archivePath)
{
    Destroy();
    if (!given(archivePath))
        return fail("Open() an invalid argument!", __LINE__);
    DebugDumpRaw("AIn\tOpen( '%s' )", archivePath);
    if (const char* failure = openArchive(archivePath))
        return fail(failure, __LINE__);
    return true;
}

// Returns the text of the step that failed, or null.
const char* ArchiveIn::openArchive(const char* archivePath)
{
    mpArchive = archive_read_new();
    if (!mpArchive)
        return "archive_read_new() failed!";
    if (archive_read_support_filter_none(mpArchive) != ARCHIVE_OK)
        return "archive_read_support_filter_none() failed!";
    if (archive_read_support_format_tar(mpArchive) != ARCHIVE_OK)
        return "archive_read_support_format_tar() failed!";
    if (archive_read_support_format_gnutar(mpArchive) != ARCHIVE_OK)
        return "archive_read_support_format_gnutar() failed!";
    if (archive_read_open_filename(mpArchive, archivePath, kBlockSize) != ARCHIVE_OK)
        return "archive_read_open_filename() failed!";
    return nullptr;
}

bool ArchiveIn::Read(const char* pattern, const char* newName, const char* destination)
{
    if (m_bDone)
        return false;
    if (!mpArchive)
        return fail("Read() in an invalid state!", __LINE__);
    const Request request(pattern, newName, destination);
    if (!request.valid())
        return fail("Read() an invalid pattern!", __LINE__);
    m_guard.reset(request.root());
    if (!nextHeader())
        return false;
    return readEntries(request);
}

// False at the end of the archive (done) and on errors (failed).
bool ArchiveIn::nextHeader()
{
    const int result = archive_read_next_header(mpArchive, &mpEntry);
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN)
        return true;
    if (result != ARCHIVE_EOF)
        return fail("archive_read_next_header() failed!", __LINE__);
    m_bDone = true;
    return false;
}

bool ArchiveIn::readEntries(const Request& request)
{
    bool extracted = false;
    do {
        const char* entryPath = archive_entry_pathname(mpEntry);
        if (!given(entryPath) || !request.selects(entryPath))
            continue;
        const QByteArray path(entryPath);
        const bool regularFile = archive_entry_filetype(mpEntry) == AE_IFREG;
        const Outcome outcome = handleEntry(request, path);
        if (outcome == Outcome::Failed)
            return false;
        extracted = extracted || outcome == Outcome::Extracted;
        if (request.endsRead(path, regularFile))
            return outcome == Outcome::Extracted;
    } while (nextHeader());
    return extracted && !m_bFailed;
}

ArchiveIn::Outcome ArchiveIn::handleEntry(const Request& request, const QByteArray& path)
{
    const unsigned type = archive_entry_filetype(mpEntry);
    switch (type) {
    case AE_IFDIR:
    case AE_IFREG:
        return extract(request, path, true);
    case AE_IFLNK:
        if (m_bExtractSymLinks)
            return extract(request, path, false);
        DebugDumpRaw("AIn\tskipping link\t%s", path.constData());
        return Outcome::Passed;
    default:
        DebugDumpRaw("AIn\t%s\tunknown mode 0x%lX", path.constData(), static_cast<unsigned long>(type));
        return Outcome::Passed;
    }
}

ArchiveIn::Outcome ArchiveIn::extract(const Request& request, const QByteArray& path, bool tellOwner)
{
    if (const char* reason = refusalOf(request, path))
        return refuse(path, reason);
    const QByteArray target = request.targetOf(path);
    const bool folder = archive_entry_filetype(mpEntry) == AE_IFDIR;
    if (folder && !removeLinkAt(target))
        return refuse(path, "symbolic link in the way");
    archive_entry_set_pathname(mpEntry, target.constData());
    reRootHardLink(request);
    archive_entry_set_perm(mpEntry, archive_entry_perm(mpEntry) & kPermissionMask);
    if (tellOwner && mpOwner)
        mpOwner->onEntry(target.constData());
    const int flags = m_iExtractFlags | (request.root().isEmpty() ? ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS : 0);
    const int result = archive_read_extract(mpArchive, mpEntry, flags);
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
        fail("archive_read_extract() failed!", __LINE__);
        return Outcome::Failed;
    }
    if (result == ARCHIVE_WARN)
        DebugDumpRaw("AIn\tARCHIVE_WARN\t'%s'", target.constData());
    m_guard.written(request.relativeOf(path), folder);
    return Outcome::Extracted;
}

// Why the current entry may not be extracted, or null.
const char* ArchiveIn::refusalOf(const Request& request, const QByteArray& path)
{
    const QByteArray relative = request.relativeOf(path);
    if (const char* reason = m_guard.pathRefusal(relative))
        return reason;
    const char* hardLink = archive_entry_hardlink(mpEntry);
    if (hardLink && m_guard.pathRefusal(hardLink))
        return "hard link target outside the destination";
    if (archive_entry_filetype(mpEntry) == AE_IFLNK &&
        !m_guard.linkStaysInside(relative, archive_entry_symlink(mpEntry)))
        return "link target outside the destination";
    return nullptr;
}

// Hard-link targets are archive paths, so they move below the destination
// with the entries.
void ArchiveIn::reRootHardLink(const Request& request)
{
    const char* hardLink = archive_entry_hardlink(mpEntry);
    if (!hardLink || request.root().isEmpty())
        return;
    const QByteArray target = request.root() + '/' + hardLink;
    archive_entry_copy_hardlink(mpEntry, target.constData());
}

ArchiveIn::Outcome ArchiveIn::refuse(const QByteArray& path, const char* reason)
{
    DebugDumpRaw("AIn\trefusing\t'%s'\t%s", path.constData(), reason);
    m_bFailed = true;
    Destroy();
    return Outcome::Failed;
}

void ArchiveIn::Destroy()
{
    mpEntry = nullptr; // belongs to the archive
    m_bDone = false;
    if (!mpArchive)
        return;
    if (archive_read_free(mpArchive) != ARCHIVE_OK)
        DEBUG_DUMP_HERE("archive_read_free() failed!");
    mpArchive = nullptr;
    DebugDumpRaw("AIn\tDestroy() %s", m_bFailed ? "ERROR IN PROCESS" : "OK");
}

bool ArchiveIn::fail(const char* text, unsigned line)
{
    DebugDumpAt(text, line, __FILE__);
    m_bFailed = true;
    Destroy();
    return false;
}
