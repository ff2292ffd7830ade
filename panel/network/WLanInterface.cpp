/*
 * Controls Wi-Fi for the QML context object "wlanInterface" through a WpaInterface. It watches the
 * /tmp/wlanInfo folder to follow the stick detection file, and reads the wlan state from the
 * status lines that start with "wpa_state". Connect, disconnect and scan requests return only
 * whether they were sent. Their results arrive later through WpaInterface signals, whose handlers
 * are connected once per request with Qt::UniqueConnection. The connect and disconnect handlers
 * disconnect themselves when a final state appears and report it through lastWlanMessage. The two
 * QML list properties share the same static callbacks, which tell the lists apart by the list
 * pointer.
 */
#include "panel/network/WLanInterface.h"

#include "panel/network/WpaInterface.h"
#include "panel/network/WpaSecrets.h"
#include "platform/AsyncProcess.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileSystemWatcher>
#include <QQmlContext>
#include <QQmlEngine>

const QString WLanInterface::WLANINFO_PATH = QStringLiteral("/tmp/wlanInfo");
const QString WLanInterface::WLANSTICK_DETECT = QStringLiteral("/tmp/wlanInfo/wlanStickDetect");
const QString WLanInterface::ACTIVE_FLAG = QStringLiteral("[CURRENT]");
// Registered while static objects are set up, before any queued signal can carry the type.
const int WLanInterface::WlanMessage_QTypeId =
    qRegisterMetaType<WLanInterface::WlanMessage>("WLanInterface::WlanMessage");

WLanInterface::WLanInterface(QQmlEngine* engine, QObject* parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_engine(engine)
    , m_process(new platform::AsyncProcess(this))
{
    trace("WLanInterface");
    // Must come before the connect below, because it creates m_wpaInterface.
    setUpWlanInterface();
    connect(m_wpaInterface, &WpaInterface::connectionStatusChanged, this, &WLanInterface::updateWlanState);
    checkInitialForWlanActivated();
    checkInitialForWlanStick();
}

// The scanned entries have no parent; the configured ones go with their
// parent, this object.
WLanInterface::~WLanInterface()
{
    trace("~WLanInterface");
    // Keeps both sources from reaching this object's slots while it is being destroyed.
    disconnect(m_wpaInterface, &WpaInterface::connectionStatusChanged, this, &WLanInterface::updateWlanState);
    disconnect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &WLanInterface::handleWlanStickDetection);
    qDeleteAll(m_scannedWlanList);
}

void WLanInterface::trace(const char* operation)
{
    qDebug() << "WLanInterface::" << QString::fromLatin1(operation) << "enter";
}

void WLanInterface::setUpWlanInterface()
{
    trace("setUpWlanInterface");
    m_engine->rootContext()->setContextProperty(QStringLiteral("wlanInterface"), this);
    m_wpaInterface = new WpaInterface(this);
}

void WLanInterface::checkInitialForWlanStick()
{
    trace("checkInitialForWlanStick");
    // The stick counts as present while the detection file exists.
    if (QFile::exists(platform::SystemPaths::map(WLANSTICK_DETECT))) {
        qDebug() << "wlan stick is present";
        setWlanStickAvailable(true);
    } else {
        qDebug() << "NO wlan stick is present";
    }
    // The folder is watched, not the file: directoryChanged fires when the file is created or
    // removed, and a path that does not exist yet cannot be watched.
    m_watcher->addPath(platform::SystemPaths::map(WLANINFO_PATH));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &WLanInterface::handleWlanStickDetection);
}

void WLanInterface::handleWlanStickDetection()
{
    trace("handleWlanStickDetection");
    // Checks the file again on every change in the folder; the setter emits only when presence
    // flips.
    setWlanStickAvailable(QFile::exists(platform::SystemPaths::map(WLANSTICK_DETECT)));
}

