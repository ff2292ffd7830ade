/*
 * Surveys a tar archive by reading its headers one by one with libarchive. read resets the
 * counters, take adds each header to the entry count and the total size, and the first entry that
 * is no plain regular file is kept as the foreign one.
 */
#include "SystemAccess/FSLib/FlatArchiveSurvey.h"

#include "SystemAccess/FSLib/PlainName.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace {

constexpr size_t kBlockSize = 65536;

bool plainRegularFile(struct archive_entry* entry, const QString& path)
{
    return archive_entry_filetype(entry) == AE_IFREG && !archive_entry_hardlink(entry) &&
           !archive_entry_symlink(entry) && isPlainName(path);
}

} // namespace

bool FlatArchiveSurvey::read(const QString& archivePath)
{
    miEntries = 0;
    miTotalSize = 0;
    mqsForeign.clear();
    struct archive* reader = archive_read_new();
    if (!reader)
        return false;
    // Only uncompressed tar and GNU tar are accepted; any other format makes the header loop fail.
    bool ok = archive_read_support_filter_none(reader) == ARCHIVE_OK &&
              archive_read_support_format_tar(reader) == ARCHIVE_OK &&
              archive_read_support_format_gnutar(reader) == ARCHIVE_OK &&
              archive_read_open_filename(reader, QFile::encodeName(archivePath).constData(), kBlockSize) ==
                  ARCHIVE_OK;
    struct archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    // A header that cannot be read ends the loop with an error code, not ARCHIVE_EOF.
    while (ok && (result = archive_read_next_header(reader, &entry)) == ARCHIVE_OK)
        take(entry);
    // Success needs the loop to have reached the archive's end.
    ok = ok && result == ARCHIVE_EOF;
    archive_read_free(reader);
    return ok;
}

void FlatArchiveSurvey::take(struct archive_entry* entry)
{
    const char* pathName = archive_entry_pathname(entry);
    const QString path = QFile::decodeName(pathName ? pathName : "");
    ++miEntries;
    // An entry without a size adds nothing to the total.
    if (archive_entry_size_is_set(entry))
        miTotalSize += archive_entry_size(entry);
    // Only the first offender is kept. "?" stands for an unnamed one, so that an empty result
    // still means every entry was plain.
    if (mqsForeign.isEmpty() && !plainRegularFile(entry, path))
        mqsForeign = path.isEmpty() ? QStringLiteral("?") : path;
}
