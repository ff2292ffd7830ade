#pragma once

#include <QString>

struct archive_entry;

// Reads the headers of an uncompressed tar or GNU tar archive, extracting
// nothing: how many entries it holds, how many bytes they would take, and
// whether every entry is a regular file under one plain name (no folder
// part, no link of either kind, no folder, device or other special entry).
class FlatArchiveSurvey
{
public:
    // False when the archive cannot be opened or a header cannot be read.
    bool read(const QString& archivePath);

    int entryCount() const { return miEntries; }
    qint64 totalSize() const { return miTotalSize; }
    // The first entry that is no plain regular file; empty when all are.
    const QString& firstForeignEntry() const { return mqsForeign; }

private:
    void take(archive_entry* entry);

    int miEntries = 0;
    qint64 miTotalSize = 0;
    QString mqsForeign;
};