QQmlListProperty<WLanInfo> WLanInterface::scannedWlanList()
{
    // object is this and data is the list, so the shared callbacks can tell which list they serve.
    return QQmlListProperty<WLanInfo>(this, &m_scannedWlanList, &WLanInterface::appendEntry,
                                      &WLanInterface::entryCount, &WLanInterface::entryAt,
                                      &WLanInterface::clearEntries);
}

QQmlListProperty<WLanInfo> WLanInterface::configuredWlanList()
{
    return QQmlListProperty<WLanInfo>(this, &m_configuredWlanList, &WLanInterface::appendEntry,
                                      &WLanInterface::entryCount, &WLanInterface::entryAt,
                                      &WLanInterface::clearEntries);
}

// A null entry is ignored. The change signal is the one for the list the entry went into.
void WLanInterface::appendEntry(QQmlListProperty<WLanInfo>* property, WLanInfo* entry)
{
    auto* service = static_cast<WLanInterface*>(property->object);
    auto* list = static_cast<QList<WLanInfo*>*>(property->data);
    if (!entry)
        return;
    list->append(entry);
    if (list == &service->m_scannedWlanList)
        emit service->scannedWlanListChanged();
    else
        emit service->configuredWlanListChanged();
}

int WLanInterface::entryCount(QQmlListProperty<WLanInfo>* property)
{
    return static_cast<QList<WLanInfo*>*>(property->data)->size();
}

WLanInfo* WLanInterface::entryAt(QQmlListProperty<WLanInfo>* property, int index)
{
    // value() gives nullptr for an index out of range instead of asserting.
    return static_cast<QList<WLanInfo*>*>(property->data)->value(index);
}

void WLanInterface::clearEntries(QQmlListProperty<WLanInfo>* property)
{
    auto* service = static_cast<WLanInterface*>(property->object);
    if (property->data == &service->m_scannedWlanList)
        service->clearScannedWlanList();
    else
        service->clearConfiguredWlanList();
}

void WLanInterface::setWlanState(const QString& wlanState)
{
    if (m_wlanState == wlanState)
        return;
    m_wlanState = wlanState;
    emit wlanStateChanged();
}

void WLanInterface::setCurrentNetworkId(int networkId)
{
    if (m_currentNetworkId == networkId)
        return;
    m_currentNetworkId = networkId;
    emit currentNetworkIdChanged();
}

void WLanInterface::setCurrentSignalLevel(int signalLevel)
{
    if (m_currentSignalLevel == signalLevel)
        return;
    m_currentSignalLevel = signalLevel;
    emit currentSignalLevelChanged();
}

// A result equal to the last one emits nothing, so two successes in a row notify QML only once.
void WLanInterface::setLastWlanMessage(WlanMessage message)
{
    if (m_lastWlanMessage == message)
        return;
    m_lastWlanMessage = message;
    emit lastWlanMessageChanged();
}

void WLanInterface::setWlanStickAvailable(bool available)
{
    if (m_wlanStickAvailable == available)
        return;
    m_wlanStickAvailable = available;
    emit wlanStickAvailableChanged();
}

// The state word is the second piece of the "wpa_state" line split at "=";
// a line without "=" is left out.
void WLanInterface::updateWlanState()
{
    trace("updateWlanState");
    // For example, "wpa_state=COMPLETED" splits into two pieces, and the state becomes
    // "COMPLETED". When there are several such lines, the last one wins.
    for (const QString& line : m_wpaInterface->getStatus(false)) {
        if (!line.startsWith(QLatin1String("wpa_state")))
            continue;
        const QStringList pieces = line.split(QLatin1Char('='));
        if (pieces.size() > 1)
            setWlanState(pieces.at(1));
    }
}

