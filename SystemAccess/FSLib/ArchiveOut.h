#pragma once

#include <cstddef>

struct archive;
struct archive_entry;
struct stat;
class IArchiveOwner;

// Writes files and whole folder trees into a ustar archive. One object serves
// one archive: once a step has failed, every further append fails at once.
class ArchiveOut
{
public:
    explicit ArchiveOut(IArchiveOwner* owner);
    // gzip: compress the archive with libarchive's gzip filter.
    ArchiveOut(IArchiveOwner* owner, bool gzip);
    ~ArchiveOut();

    ArchiveOut(const ArchiveOut&) = delete;
    ArchiveOut& operator=(const ArchiveOut&) = delete;

    // Closes any open archive and creates a new one at archivePath, as a new
    // file of its own (CreateFreshFile): whatever but a folder had the name
    // is replaced, a link is never written through.
    bool Create(const char* archivePath);
    // Appends a file or a folder with everything below it under
    // nameInArchive (null or empty: the path itself). Symbolic links and
    // special files are skipped with success.
    bool AppendAs(const char* path, const char* nameInArchive);
    // Finishes and closes the archive; a failed close sets the failure.
    void Destroy();

    // True after any failed step.
    bool failed() const { return m_bFailed; }

    static constexpr std::size_t kCopyBufferSize = 8192;

private:
    const char* openArchive(const char* archivePath);
    bool writeHeader(const char* path, const char* name, const struct stat& status);
    bool appendChildren(const char* path, const char* name);
    bool appendData(const char* path);
    bool copyData(int fd);
    void closeFile();
    bool fail(const char* text, unsigned line);

    IArchiveOwner* mpOwner;
    bool m_bGzip;
    struct archive* mpArchive;
    struct archive_entry* mpEntry;
    int miFd;
    bool m_bFailed;
    char m_acCopyBuffer[kCopyBufferSize];
};
