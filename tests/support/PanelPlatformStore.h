#pragma once

#include "Interfaces/DataInterface/DataStoreAccess.h"

#include <QString>

class QQmlEngine;

namespace testsupport {

class PanelPlatformRoot;

// The panel's data store inside a laid-out simulated platform: the
// generated schema set in "<root>/usr/share/ozri/user/model/schemes", a
// copy of the panel's sample settings and users (data/touchpanel/system) in
// "<root>/system", the desktops in "<root>/data/desktop", as the panel's
// start-up finds them by default.
class PanelPlatformStore
{
public:
    PanelPlatformStore(const PanelPlatformRoot& root, QQmlEngine* engine);

    // Copies the files and starts the store; false when a copy or the
    // start failed.
    bool load();

    DataStoreParser& store() { return *mAccess.getDataStoreParser(); }
    DataStoreAccess& access() { return mAccess; }

private:
    const PanelPlatformRoot& mRoot;
    DataStoreAccess mAccess;
};

} // namespace testsupport
