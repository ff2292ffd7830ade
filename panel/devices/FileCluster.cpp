/*
 * Holds one listing entry's path and folder flag for QML; each setter emits its change signal only
 * when the value really differs, so bindings do not re-evaluate for equal values.
 */
#include "panel/devices/FileCluster.h"

FileCluster::FileCluster(QObject* parent)
    : QObject(parent)
{
}

bool FileCluster::getIsDirectory()
{
    return m_isDirectory;
}

QString FileCluster::getPath()
{
    return m_path;
}

void FileCluster::setIsDirectory(bool newIsDirectory)
{
    if (m_isDirectory == newIsDirectory)
        return;
    m_isDirectory = newIsDirectory;
    emit isDirectoryChanged();
}

void FileCluster::setPath(QString newPath)
{
    if (m_path == newPath)
        return;
    m_path = newPath;
    emit pathChanged();
}
