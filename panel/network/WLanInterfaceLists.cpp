// The service's lists of scanned and configured networks.
#include "panel/network/WLanInterface.h"

#include "panel/network/WpaInterface.h"
#include "panel/network/WpaSsid.h"

#include <QDebug>
#include <QVector>

namespace {
// A configured-network row: id, SSID (escaped), BSSID and flags.
const int kConfiguredFields = 4;
} // namespace

QString WLanInterface::keyMgmtToText(WLanInfo::WlanKeys key)
{
    // Both conversions only forward to WLanInfo's own tables.
    return WLanInfo::keyText(key);
}

WLanInfo::WlanKeys WLanInterface::textToKeyMgmt(const QString& text)
{
    return WLanInfo::keyOfText(text);
}

void WLanInterface::clearScannedWlanList()
{
    trace("clearScannedWlanList");
    // Deleted through deleteLater, so an element that QML is still using while it handles the
    // change signal stays valid until control returns to the event loop. The signal is emitted
    // even when the list was already empty.
    for (WLanInfo* entry : qAsConst(m_scannedWlanList))
        entry->deleteLater();
    m_scannedWlanList.clear();
    emit scannedWlanListChanged();
}

void WLanInterface::clearConfiguredWlanList()
{
    trace("clearConfiguredWlanList");
    for (WLanInfo* entry : qAsConst(m_configuredWlanList))
        entry->deleteLater();
    m_configuredWlanList.clear();
    emit configuredWlanListChanged();
}

int WLanInterface::findScannedWlan(const QString& ssid)
{
    trace("findScannedWlan");
    // Exact, case-sensitive match. It is called once for each scan row, so building the list takes
    // time quadratic in the number of rows.
    for (int index = 0; index < m_scannedWlanList.size(); ++index) {
        const QString entrySsid = m_scannedWlanList.at(index)->getSsid();
        qDebug() << "------------------------------------- checking if " << ssid << " is " << entrySsid;
        if (entrySsid == ssid)
            return index;
    }
    return -1;
}

// One entry per SSID, in the order of its first row, with the data of its
// strongest row (of equally strong rows, the later one).
void WLanInterface::createAvalaibleWlanList()
{
    trace("createAvalaibleWlanList");
    clearScannedWlanList();
    qDebug() << "createAvalaibleWlanList() !!!!!!";
    QVector<WpaScanResult> results;
    // If the results cannot be read, the list stays empty and only the clear's own change signal
    // is emitted.
    if (m_wpaInterface->getScanResults(results)) {
        for (const WpaScanResult& row : qAsConst(results)) {
            const int index = findScannedWlan(row.ssid);
            // Non-numeric text gives 0.
            const int level = row.level.toInt();
            WLanInfo* entry = nullptr;
            if (index == -1) {
                qDebug() << "Create new Entry";
                entry = new WLanInfo();
                m_scannedWlanList.append(entry);
            } else if (level < m_scannedWlanList.at(index)->getSignalLevel()) {
                qDebug() << "more than one access points found:" << row.ssid
                         << " skip access point with lower signal (" << row.level << ")";
                continue;
            } else {
                qDebug() << "more than one access points found:" << row.ssid
                         << " using access point with higher signal (" << row.level << ")";
                entry = m_scannedWlanList.at(index);
            }
            qDebug() << "Set networkdata:" << row.bssid << ";" << row.freq << ";" << row.level << ";" << row.flags
                     << ";" << row.ssid << ";";
            entry->setBssid(row.bssid);
            entry->setFreq(row.freq);
            entry->setSignalLevel(level);
            entry->setFlags(row.flags);
            entry->setSsid(row.ssid);
        }
        emit scannedWlanListChanged();
    }
    // Every slot on scanResultsAvailable is removed, from any receiver, so whoever wants the next
    // scan must connect again.
    disconnect(m_wpaInterface, &WpaInterface::scanResultsAvailable, nullptr, nullptr);
}

// Rows with fewer than four fields are left out.
void WLanInterface::updateConfiguredWlanList()
{
    trace("updateConfiguredWlanList");
    // The list is rebuilt from scratch, and each entry costs one more request for its key
    // management.
    clearConfiguredWlanList();
    for (const QString& row : m_wpaInterface->listConfiguredNetworks()) {
        const QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() < kConfiguredFields)
            continue;
        const int id = fields.at(0).toInt();
        auto* entry = new WLanInfo(this);
        entry->setNetworkId(id);
        entry->setSsid(WpaSsid::decode(fields.at(1)));
        entry->setKeymgmt(textToKeyMgmt(m_wpaInterface->getNetworkKeyManagement(id)));
        m_configuredWlanList.append(entry);
        // m_currentNetworkId changes only for a row carrying the active flag; if no row does, it
        // keeps its old value.
        if (fields.at(3) == ACTIVE_FLAG)
            setCurrentNetworkId(id);
    }
    emit configuredWlanListChanged();
}

int WLanInterface::getNetworkId(const QString& ssid)
{
    trace("getNetworkId");
    return findNetworkId(ssid, -1);
}

int WLanInterface::findNetworkId(const QString& ssid, int keptId)
{
    // Reads the daemon's list afresh rather than m_configuredWlanList, so it also sees networks
    // added since the last update. With keptId -1 the first match is returned. Another id skips
    // only that network: rows 0 and 2 with the SSID and keptId 0 give 2.
    for (const QString& row : m_wpaInterface->listConfiguredNetworks()) {
        const QStringList fields = row.split(QLatin1Char('\t'));
        if (fields.size() < 2 || WpaSsid::decode(fields.at(1)) != ssid)
            continue;
        const int id = fields.at(0).toInt();
        if (id != keptId)
            return id;
    }
    return -1;
}

QVariantList WLanInterface::getPossibleKeyMgmtValues()
{
    trace("getPossibleKeyMgmtValues");
    QVariantList values;
    // Each key name becomes the integer of its WlanKeys value for QML.
    for (const QString& text : m_wpaInterface->getPossibleKeyMgmt())
        values.append(static_cast<int>(textToKeyMgmt(text)));
    return values;
}
