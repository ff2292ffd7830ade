/*
 * Copies file by file, recreating each path relative to source under target.
 */
#include "tests/support/FileTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

bool copyTree(const QString& source, const QString& target)
{
    bool copied = true;
    QDirIterator files(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = target + QLatin1Char('/') + QDir(source).relativeFilePath(file);
        // copied comes last in the &&, so a failure is remembered while later files are still
        // copied. QFile::copy fails where the target file already exists.
        copied = QDir().mkpath(QFileInfo(copy).absolutePath()) && QFile::copy(file, copy) && copied;
    }
    return copied;
}

} // namespace testsupport
