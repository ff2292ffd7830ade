#pragma once

#include "Interfaces/UpdateInterface/UpdateHelper.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/PanelPlatformStore.h"

#include <QByteArray>
#include <QQmlEngine>
#include <QString>

#include <memory>

// The update service as the panel's start-up creates it: over the data
// store and its desktop service inside a laid-out simulated platform
// (testsupport::PanelPlatformStore, with a copy of the sample users and an
// empty desktops root), its context property in a QML engine of its own.
class UpdateServiceOnStore
{
public:
    UpdateServiceOnStore();
    ~UpdateServiceOnStore();

    // Loads the store and creates the service; false when the platform or
    // the store could not be set up.
    bool start();

    UpdateHelper& service() { return *mService; }
    DataStoreParser& store() { return mStore.store(); }
    DesktopAdmin& desktops() { return *mStore.access().getDesktopAdmin(); }

    // root + the absolute system path
    QString path(const QString& systemPath) const { return platformRoot.path(systemPath); }
    // Writes the file below the root, its folders made as needed.
    bool write(const QString& systemPath, const QByteArray& content) const;

    testsupport::PanelPlatformRoot platformRoot;
    QQmlEngine engine;

private:
    testsupport::PanelPlatformStore mStore;
    std::unique_ptr<UpdateHelper> mService;
};
