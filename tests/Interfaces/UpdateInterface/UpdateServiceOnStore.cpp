/*
 * Builds the update service over a loaded store inside a laid-out platform root, and writes files
 * below that root. start must succeed before service() is used.
 */
#include "tests/Interfaces/UpdateInterface/UpdateServiceOnStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// platformRoot and engine are declared before mStore, so both exist when it is built.
UpdateServiceOnStore::UpdateServiceOnStore()
    : mStore(platformRoot, &engine)
{}

// The service goes before the store it reads.
UpdateServiceOnStore::~UpdateServiceOnStore()
{
    mService.reset();
}

bool UpdateServiceOnStore::start()
{
    if (!platformRoot.isLaidOut() || !mStore.load())
        return false;
    mService = std::make_unique<UpdateHelper>(&engine, &mStore.store(), mStore.access().getDesktopAdmin());
    return true;
}

bool UpdateServiceOnStore::write(const QString& systemPath, const QByteArray& content) const
{
    QFile file(path(systemPath));
    return QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}