bool WLanInterface::scanForAvailableWLan()
{
    trace("scanForAvailableWLan");
    // Returns false and starts no scan while the wlan is not activated.
    if (!m_wlanActivated) {
        qDebug() << "ThisWlan is NOT Activated";
        return false;
    }
    if (!m_wpaInterface->startScan())
        return false;
    // UniqueConnection keeps repeated scans from building the list twice for one result.
    connect(m_wpaInterface, &WpaInterface::scanResultsAvailable, this, &WLanInterface::createAvalaibleWlanList,
            Qt::UniqueConnection);
    return true;
}

bool WLanInterface::connectToWlan()
{
    trace("connectToWlan");
    if (!m_wpaInterface->connect())
        return false;
    // Stays connected across status changes until connectToWlanResult sees a final state.
    connect(m_wpaInterface, &WpaInterface::connectionStatusChanged, this, &WLanInterface::connectToWlanResult,
            Qt::UniqueConnection);
    return true;
}

void WLanInterface::connectToWlanResult()
{
    trace("connectToWlanResult");
    WlanMessage message = WM_Connect_Failed;
    bool waiting = false;
    QString stateLine;
    // The last "wpa_state" line decides. DISCONNECTED fails; COMPLETED renews DHCP and succeeds;
    // any other state, such as SCANNING, keeps waiting. With no such line, the request ends as
    // WM_Connect_Failed.
    for (const QString& line : m_wpaInterface->getStatus(false)) {
        if (!line.startsWith(QLatin1String("wpa_state")))
            continue;
        stateLine = line;
        waiting = false;
        if (line.contains(QLatin1String("DISCONNECTED"))) {
            message = WM_Connect_Failed;
        } else if (line.contains(QLatin1String("COMPLETED"))) {
            renewDhcp();
            message = WM_Connect_Success;
        } else {
            message = WM_None;
            waiting = true;
        }
    }
    if (waiting) {
        qDebug() << "waiting for next event: " << stateLine;
        setLastWlanMessage(WM_None);
        return;
    }
    qDebug() << "finished: " << stateLine;
    // Disconnected so that later status changes, such as a disconnect, do not post connect
    // results.
    disconnect(m_wpaInterface, &WpaInterface::connectionStatusChanged, this, &WLanInterface::connectToWlanResult);
    setLastWlanMessage(message);
}

bool WLanInterface::disconnectFromWlan()
{
    trace("disconnectFromWlan");
    if (!m_wpaInterface->startDisconnect())
        return false;
    connect(m_wpaInterface, &WpaInterface::connectionStatusChanged, this, &WLanInterface::disconnectFromWlanResult,
            Qt::UniqueConnection);
    return true;
}

void WLanInterface::disconnectFromWlanResult()
{
    trace("disconnectFromWlanResult");
    WlanMessage message = WM_Disconnect_Failed;
    bool waiting = false;
    // Any "wpa_state" line releases DHCP and reports success, even while waiting. A line without
    // DISCONNECTED keeps the handler connected for the next change. With no such line the result
    // is WM_Disconnect_Failed.
    for (const QString& line : m_wpaInterface->getStatus(false)) {
        if (!line.startsWith(QLatin1String("wpa_state")))
            continue;
        waiting = !line.contains(QLatin1String("DISCONNECTED"));
        releaseDhcp();
        message = WM_Disconnect_Success;
    }
    if (!waiting)
        disconnect(m_wpaInterface, &WpaInterface::connectionStatusChanged, this,
                   &WLanInterface::disconnectFromWlanResult);
    setLastWlanMessage(message);
}

void WLanInterface::triggerWlanState()
{
    trace("triggerWlanState");
    m_wpaInterface->notifyDisconnected();
}

int WLanInterface::createNetwork()
{
    trace("createNetwork");
    const int id = m_wpaInterface->addNetwork();
    // -1 is WpaInterface's failure value; the list is refreshed only after a success.
    if (id == -1) {
        setLastWlanMessage(WM_Create_Failed);
        return id;
    }
    updateConfiguredWlanList();
    setLastWlanMessage(WM_Create_Success);
    return id;
}

