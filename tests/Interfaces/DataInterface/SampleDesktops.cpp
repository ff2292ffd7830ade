/*
 * Copies the sample desktops staged by the build into a test store root, and snapshots folders so
 * a test can see which files were touched. checksumListing turns a folder into sorted lines, one
 * per entry. changedPaths keys two such listings by path and reports each path that was added,
 * removed or whose line differs. A file's line includes its inode, so a file replaced through a
 * new file counts as changed even when its bytes are identical.
 */
#include "tests/Interfaces/DataInterface/SampleDesktops.h"

#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <sys/stat.h>

namespace desktoptest {

namespace {

// The listing's lines by path.
QMap<QString, QString> byPath(const QStringList& listing)
{
    QMap<QString, QString> lines;
    for (const QString& line : listing)
        lines.insert(line.section(QLatin1Char(' '), 0, 0), line);
    return lines;
}

// The file's inode number, 0 when it cannot be read.
unsigned long long inodeOf(const QString& path)
{
    struct stat info = {};
    // lstat reports a symlink's own inode rather than its target's.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

QString stagedSampleDesktops()
{
    return QStringLiteral(KILN_STAGED_DESKTOP_DIR);
}

bool copySampleDesktops(const datastoretest::StoreRoot& root)
{
    const QDir source(stagedSampleDesktops());
    // Nothing is copied when the staged folder lacks the collection file.
    if (!source.exists(QStringLiteral("DesktopCollection.xml")))
        return false;
    QDirIterator files(source.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = root.path(datastoretest::StoreRoot::mcqsDesktops + QLatin1Char('/') +
                                       source.relativeFilePath(file));
        // Stops at the first failure. QFile::copy does not overwrite, so copying into a root that
        // already holds the desktops returns false.
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

QStringList checksumListing(const QString& folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        // A symlink to a folder is not descended into and gets a file line instead.
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            lines.append(name + QLatin1Char('/'));
            continue;
        }
        QFile file(path);
        // An unreadable file still gets a line, hashed over the fixed text "unreadable".
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        const QString sum = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex());
        // For example, "Lab/Desktop.xml <40 hex digits> 5123".
        lines.append(QStringLiteral("%1 %2 %3").arg(name, sum).arg(inodeOf(path)));
    }
    // Sorting makes the listing independent of directory iteration order.
    lines.sort();
    return lines;
}

QStringList changedPaths(const QStringList& before, const QStringList& after)
{
    const QMap<QString, QString> old = byPath(before);
    const QMap<QString, QString> now = byPath(after);
    QStringList changed;
    for (auto it = old.constBegin(); it != old.constEnd(); ++it) {
        // value() gives an empty string for a missing path, so deleted paths are caught here.
        if (now.value(it.key()) != it.value())
            changed.append(it.key());
    }
    // Only paths new in after are added here, so no path is listed twice. For example, before {a/,
    // "b s 5"} and after {"b s 7", c} gives a/, b, c.
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (!old.contains(it.key()))
            changed.append(it.key());
    }
    changed.sort();
    return changed;
}

} // namespace desktoptest
