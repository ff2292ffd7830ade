// The control commands of WpaInterface and its bench diagnostics.
#include "panel/network/WpaInterface.h"

#include "panel/network/WpaReplyParser.h"
#include "panel/network/WpaSecrets.h"
#include "panel/network/WpaSsid.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
// At most this many BSS entries are fetched.
const int kMaxBssEntries = 100;
// The width of the '=' rules that testStep prints above and below its text.
const int kBannerWidth = 76;

// Builds "<command> <id>" with the id in decimal, so idCommand("BSS", 3) gives "BSS 3" and
// idCommand("REMOVE_NETWORK", -1) gives "REMOVE_NETWORK -1"; the id is not checked here.
QString idCommand(const char* command, int id)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(command)).arg(id);
}
} // namespace

bool WpaInterface::sendIdRequest(const char* command, int id)
{
    return sendRequest(idCommand(command, id));
}

// The new id comes back as the whole reply, so "3\n" gives 3; a failed request or any other reply
// gives -1, which callers must check before they pass the id to SET_NETWORK.
int WpaInterface::addNetwork()
{
    trace("addNetwork");
    QString reply;
    if (!sendRequestWithReply(QStringLiteral("ADD_NETWORK"), reply))
        return -1;
    return WpaReplyParser::networkId(reply);
}

bool WpaInterface::removeNetwork(int id)
{
    trace("removeNetwork");
    return sendIdRequest("REMOVE_NETWORK", id);
}

bool WpaInterface::setNetworkParameter(int id, const QString& name, const QString& value)
{
    // The name and value are put in unchanged, so "SET_NETWORK 0 key_mgmt WPA-PSK" results from
    // (0, "key_mgmt", "WPA-PSK"); a value with spaces goes as the rest of the line.
    return sendRequest(QStringLiteral("SET_NETWORK %1 %2 %3").arg(id).arg(name, value));
}

QString WpaInterface::getNetworkParameter(int id, const QString& name)
{
    trace("getNetworkParameter");
    QString reply;
    if (!sendRequestWithReply(QStringLiteral("GET_NETWORK %1 %2").arg(id).arg(name), reply))
        return QString();
    return reply;
}

bool WpaInterface::setNetworkSsid(int id, const QString& ssid)
{
    trace("setNetworkSsid");
    return setNetworkParameter(id, QStringLiteral("ssid"), WpaSsid::toHex(ssid));
}

QString WpaInterface::getNetworkSsid(int id)
{
    trace("getNetworkSsid");
    return getNetworkParameter(id, QStringLiteral("ssid"));
}

bool WpaInterface::setNetworkPsk(int id, const QString& ssid, const QString& passphrase)
{
    trace("setNetworkPsk");
    // The check comes first, so an invalid passphrase is neither hashed nor sent; the key is
    // salted with the given SSID, so that text must match the SSID set for this network or the key
    // will differ.
    if (!WpaSecrets::isValidPassphrase(passphrase))
        return false;
    return setNetworkParameter(id, QStringLiteral("psk"), WpaSecrets::derivedKey(passphrase, ssid));
}

QString WpaInterface::getNetworkPsk(int id)
{
    trace("getNetworkPsk");
    return getNetworkParameter(id, QStringLiteral("psk"));
}

bool WpaInterface::setNetworkKeyManagement(int id, const QString& value)
{
    return setNetworkParameter(id, QStringLiteral("key_mgmt"), value);
}

QString WpaInterface::getNetworkKeyManagement(int id)
{
    trace("getNetworkKeyManagement");
    return getNetworkParameter(id, QStringLiteral("key_mgmt"));
}

bool WpaInterface::setNetworkProtocol(int id, const QString& value)
{
    trace("setNetworkProtocol");
    return setNetworkParameter(id, QStringLiteral("proto"), value);
}

QString WpaInterface::getNetworkProtocol(int id)
{
    return getNetworkParameter(id, QStringLiteral("proto"));
}

