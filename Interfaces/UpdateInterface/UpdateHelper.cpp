/*
 * Holds the update service's fixed paths and its registrations with the meta-type system and QML,
 * set up during static initialisation. The constructor arms a single-shot timer that calls
 * resumeDownload, publishes the object to QML as "updateInterface", then recovers and checks the
 * customer update. Two QQmlListProperty views expose m_customerUpdateItems and
 * m_desktopUpdateItems to QML; their static callbacks find the list again through the property's
 * data pointer. The destructor detaches the reply and empties both lists.
 */
#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "panel/DownloadFolder.h"

#include <QFile>
#include <QNetworkRequest>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

// ONLINE_UPDATE_LIST is joined to this folder without a separator, so the list file lands inside
// the folder only when DownloadFolder::path ends with '/'.
const QString UpdateHelper::ONLINE_UPDATE_FOLDER = QString::fromLatin1(DownloadFolder::path);
const QString UpdateHelper::ONLINE_UPDATE_LIST =
    UpdateHelper::ONLINE_UPDATE_FOLDER + QStringLiteral("update-prestiva2.txt");
const QString UpdateHelper::OZRI_UPDATE_SCRIPT = QStringLiteral("/usr/bin/start-ozri-update.sh");
const QString UpdateHelper::OZRI_UPDATE_SCRIPT2 = QStringLiteral("/usr/bin/start-ozri-update2.sh");
const QString UpdateHelper::SUCCESSFULL_UPDATE_FILE = QStringLiteral("/tmp/update_done");
const QString UpdateHelper::USER_UPDATE_FILE = QStringLiteral("Ozri.2kxu");
const QString UpdateHelper::DESKTOP_UPDATE_DIRECTORY = QStringLiteral("/data/desktop_updates");

// Registered at program load, before main.
const int UpdateHelper::UpdateMessages_QTypeId =
    qRegisterMetaType<UpdateHelper::UpdateMessages>("UpdateHelper::UpdateMessages");
// Lets QML use the enums under the import UpdateHelperEnums 1.0 as UpdateResult; creating an
// instance from QML fails with the given message.
const int UpdateHelper::UpdateResult_QmlTypeId = qmlRegisterUncreatableType<UpdateHelper>(
    "UpdateHelperEnums", 1, 0, "UpdateResult", QStringLiteral("something went wrong"));

UpdateHelper::UpdateHelper(QQmlEngine* engine, DataStoreParser* dataStore, DesktopAdmin* desktopAdmin, QObject* parent)
    : QObject(parent)
    , m_networkManager(nullptr)
    , m_reply(nullptr)
    , m_watchdog(nullptr)
    , m_resumeOffset(0)
    , m_totalSize(0)
    , m_retryCounter(0)
    , m_watchdogInterval(0)
    , m_listMode(false)
    , m_aborted(false)
    , m_noSpace(false)
    , m_fileNotFound(false)
    , m_timedOut(false)
    , m_tooLarge(false)
    , m_engine(engine)
    , m_dataStore(dataStore)
    , m_desktopAdmin(desktopAdmin)
    , m_resumeTimer(new QTimer(this))
    , m_replyBytes(0)
{
    // Fires once per start, so each resume attempt must arm the timer again.
    m_resumeTimer->setSingleShot(true);
    connect(m_resumeTimer, &QTimer::timeout, this, &UpdateHelper::resumeDownload);
    // Set on the root context, so every QML component of this engine sees the object; m_engine
    // must not be null.
    m_engine->rootContext()->setContextProperty(QStringLiteral("updateInterface"), this);
    recoverCustomerUpdate();
    checkCustomerUpdate();
    m_listMode = false;
}

// The items are the service's children: QObject deletes them after this. A
// running download's reply reports nothing more.
UpdateHelper::~UpdateHelper()
{
    detachReply();
    m_customerUpdateItems.clear();
    m_desktopUpdateItems.clear();
}

QQmlListProperty<CustomerUpdateInfo> UpdateHelper::customUpdateChanges()
{
    // The data pointer is the member list itself, and the property keeps a raw pointer to this, so
    // it stays usable only while the helper lives.
    return QQmlListProperty<CustomerUpdateInfo>(this, &m_customerUpdateItems, &UpdateHelper::appendCustomerUpdate,
                                                &UpdateHelper::customerUpdateCount, &UpdateHelper::customerUpdateAt,
                                                &UpdateHelper::clearCustomerUpdates);
}

QQmlListProperty<CustomerDesktopUpdateInfo> UpdateHelper::customDesktopUpdateChanges()
{
    return QQmlListProperty<CustomerDesktopUpdateInfo>(
        this, &m_desktopUpdateItems, &UpdateHelper::appendDesktopUpdate, &UpdateHelper::desktopUpdateCount,
        &UpdateHelper::desktopUpdateAt, &UpdateHelper::clearDesktopUpdates);
}

namespace {

// Valid only for properties built by the two getters above, whose data is the matching QList.
template <typename Item> QList<Item*>* itemsOf(QQmlListProperty<Item>* property)
{
    return static_cast<QList<Item*>*>(property->data);
}

template <typename Item> Item* itemAt(QQmlListProperty<Item>* property, int index)
{
    const QList<Item*>* items = itemsOf(property);
    // An index outside the list, such as -1 or the list's size, yields nullptr.
    return index >= 0 && index < items->size() ? items->at(index) : nullptr;
}

} // namespace

void UpdateHelper::appendCustomerUpdate(QQmlListProperty<CustomerUpdateInfo>* property, CustomerUpdateInfo* item)
{
    // Only stores the pointer; the item's parent and owner stay as they were.
    itemsOf(property)->append(item);
}

int UpdateHelper::customerUpdateCount(QQmlListProperty<CustomerUpdateInfo>* property)
{
    return itemsOf(property)->size();
}

CustomerUpdateInfo* UpdateHelper::customerUpdateAt(QQmlListProperty<CustomerUpdateInfo>* property, int index)
{
    return itemAt(property, index);
}

void UpdateHelper::clearCustomerUpdates(QQmlListProperty<CustomerUpdateInfo>* property)
{
    // Drops the pointers without deleting the items.
    itemsOf(property)->clear();
}

void UpdateHelper::appendDesktopUpdate(QQmlListProperty<CustomerDesktopUpdateInfo>* property,
                                       CustomerDesktopUpdateInfo* item)
{
    itemsOf(property)->append(item);
}

int UpdateHelper::desktopUpdateCount(QQmlListProperty<CustomerDesktopUpdateInfo>* property)
{
    return itemsOf(property)->size();
}

CustomerDesktopUpdateInfo* UpdateHelper::desktopUpdateAt(QQmlListProperty<CustomerDesktopUpdateInfo>* property,
                                                         int index)
{
    return itemAt(property, index);
}

void UpdateHelper::clearDesktopUpdates(QQmlListProperty<CustomerDesktopUpdateInfo>* property)
{
    itemsOf(property)->clear();
}
