#pragma once

#include <QObject>
#include <QString>

// One Wi-Fi network for QML, either as a scan saw it (BSSID, frequency,
// signal level, flags and SSID) or as the wpa_supplicant daemon has it
// configured (network id, SSID and key management). QML knows the type as
// the uncreatable "WlanSupport" of the module "WlanSupport" 1.0 and names
// the key values as its members (WlanSupport.KEY_MGMT_WPA_PSK).
class WLanInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int networkId READ getNetworkId NOTIFY networkIdIsChanged)
    Q_PROPERTY(QString bssid READ getBssid NOTIFY bssidIsChanged)
    Q_PROPERTY(QString freq READ getFreq NOTIFY freqIsChanged)
    Q_PROPERTY(int signallevel READ getSignalLevel NOTIFY signalLevelIsChanged)
    Q_PROPERTY(QString flags READ getFlags NOTIFY flagsIsChanged)
    Q_PROPERTY(QString ssid READ getSsid NOTIFY ssidIsChanged)
    Q_PROPERTY(WlanKeys keymgmt READ getKeymgmt NOTIFY keymgmtIsChanged)

public:
    enum WlanKeys
    {
        KEY_MGMT_NONE = 0,
        KEY_MGMT_IEEE8021X = 1,
        KEY_MGMT_WPA_PSK = 2,
        KEY_MGMT_WPA_EAP = 3,
        PROTOCOL_WPA = 4,
        PROTOCOL_WPA2 = 5,
        PAIRWISE_CCMP = 6,
        PAIRWISE_TKIP = 7,
        GROUP_CCMP = 8,
        GROUP_TKIP = 9,
        GROUP_WEP104 = 10,
        GROUP_WEP40 = 11,
    };
    Q_ENUM(WlanKeys)

    // The QML type and the enumeration's meta-type, both registered before
    // main() runs.
    static const int WlanSupport_QmlTypeId;
    static const int WlanKeys_QTypeId;

    explicit WLanInfo(QObject* parent = nullptr);

    Q_INVOKABLE int getNetworkId() const { return m_networkId; }
    Q_INVOKABLE QString getBssid() const { return m_bssid; }
    Q_INVOKABLE QString getFreq() const { return m_freq; }
    Q_INVOKABLE int getSignalLevel() const { return m_signalLevel; }
    Q_INVOKABLE QString getFlags() const { return m_flags; }
    Q_INVOKABLE QString getSsid() const { return m_ssid; }
    Q_INVOKABLE WlanKeys getKeymgmt() const { return m_keymgmt; }

    void setNetworkId(int networkId);
    void setBssid(const QString& bssid);
    void setFreq(const QString& freq);
    void setSignalLevel(int signalLevel);
    void setFlags(const QString& flags);
    void setSsid(const QString& ssid);
    void setKeymgmt(WlanKeys keymgmt);

    // The daemon's text of a key value ("invalid" outside the enumeration),
    // and the key value of a daemon text (KEY_MGMT_NONE for every text
    // without one). The pairwise and group values share their texts, which
    // map back to the group values.
    static QString keyText(int key);
    static WlanKeys keyOfText(const QString& text);

signals:
    void networkIdIsChanged();
    void bssidIsChanged();
    void freqIsChanged();
    void signalLevelIsChanged();
    void flagsIsChanged();
    void ssidIsChanged();
    void keymgmtIsChanged();

private:
    int m_networkId = -1;
    QString m_bssid;
    QString m_freq;
    int m_signalLevel = -1;
    QString m_flags;
    QString m_ssid;
    WlanKeys m_keymgmt = KEY_MGMT_NONE;
};
