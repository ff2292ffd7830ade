#include "SystemAccess/FSLib/ExtractionGuard.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Symbolic links followed while resolving one link target, as the kernel's
// limit.
constexpr int kMaxHops = 40;

// The parts of a path, without empty parts and ".".
QList<QByteArray> partsOf(const QByteArray& path)
{
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    parts.removeAll(QByteArray("."));
    return parts;
}

QByteArray joined(const QList<QByteArray>& parts, int count)
{
    QByteArray path;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            path += '/';
        path += parts[i];
    }
    return path;
}

} // namespace

void ExtractionGuard::reset(const QByteArray& root)
{
    m_root = root;
    m_folders.clear();
}

const char* ExtractionGuard::pathRefusal(const QByteArray& relative)
{
    if (m_root.isEmpty() && relative.startsWith('/'))
        return "absolute path";
    const QList<QByteArray> parts = partsOf(relative);
    if (parts.isEmpty())
        return "the destination itself";
    if (parts.contains(".."))
        return "'..' in the path";
    if (passesThroughLink(parts))
        return "path through a symbolic link";
    return nullptr;
}

// A link may climb with ".." only at the start of its target, through the
// folders that hold it: these stay real folders as long as the link is in
// them. A ".." after a name would depend on what that name is when the link
// is used, and a later entry may replace it.
bool ExtractionGuard::linkStaysInside(const QByteArray& relative, const QByteArray& target)
{
    QList<QByteArray> folder = partsOf(relative);
    if (folder.isEmpty())
        return false;
    folder.removeLast();
    int hops = 0;
    return resolve(folder, target, hops);
}

void ExtractionGuard::written(const QByteArray& relative, bool folder)
{
    const QList<QByteArray> parts = partsOf(relative);
    for (int count = 1; count < parts.size(); ++count)
        m_folders.insert(joined(parts, count));
    const QByteArray path = joined(parts, parts.size());
    if (folder)
        m_folders.insert(path);
    else if (m_folders.contains(path))
        forgetFolder(path);
}

QByteArray ExtractionGuard::pathOf(const QByteArray& relative) const
{
    return m_root.isEmpty() ? relative : m_root + '/' + relative;
}

// True when a folder on the way to the last part is a symbolic link.
bool ExtractionGuard::passesThroughLink(const QList<QByteArray>& parts)
{
    QByteArray way;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        way += way.isEmpty() ? parts[i] : '/' + parts[i];
        if (m_folders.contains(way))
            continue;
        struct stat status;
        if (::lstat(pathOf(way).constData(), &status) != 0)
            return false; // nothing exists below a missing folder
        if (S_ISLNK(status.st_mode))
            return true;
        if (S_ISDIR(status.st_mode))
            m_folders.insert(way);
    }
    return false;
}

// Moves folder (parts below the root) along target, following the symbolic
// links on disk. False when the way leaves the root, or its end cannot be
// known to stay below it.
bool ExtractionGuard::resolve(QList<QByteArray>& folder, const QByteArray& target, int& hops) const
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    bool named = false;
    for (const QByteArray& part : partsOf(target)) {
        if (part == "..") {
            if (named || folder.isEmpty())
                return false;
            folder.removeLast();
            continue;
        }
        named = true;
        folder.append(part);
        const QByteArray way = joined(folder, folder.size());
        if (m_folders.contains(way) || !isLink(way))
            continue;
        if (++hops > kMaxHops)
            return false;
        char next[PATH_MAX];
        const ssize_t size = ::readlink(pathOf(way).constData(), next, sizeof next);
        folder.removeLast();
        if (size <= 0 || size == static_cast<ssize_t>(sizeof next) ||
            !resolve(folder, QByteArray(next, static_cast<int>(size)), hops))
            return false;
    }
    return true;
}

bool ExtractionGuard::isLink(const QByteArray& relative) const
{
    struct stat status;
    return ::lstat(pathOf(relative).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The folder was replaced: it and every folder below it are unknown again.
void ExtractionGuard::forgetFolder(const QByteArray& relative)
{
    const QByteArray below = relative + '/';
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (*it == relative || it->startsWith(below))
            it = m_folders.erase(it);
        else
            ++it;
    }
}