bool WpaInterface::setNetworkPairwise(int id, const QString& value)
{
    trace("setNetworkPairwise");
    return setNetworkParameter(id, QStringLiteral("pairwise"), value);
}

QString WpaInterface::getNetworkPairwise(int id)
{
    return getNetworkParameter(id, QStringLiteral("pairwise"));
}

bool WpaInterface::setNetworkGroup(int id, const QString& value)
{
    trace("setNetworkGroup");
    return setNetworkParameter(id, QStringLiteral("group"), value);
}

QString WpaInterface::getNetworkGroup(int id)
{
    return getNetworkParameter(id, QStringLiteral("group"));
}

bool WpaInterface::selectNetwork(int id)
{
    trace("selectNetwork");
    return sendIdRequest("SELECT_NETWORK", id);
}

bool WpaInterface::enableNetwork(int id)
{
    trace("enableNetwork");
    return sendIdRequest("ENABLE_NETWORK", id);
}

bool WpaInterface::disableNetwork(int id)
{
    trace("disableNetwork");
    return sendIdRequest("DISABLE_NETWORK", id);
}

bool WpaInterface::saveConfig()
{
    trace("saveConfig");
    return sendRequest(QStringLiteral("SAVE_CONFIG"));
}

bool WpaInterface::scan()
{
    trace("scan");
    return sendRequest(QStringLiteral("SCAN"));
}

bool WpaInterface::startScan()
{
    trace("startScan");
    // The banner goes to the log before the SCAN request; the result is that of scan().
    testStep(QStringLiteral("Scanning for available networks"));
    return scan();
}

bool WpaInterface::ping()
{
    trace("ping");
    QString reply;
    // True only when the request succeeds and the reply begins with "PONG", so "PONG\n" passes and
    // "FAIL\n" does not.
    return sendRequestWithReply(QStringLiteral("PING"), reply) && reply.startsWith(QLatin1String("PONG"));
}

bool WpaInterface::disconnect()
{
    trace("disconnect");
    return sendRequest(QStringLiteral("DISCONNECT"));
}

bool WpaInterface::startDisconnect()
{
    testTrace("startDisconnect");
    testStep(QStringLiteral("Disconnecting"));
    return disconnect();
}

bool WpaInterface::reconnect()
{
    trace("reconnect");
    return sendRequest(QStringLiteral("RECONNECT"));
}

bool WpaInterface::reassociate()
{
    trace("reassociate");
    return sendRequest(QStringLiteral("REASSOCIATE"));
}

// Sends REASSOCIATE, not RECONNECT, after logging the banner.
bool WpaInterface::connect()
{
    testTrace("connect");
    testStep(QStringLiteral("Connecting"));
    return reassociate();
}

QStringList WpaInterface::getMibVariables()
{
    trace("getMibVariables");
    QString reply;
    if (!sendRequestWithReply(QStringLiteral("MIB"), reply))
        return QStringList();
    return WpaReplyParser::lines(reply);
}

WpaScanResult WpaInterface::getBssScanResults(int index)
{
    trace("getBssScanResults");
    QString reply;
    if (!sendRequestWithReply(idCommand("BSS", index), reply))
        return WpaScanResult();
    return WpaReplyParser::bssRecord(reply);
}

bool WpaInterface::getBssScanResults(QVector<WpaScanResult>& results)
{
    trace("getBssScanResults");
    results.clear();
    // Indexes are read one by one from 0, each a blocking request, so at most 100 round trips hold
    // up the calling thread.
    for (int index = 0; index < kMaxBssEntries; ++index) {
        const WpaScanResult record = getBssScanResults(index);
        // A failed request also yields an empty bssid, so the first failure ends the list just as
        // the first missing index does.
        if (record.bssid.isEmpty())
            break;
        results.append(record);
    }
    return !results.isEmpty();
}

