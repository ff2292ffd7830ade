#pragma once

#include "DataKeeping/Access/XParseWorkTags.h"
#include "Interfaces/DataInterface/OZRISpecFixed.h"

#include <QObject>
#include <QString>
#include <QStringList>

class DataStoreParser;
class EventLog;
class ValidatorNode;

// The desktop administration, the QML context object "desktopInterface":
// the desktops of program links below the desktops root. So far it repairs
// the desktops root after an interrupted restore and takes the link
// resource types from the schemas; it loads no desktops yet, so it never
// registers with the data store as its upper administration. Reports go to
// the shared EventLog. GUI thread only.
class DesktopAdmin : public QObject, private OZRISpecFixed, private XParseWorkTags
{
    Q_OBJECT

public:
    // Registers collectResourceLinkTypes with the data store's validator.
    DesktopAdmin(DataStoreParser* dataStore, EventLog* log, QObject* parent = nullptr);
    ~DesktopAdmin() override;

    // Registers the class for QML as the uncreatable type "DesktopEnums".
    static void registerQmlTypes();
    // Takes the allowed link resource types from the first schema node
    // that reaches "Desktop/List/Link/Resource/Type"; once per process.
    static void collectResourceLinkTypes(ValidatorNode& node, EventLog* log);

    // Puts the desktop folders back from the snapshot "@desktopRecovery.tar"
    // left in root; false when there was none or it could not be extracted.
    bool desasterRecovery(const QString& root);
    // Keeps root as the desktops root.
    void loadDesktopHierarchy(const QString& root);

    static QStringList mqslEnumResourceLinkType;
    static int miRegisterDesktopAdmin;

private:
    DataStoreParser* mpDataStore;
    EventLog* mpEventLog;
    bool mbDebug;
    QString mqsDesktopRoot;
};
