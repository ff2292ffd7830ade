/*
 * Turns WLanInfo key values into the daemon's texts and back through one table. Each setter
 * changes its field and emits its signal only when the value differs. The QML type and the
 * enumeration's meta-type are registered while static objects are set up.
 */
#include "panel/network/WLanInfo.h"

#include <QtQml>

namespace {
struct KeyText
{
    // Each key appears once, so keyText finds at most one match.
    WLanInfo::WlanKeys key;
    const char* text;
    // Whether the daemon's text maps back to this key.
    bool readBack;
};

// The order decides which entry wins: keyOfText takes the first read-back entry whose text
// matches. So keyText(PAIRWISE_CCMP) gives "CCMP", and keyOfText("CCMP") gives GROUP_CCMP (8), not
// 6.
const KeyText kKeyTexts[] = {
    {WLanInfo::KEY_MGMT_NONE, "NONE", true},
    {WLanInfo::KEY_MGMT_IEEE8021X, "IEEE8021X", true},
    {WLanInfo::KEY_MGMT_WPA_PSK, "WPA-PSK", true},
    {WLanInfo::KEY_MGMT_WPA_EAP, "WPA-EAP", true},
    {WLanInfo::PROTOCOL_WPA, "WPA", true},
    {WLanInfo::PROTOCOL_WPA2, "WPA2", true},
    {WLanInfo::PAIRWISE_CCMP, "CCMP", false},
    {WLanInfo::PAIRWISE_TKIP, "TKIP", false},
    {WLanInfo::GROUP_CCMP, "CCMP", true},
    {WLanInfo::GROUP_TKIP, "TKIP", true},
    {WLanInfo::GROUP_WEP104, "WEP104", true},
    {WLanInfo::GROUP_WEP40, "WEP40", true},
};

// Equal values emit nothing, so QML bindings on the property are not evaluated again for a set
// that changes nothing.
template<typename T>
void assign(WLanInfo* info, T& member, const T& value, void (WLanInfo::*changed)())
{
    if (member == value)
        return;
    member = value;
    emit(info->*changed)();
}
} // namespace

// The text is the error QML reports when a script tries to create the type.
const int WLanInfo::WlanSupport_QmlTypeId = qmlRegisterUncreatableType<WLanInfo>(
    "WlanSupport", 1, 0, "WlanSupport", QStringLiteral("unexpected error"));
const int WLanInfo::WlanKeys_QTypeId = qRegisterMetaType<WLanInfo::WlanKeys>("WLanInfo::WlanKeys");

WLanInfo::WLanInfo(QObject* parent)
    : QObject(parent)
{}

void WLanInfo::setNetworkId(int networkId)
{
    assign(this, m_networkId, networkId, &WLanInfo::networkIdIsChanged);
}

void WLanInfo::setBssid(const QString& bssid)
{
    assign(this, m_bssid, bssid, &WLanInfo::bssidIsChanged);
}

void WLanInfo::setFreq(const QString& freq)
{
    assign(this, m_freq, freq, &WLanInfo::freqIsChanged);
}

void WLanInfo::setSignalLevel(int signalLevel)
{
    assign(this, m_signalLevel, signalLevel, &WLanInfo::signalLevelIsChanged);
}

void WLanInfo::setFlags(const QString& flags)
{
    assign(this, m_flags, flags, &WLanInfo::flagsIsChanged);
}

void WLanInfo::setSsid(const QString& ssid)
{
    assign(this, m_ssid, ssid, &WLanInfo::ssidIsChanged);
}

void WLanInfo::setKeymgmt(WlanKeys keymgmt)
{
    assign(this, m_keymgmt, keymgmt, &WLanInfo::keymgmtIsChanged);
}

// Takes an int so that QML can pass the enumeration's values directly.
QString WLanInfo::keyText(int key)
{
    for (const KeyText& entry : kKeyTexts) {
        if (entry.key == key)
            return QString::fromLatin1(entry.text);
    }
    return QStringLiteral("invalid");
}

WLanInfo::WlanKeys WLanInfo::keyOfText(const QString& text)
{
    for (const KeyText& entry : kKeyTexts) {
        if (entry.readBack && text == QLatin1String(entry.text))
            return entry.key;
    }
    // "NONE" and every unknown text give the same value here, so the caller cannot tell them
    // apart.
    return KEY_MGMT_NONE;
}
