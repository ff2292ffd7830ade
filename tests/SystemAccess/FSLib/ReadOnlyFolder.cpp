/*
 * Runs a test body in a child process for which one folder of a temporary tree cannot be written.
 * The parent first gives the others read and enter rights across the whole tree, then makes the
 * folder read-only. It starts the child under the hang bound, and restores the folder's and the
 * root's rights once the child has ended. The child lets its Qt messages reach its standard error
 * and, if it runs as root, gives up root before the body runs.
 */
#include "tests/SystemAccess/FSLib/ReadOnlyFolder.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <QDirIterator>
#include <QFile>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace readonlyfolder {

namespace {

constexpr uid_t kNobody = 65534;

// A process that is not root keeps its ids and counts as done. The group is changed first, because
// once the user id is no longer root, setgid is refused.
bool dropRootRights()
{
    if (::geteuid() != 0)
        return true;
    return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

// The others may read and enter what the owner may, and write nothing, as
// the usual umask 022 leaves an entry, whatever umask the test process
// inherited. A link stays as it is.
void openForReading(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat status;
    // lstat keeps a link from being followed. The mode keeps its special, owner and group bits,
    // drops the others' bits, and copies the owner's read and enter bits to the others: 0700
    // becomes 0705, and 0640 becomes 0644.
    if (::lstat(local.constData(), &status) == 0 && !S_ISLNK(status.st_mode))
        ::chmod(local.constData(), (status.st_mode & 07770) | ((status.st_mode & 0500) >> 6));
}

void openTreeForReading(const QString& root)
{
    openForReading(root);
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        openForReading(entries.next());
}

} // namespace

platform::ProcessResult run(const testsupport::TempDir& dir, const QString& folder, std::function<int()> body)
{
    const QByteArray root = dir.localPath(QString());
    const QByteArray readOnly = dir.localPath(folder);
    // Without this the user the child runs as could not reach the folder at all, so a failure
    // would not come from the folder being read-only.
    openTreeForReading(QFile::decodeName(root));
    ::chmod(readOnly.constData(), 0555);
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [&body] {
            // Puts back Qt's default handler in the child, so messages go to standard error
            // instead of a handler the test installed.
            qInstallMessageHandler(nullptr);
            if (!dropRootRights())
                return kCannotDropRights;
            return body();
        },
        testsupport::hangBoundMs());
    ::chmod(readOnly.constData(), 0755);
    ::chmod(root.constData(), 0700);
    return result;
}

} // namespace readonlyfolder