bool WLanInterface::removeNetwork(int networkId)
{
    trace("removeNetwork");
    if (!m_wpaInterface->removeNetwork(networkId))
        return false;
    const bool saved = m_wpaInterface->saveConfig();
    // The list is refreshed whether the save succeeded or not.
    updateConfiguredWlanList();
    return saved;
}

bool WLanInterface::removeNetwork(const QString& ssid)
{
    // A kept id of -1 spares no network with this SSID.
    return removeOtherNetworks(ssid, -1);
}

// Ends at the first removal that fails, which leaves its network listed.
bool WLanInterface::removeOtherNetworks(const QString& ssid, int keptId)
{
    trace("removeNetwork");
    bool removed = false;
    // The search runs again after each removal. For example, ids 2 and 5 carry the SSID and 5 is
    // kept: 2 is removed, and the next search returns -1.
    for (int id = findNetworkId(ssid, keptId); id != -1; id = findNetworkId(ssid, keptId)) {
        if (!m_wpaInterface->removeNetwork(id))
            break;
        removed = true;
    }
    // With nothing removed, no save is made and the result is true.
    return removed ? m_wpaInterface->saveConfig() : true;
}

// A passphrase outside the WPA rule fails before anything is sent; the
// network being configured keeps its place when it already carries the
// SSID.
bool WLanInterface::configureNetwork(int networkId, QString ssid, QString password, WLanInfo::WlanKeys wlanKey)
{
    trace("configureNetwork");
    // An empty SSID always fails; an open network skips the passphrase check.
    if (ssid.isEmpty()
        || (wlanKey != WLanInfo::KEY_MGMT_NONE && !WpaSecrets::isValidPassphrase(password))) {
        setLastWlanMessage(WM_Config_Failed);
        return false;
    }
    const bool configured = configureSteps(networkId, ssid, password, wlanKey);
    // Refreshed and reported whatever the outcome, because a failing step may come after earlier
    // ones already changed the network.
    updateConfiguredWlanList();
    setLastWlanMessage(configured ? WM_Config_Success : WM_Config_Failed);
    return configured;
}

bool WLanInterface::configureSteps(int networkId, const QString& ssid, const QString& password,
                                   WLanInfo::WlanKeys wlanKey)
{
    // Other networks with the SSID go first, then the SSID is set. The first step that fails stops
    // the rest, and then saveConfig is never called.
    if (!removeOtherNetworks(ssid, networkId) || !m_wpaInterface->setNetworkSsid(networkId, ssid))
        return false;
    if (wlanKey == WLanInfo::KEY_MGMT_NONE) {
        // An open network gets "NONE". Otherwise the PSK is set first, then the key management
        // text from keyMgmtToText.
        if (!m_wpaInterface->setNetworkKeyManagement(networkId, QStringLiteral("NONE")))
            return false;
    } else if (!m_wpaInterface->setNetworkPsk(networkId, ssid, password)
               || !m_wpaInterface->setNetworkKeyManagement(networkId, keyMgmtToText(wlanKey))) {
        return false;
    }
    return m_wpaInterface->saveConfig();
}

bool WLanInterface::selectNetwork(int networkId)
{
    trace("selectNetwork");
    const bool selected = m_wpaInterface->selectNetwork(networkId);
    updateConfiguredWlanList();
    // DHCP is renewed only after a successful selection.
    if (selected)
        renewDhcp();
    setLastWlanMessage(selected ? WM_Selection_Sucess : WM_Selection_Failed);
    return selected;
}

bool WLanInterface::updateCurrentSignalLevel()
{
    trace("updateCurrentSignalLevel");
    const QString rssi = m_wpaInterface->getSignalPollRssi();
    // An empty reply leaves the level as it was; a reply that is not a number sets 0, as
    // QString::toInt does.
    if (rssi.isEmpty())
        return false;
    setCurrentSignalLevel(rssi.toInt());
    return true;
}