// The RSSI text, such as "-52"; empty when the request fails or the reply has no RSSI line.
QString WpaInterface::getSignalPollRssi()
{
    QString reply;
    if (!sendRequestWithReply(QStringLiteral("SIGNAL_POLL"), reply))
        return QString();
    return WpaReplyParser::rssi(reply);
}

QStringList WpaInterface::getCapabilityParameter(const QString& name)
{
    trace("getCapabilityParameter");
    QString reply;
    if (!sendRequestWithReply(QStringLiteral("GET_CAPABILITY %1").arg(name), reply))
        return QStringList();
    return WpaReplyParser::capabilityWords(reply);
}

QStringList WpaInterface::getPossibleKeyMgmt()
{
    trace("getPossibleKeyMgmt");
    return getCapabilityParameter(QStringLiteral("key_mgmt"));
}

QStringList WpaInterface::listConfiguredNetworks()
{
    trace("listConfiguredNetworks");
    QString reply;
    if (!sendRequestWithReply(QStringLiteral("LIST_NETWORKS"), reply))
        return QStringList();
    return WpaReplyParser::configuredRows(reply);
}

void WpaInterface::removeConfiguredNetworks()
{
    trace("removeConfiguredNetworks");
    // The list is fetched once before the loop; configuredRows keeps only rows that begin with
    // digits, and each removal's result is ignored, so one failure does not stop the rest.
    for (const QString& row : listConfiguredNetworks())
        removeNetwork(WpaReplyParser::rowNetworkId(row));
}

void WpaInterface::disableConfiguredNetworks()
{
    trace("disableConfiguredNetworks");
    for (const QString& row : listConfiguredNetworks())
        disableNetwork(WpaReplyParser::rowNetworkId(row));
}

QStringList WpaInterface::getScanResults()
{
    trace("getScanResults");
    QString reply;
    if (!sendRequestWithReply(QStringLiteral("SCAN_RESULTS"), reply))
        return QStringList();
    return WpaReplyParser::scanRows(reply);
}

bool WpaInterface::getScanResults(QVector<WpaScanResult>& results)
{
    trace("getScanResults");
    // The record list is empty when the request failed, and rows that do not split into five tab
    // fields are dropped.
    results = WpaReplyParser::scanRecords(getScanResults());
    return !results.isEmpty();
}

QStringList WpaInterface::getStatus(bool verbose)
{
    QString reply;
    if (!sendRequestWithReply(verbose ? QStringLiteral("STATUS-VERBOSE") : QStringLiteral("STATUS"), reply))
        return QStringList(QStringLiteral("wpa_state = WpaInterface::WLAN_DISABLED"));
    return WpaReplyParser::lines(reply);
}

void WpaInterface::testStep(const QString& text)
{
    testTrace("testStep");
    const QString rule(kBannerWidth, QLatin1Char('='));
    qDebug().noquote() << QString();
    qDebug().noquote() << rule;
    qDebug().noquote() << text;
    qDebug().noquote() << rule;
}

void WpaInterface::setup()
{
    testTrace("setup");
}

void WpaInterface::cleanup()
{
    testTrace("cleanup");
    testStep(QStringLiteral("Removing configured networks"));
    removeConfiguredNetworks();
    testStep(QStringLiteral("Saving new configuration"));
    // SAVE_CONFIG follows the removals so that the daemon's stored configuration loses the
    // networks too.
    saveConfig();
}

void WpaInterface::setupResult()
{
    testTrace("setupResult");
    testStep(QStringLiteral("Showing status"));
    for (const QString& line : getStatus(false))
        qDebug() << line;
    // Every slot connected to connectionStatusChanged is cut off before the event loop is asked to
    // quit, so later emissions reach no receiver.
    QObject::disconnect(this, &WpaInterface::connectionStatusChanged, nullptr, nullptr);
    QCoreApplication::quit();
}
