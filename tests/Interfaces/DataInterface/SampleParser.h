#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <QString>

namespace datastoretest {

// The data store alone (no DataStoreAccess) over a copy of the panel's
// sample data (its "system"
// folder) below a StoreRoot, with an event log of the test's own: the
// schemas, the settings and the users are loaded as the start-up loads
// them, without the devices and the desktops.
class SampleParser
{
public:
    SampleParser();

    // Loads the schemas of schemeFolder (relative to the root; the root's
    // schema set when empty), then the settings and the users. False when
    // the schemas could not be loaded; the log is empty afterwards.
    bool load(const QString& schemeFolder = QString());

    // The settings file and the user root below the root.
    QString settingsFile() const;
    QString userRoot() const;

    StoreRoot root;
    EventLog log{false};
    DataStoreParser store{&log, nullptr};
};

} // namespace datastoretest
