#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;
class QFileDevice;

// Whole-file saving and retrieval in which a file name never points at a
// half-written file: the data goes into <name>.tmp, is flushed to the medium
// and then renamed over the target. A compressed file is stored as
// <name>.lzo (qCompress format). File operations return 0 or -1 and report
// their problems through the debug print.

// Saves length bytes of data (length 0: up to the terminating zero).
int SaveFileAtomicHelper(const QString& name, const char* data, int length, bool compress);

// Reads the whole file; falls back to the other variant (plain or .lzo) when
// the requested one cannot be opened.
int RetrieveFileAtomicHelper(QByteArray& out, const QString& name, bool compressed);

// Removes <name>.tmp when it shares its inode with <name>, the state that an
// interrupted rename can leave. False only when that removal failed.
bool ResolveAtomicConflictHelper(const QString& name);

// The start-up repair of one file that only this process saves: besides
// what ResolveAtomicConflictHelper does, a regular <name>.tmp beside an
// existing <name>, the leftover of a killed save, is removed. A temporary
// file without its target stays, as it may hold the only copy of the data;
// anything but a regular file is left to the next save. False only when a
// leftover could not be removed.
bool RepairAtomicLeftover(const QString& name);

// How a target and its temporary file stand to each other.
enum class AtomicPair
{
    Unpaired,   // one of them cannot be stat'ed
    Separate,   // both exist on different inodes; nothing was touched
    Resolved,   // both named one inode; the temporary name has been unlinked
    Unresolved, // both named one inode; unlinking the temporary name failed
};

// Compares target with temp and removes temp when both name one inode; the
// reports start with prefix ("DD: " or the caller's own).
AtomicPair ResolveAtomicPair(const QByteArray& target, const QByteArray& temp, const char* prefix);

// ".tmp", the suffix of the temporary file of every save.
const char* GetAtomicTmpSuffix();

// 0 when the plain or the compressed variant exists, else -1.
int ExistsFileAtomicHelper(const QString& name, bool compressed);

// Appends ".lzo" to name when the compressed variant exists; -1 when
// neither variant exists.
int ResolveFileAtomicName(QString& name);

// close() of a descriptor.
int CloseHelper(int fd);
// fsync() and close() of a descriptor.
int SyncCloseHelper(int fd);

// fsync() and close(), then renames temp over target. The target is replaced
// only when the data reached the medium; otherwise temp is removed.
int CloseAtomicHelper(int fd, const char* temp, const char* target);
int CloseAtomicHelper(QFileDevice* device, const char* temp, const char* target);
int CloseAtomicHelper(QFileDevice* device, const QString& temp, const QString& target);

// Saves and reads back a text of numbered lines.
void TestFileAtomicHelpers(const char* name, bool compressed, int lines);

// Building blocks shared by the atomic writers of the library; unit names the
// writer in the errno line.

// Prints "errno <n> ('<text>') @ <unit> # <line>", the first line of every
// report of a failed system call.
void DumpErrno(int error, const char* unit, unsigned line);

// Creates path as a new empty file, write-only, mode 0644. Whatever else
// has that name (a killed save's leftover, a link, a FIFO or another special
// file, a second name of some other file) is removed first, so the data
// never goes anywhere but into a file of its own; a folder of that name
// fails with EISDIR. -1 with errno set on failure.
int CreateFreshFile(const QByteArray& path);

// Renames from to to. Whatever but a folder stands at to (a file, a second
// name of another file, a link, whether its target exists or not, a FIFO or
// another special file) is replaced as an entry: a link is never written
// through. A folder at to fails with EISDIR; a rename across file systems
// fails with EXDEV, as nothing is copied. False with errno set on failure;
// from is then left as it was.
bool RenameReplacing(const QString& from, const QString& to);

// Opens file write-only, with mode added, on a new empty file of its name,
// made as by CreateFreshFile. Unlike a QFile opened on a descriptor, file
// keeps its name.
bool OpenFreshFile(QFile& file, QIODevice::OpenMode mode = QIODevice::NotOpen);

// Flushes and closes a written file. False when its bytes did not all reach
// the medium (a failed flush or close, as on a full medium); the file stays.
bool CloseWrittenFile(QFile& file);

// Flushes and closes a file written from its start, as one opened by
// OpenFreshFile. complete false tells that a write into it already failed.
// False when anything failed (a full medium, a failed close); the
// incomplete file is then removed, so that no empty or cut-off file stays.
bool CloseFreshFile(QFile& file, bool complete = true);

// Opens path with flags (mode 0644 where they create it) and keeps the
// descriptor only for a regular file, of one name where singleName asks for
// it: a link is never followed, a FIFO or device never waited for. With
// truncate the file is emptied after that check. -1 with errno set on
// failure.
int OpenRegularFileForWriting(const QByteArray& path, int flags, bool truncate, bool singleName);

// Opens path for appending, creating a missing file (mode 0644), for a log
// at a name that other processes can reach. Only a regular file of one
// name is written: a link is never followed, a FIFO or device never waited
// for, a second name of another file never appended to. -1 with errno set
// on failure.
int OpenAppendFile(const QByteArray& path);

// Creates the temporary file of target afresh (CreateFreshFile), reporting a
// failure.
int OpenAtomicTemporary(const QByteArray& temp, const QByteArray& target, const char* unit);

// Writes the content with one call, through qCompress when compress is set;
// an empty content writes nothing and is no failure.
bool WriteAtomicContent(int fd, const char* data, int length, bool compress, const char* unit);

// Removes a temporary file; a missing one is no failure.
void RemoveAtomicTemporary(const QByteArray& temp, const char* unit);

namespace YQ_API {

// Writes a zero-terminated UTF-16 text in place as a UTF-16LE file with a
// byte-order mark.
bool StoreData(const QString& name, const ushort* text);

} // namespace YQ_API
