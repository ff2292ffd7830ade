/*
 * Wraps a QTemporaryDir so tests can write, read and check files by paths relative to it.
 */
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/kilntest-XXXXXX"))
{}

QString TempDir::path() const
{
    return m_dir.path();
}

QString TempDir::filePath(const QString& relative) const
{
    // The relative part is appended unchecked; ".." or an absolute path are not kept inside the
    // folder.
    return m_dir.path() + QLatin1Char('/') + relative;
}

QByteArray TempDir::localPath(const QString& relative) const
{
    return filePath(relative).toLocal8Bit();
}

bool TempDir::write(const QString& relative, const QByteArray& content) const
{
    const QString target = filePath(relative);
    // Missing parent folders are made first, so "a/b/c.txt" can be written into an empty folder.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure.
    return file.write(content) == content.size();
}

QByteArray TempDir::read(const QString& relative) const
{
    QFile file(filePath(relative));
    // A missing file reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool TempDir::exists(const QString& relative) const
{
    return QFileInfo::exists(filePath(relative));
}

} // namespace testsupport
