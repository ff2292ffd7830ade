/*
 * Lists a tar archive's headers and then checks the list against limits. read() opens the archive
 * with libarchive, accepting only uncompressed tar and GNU tar, and passes each header to take(),
 * which records the entry's path, kind and size and adds to a running total. refusal() then works
 * only on that stored list and total, so read() must come first. It returns the first breach it
 * finds as text, or an empty string when the list passes.
 */
#include "SystemAccess/FSLib/ArchiveListing.h"

#include <QFile>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

namespace {

// Block size that libarchive uses when reading the archive file.
constexpr size_t kBlockSize = 65536;

// Hard links are checked first because their headers can carry another file type; a symbolic link
// counts as one whether it has a link target or only its file type says so.
ArchiveListing::Kind kindOf(struct archive_entry* entry)
{
    if (archive_entry_hardlink(entry))
        return ArchiveListing::Kind::HardLink;
    if (archive_entry_symlink(entry) || archive_entry_filetype(entry) == AE_IFLNK)
        return ArchiveListing::Kind::SymbolicLink;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        return ArchiveListing::Kind::File;
    case AE_IFDIR:
        return ArchiveListing::Kind::Folder;
    default:
        return ArchiveListing::Kind::Special;
    }
}

// An empty, absolute or climbing path would not stay below the destination.
bool leavesFolder(const QString& path)
{
    // A missing path name is stored as an empty path, so it is refused here too.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return true;
    // Only whole ".." components count: "a/../b" splits into "a", "..", "b" and is refused, while
    // "a..b" or "..x" pass.
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

// Returns the prefix of the refusal text for each kind that may not be extracted; File and Folder
// give an empty string, which refusal() reads as acceptable.
QString kindRefusal(ArchiveListing::Kind kind)
{
    switch (kind) {
    case ArchiveListing::Kind::SymbolicLink:
        return QStringLiteral("package entry is a symbolic link: ");
    case ArchiveListing::Kind::HardLink:
        return QStringLiteral("package entry is a hard link: ");
    case ArchiveListing::Kind::Special:
        return QStringLiteral("package entry is no file or folder: ");
    default:
        return QString();
    }
}

} // namespace

bool ArchiveListing::read(const QString& archivePath, int maxEntries)
{
    // Clears the previous listing and total first, so a failed read never leaves old entries
    // behind.
    mEntries.clear();
    miTotalSize = 0;
    struct archive* reader = archive_read_new();
    if (!reader)
        return false;
    // The chain stops at the first setup step that fails; ok then stays false and no header is
    // read.
    bool ok = archive_read_support_filter_none(reader) == ARCHIVE_OK &&
              archive_read_support_format_tar(reader) == ARCHIVE_OK &&
              archive_read_support_format_gnutar(reader) == ARCHIVE_OK &&
              archive_read_open_filename(reader, QFile::encodeName(archivePath).constData(), kBlockSize) == ARCHIVE_OK;
    struct archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    // Takes entries while the list holds at most maxEntries, so it ends with at most maxEntries +
    // 1. For example, with maxEntries 2 it stops after the third entry, even when more follow.
    while (ok && mEntries.size() <= maxEntries && (result = archive_read_next_header(reader, &entry)) == ARCHIVE_OK)
        take(entry);
    // A read that stops because there are too many entries still counts as successful, because
    // refusal() reports the excess; any other end that is not ARCHIVE_EOF means a header could not
    // be read.
    ok = ok && (result == ARCHIVE_EOF || mEntries.size() > maxEntries);
    archive_read_free(reader);
    return ok;
}

void ArchiveListing::take(struct archive_entry* entry)
{
    const char* pathName = archive_entry_pathname(entry);
    // An entry whose header sets no size adds 0 to the total.
    const qint64 size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    mEntries.append(Entry{QFile::decodeName(pathName ? pathName : ""), kindOf(entry), size});
    miTotalSize += size;
}

QString ArchiveListing::refusal(const Limits& limits) const
{
    // The count is checked before any entry, so an oversized listing is reported as too many
    // entries even when one of its entries would also be refused.
    if (mEntries.size() > limits.entries)
        return QStringLiteral("package holds more than %1 entries").arg(limits.entries);
    // For each entry, kind comes before path and path before size; only the first breach found is
    // returned.
    for (const Entry& entry : mEntries) {
        const QString kind = kindRefusal(entry.kind);
        if (!kind.isEmpty())
            return kind + entry.path;
        if (leavesFolder(entry.path))
            return QStringLiteral("package entry leaves its folder: ") + entry.path;
        if (entry.size > limits.memberBytes)
            return QStringLiteral("package member larger than %1 bytes: ").arg(limits.memberBytes) + entry.path;
    }
    // The total is checked last, so any per-entry refusal takes precedence over it.
    if (miTotalSize > limits.totalBytes)
        return QStringLiteral("package holds more than %1 bytes").arg(limits.totalBytes);
    return QString();
}
