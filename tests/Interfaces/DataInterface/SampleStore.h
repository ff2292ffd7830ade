#pragma once

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/EventLogMatch.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class QQmlEngine;

namespace datastoretest {

// The data store started over a copy of the panel's sample data below a
// temporary root: the users "Labor" (folder Labor, materials Layering and
// Zirconia) and the reserved "OZRI" (folder Ozri, materials Ceramic and
// Metal, template Veneer), and the sample settings.
class SampleStore
{
public:
    explicit SampleStore(QQmlEngine* engine);

    // Starts the store; the reports of the start-up are dropped.
    bool load();

    DataStoreParser& store() { return *access.getDataStoreParser(); }
    // The reports collected since the last call; the store's log is emptied.
    QList<testsupport::ExpectedEntry> takeEntries();
    // A user object of the data root.
    QJsonObject user(const QString& node);
    // A file or folder below the user root.
    QString userPath(const QString& relative) const;

    StoreRoot root;
    DataStoreAccess access;
};

// A report of the data store itself (code 26).
testsupport::ExpectedEntry storeEntry(char level, const QString& key, const QString& hint);
// The warning of a sorted list that a key is missing.
testsupport::ExpectedEntry missingKeyEntry(const QString& key);

} // namespace datastoretest
