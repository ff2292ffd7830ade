#pragma once

#include "SystemAccess/FSLib/ExtractionGuard.h"

class QByteArray;
struct archive;
struct archive_entry;
class IArchiveOwner;

// Extracts the entries of an uncompressed tar or GNU tar archive whose paths
// match a pattern, optionally below a destination folder. No entry creates,
// replaces or writes through anything outside its destination: entries that
// would are refused, and the read fails.
class ArchiveIn
{
public:
    explicit ArchiveIn(IArchiveOwner* owner);
    ~ArchiveIn();

    ArchiveIn(const ArchiveIn&) = delete;
    ArchiveIn& operator=(const ArchiveIn&) = delete;

    // Closes any open archive and opens archivePath.
    bool Open(const char* archivePath);
    // Extracts the entries from the current position on whose path matches
    // pattern (a regular expression anchored at the start of the path, with
    // "^", "$", "." and "+" taken literally; empty or "*": every entry).
    // newName selects one entry and gives it that name below destination.
    // Without destination, entries keep their paths below the current
    // folder. Returns true when a folder or file was extracted.
    bool Read(const char* pattern, const char* newName, const char* destination);
    // Closes the archive.
    void Destroy();

    // Symbolic links are skipped unless this is switched on; even then only
    // links to a relative target that resolves inside the destination, on
    // what is below it at that moment, are extracted.
    void setExtractSymLinks(bool extract) { m_bExtractSymLinks = extract; }
    bool extractSymLinks() const { return m_bExtractSymLinks; }

    // True after a failed open, read or extraction.
    bool failed() const { return m_bFailed; }

    static constexpr int kBlockSize = 65536;

private:
    class Request;
    enum class Outcome
    {
        Passed,
        Extracted,
        Failed
    };

    const char* openArchive(const char* archivePath);
    bool nextHeader();
    bool readEntries(const Request& request);
    Outcome handleEntry(const Request& request, const QByteArray& path);
    Outcome extract(const Request& request, const QByteArray& path, bool tellOwner);
    const char* refusalOf(const Request& request, const QByteArray& path);
    void reRootHardLink(const Request& request);
    Outcome refuse(const QByteArray& path, const char* reason);
    bool fail(const char* text, unsigned line);

    IArchiveOwner* mpOwner;
    struct archive* mpArchive;
    struct archive_entry* mpEntry;
    bool m_bFailed;
    bool m_bDone;
    int m_iExtractFlags;
    bool m_bExtractSymLinks;
    ExtractionGuard m_guard;
};
