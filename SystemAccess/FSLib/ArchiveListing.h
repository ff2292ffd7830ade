#pragma once

#include <QList>
#include <QString>

struct archive_entry;

// Reads the headers of an uncompressed tar or GNU tar archive, extracting
// nothing, and lists its entries with their kinds and sizes. Folders and
// nested paths are ordinary entries; refusal() names the first entry or
// total that a package from outside may not hold.
class ArchiveListing
{
public:
    enum class Kind
    {
        File,
        Folder,
        SymbolicLink,
        HardLink,
        Special
    };
    struct Entry
    {
        QString path;
        Kind kind;
        qint64 size;
    };
    struct Limits
    {
        int entries;
        qint64 totalBytes;
        qint64 memberBytes;
    };

    // Lists the archive's entries; the listing stops after maxEntries + 1
    // entries, which is enough to know that there are too many. False when
    // the archive cannot be opened or a header cannot be read.
    bool read(const QString& archivePath, int maxEntries);

    const QList<Entry>& entries() const { return mEntries; }
    qint64 totalSize() const { return miTotalSize; }

    // Why the listed archive breaks the limits or holds an entry that is no
    // file or folder below the destination (a link of either kind, a
    // special entry, an absolute path or ".."); empty when it holds none.
    QString refusal(const Limits& limits) const;

private:
    void take(archive_entry* entry);

    QList<Entry> mEntries;
    qint64 miTotalSize = 0;
};
