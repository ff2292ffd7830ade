#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"

#include <QObject>
#include <QString>

#include <memory>

class PersistentFileLayer;
class QQmlEngine;

// Creates, loads and keeps the panel's data store: the one EventLog of the
// data classes, the data store (QML context object "datastoreInterface")
// and the desktop administration ("desktopInterface"). The panel's start-up
// creates it with the main view's engine, calls init once and deletes it
// after the event loop. GUI thread only.
class DataStoreAccess : public QObject
{
    Q_OBJECT

public:
    explicit DataStoreAccess(QQmlEngine* engine);
    ~DataStoreAccess() override;

    // The instance whose init succeeded; null before and after it.
    static DataStoreAccess* mpMyselfDSA;

    // The start-up load: the schemas, the settings, the users (after the
    // repair of interrupted saves and restores), the desktops and the
    // stored running programs. False, with nothing else loaded, when the
    // schemas could not be loaded. The second, third and last arguments are
    // not used. Ends with flushMessages; the log echoes every entry from
    // then on.
    bool init(const QString& xsdFolder, const QString&, const QString&, const QString& settingsFolder,
              const QString& userFolder, const QString& desktopFolder, int);

    // Writes the collected entries to the debug log and clears them, then
    // the line "DataStoreAccess: messages flushed".
    void flushMessages();

    DataStoreParser* getDataStoreParser() { return &mDataStore; }
    DesktopAdmin* getDesktopAdmin() { return &mDesktopAdmin; }

private:
    void loadData(const QString& xsdFolder, const QString& settingsFolder, const QString& userFolder,
                  const QString& desktopFolder);
    static std::unique_ptr<PersistentFileLayer> repairedFolder(const QString& folder);

    EventLog mEventLog;
    DataStoreParser mDataStore;
    DesktopAdmin mDesktopAdmin;
};
