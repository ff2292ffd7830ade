#pragma once

#include "panel/network/WpaScanResult.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

class QSocketNotifier;
struct wpa_ctrl;

// The panel's client of the wpa_supplicant daemon's control interface, made
// with libwpa_client. It keeps a command connection, on which every request
// blocks the calling (GUI) thread until the reply arrives or the library
// gives up, and a monitor connection attached for the daemon's events, whose
// socket a notifier watches in the GUI event loop. Each control command is
// one operation with a fixed command text and reply rule.
//
// The same object keeps the panel's Wi-Fi boot activation file
// "/data/interfaces.custom" (stanzas of the ifupdown format; a line "auto
// <name>" inside a stanza switches the interface on at boot): it reads the
// file once, when constructed, and rewrites it atomically from memory at
// every switch.
//
// Secret parameter values never reach the log: the log lines that carry
// command or event texts show "****" in their place.
class WpaInterface : public QObject
{
    Q_OBJECT

public:
    static const QString WLANINTERFACE_PATH;

    explicit WpaInterface(QObject* parent = nullptr);
    ~WpaInterface() override;

    // Opens both connections to the daemon's control socket; the library's
    // client sockets lie in the mapped "/tmp". An open client is closed
    // first. True when both are open and the monitor is attached.
    bool init(const QString& ctrlPath);
    void close();

    // -1 unless the reply is decimal digits and one newline.
    int addNetwork();
    bool removeNetwork(int id);
    bool setNetworkParameter(int id, const QString& name, const QString& value);
    // The reply text, untrimmed; empty on failure.
    QString getNetworkParameter(int id, const QString& name);
    // Sends the SSID as the hex of its UTF-8 bytes.
    bool setNetworkSsid(int id, const QString& ssid);
    QString getNetworkSsid(int id);
    // Sends the key derived from the passphrase and the SSID
    // (WpaSecrets::derivedKey); a passphrase that is not 8 to 63 printable
    // ASCII characters is refused with false and nothing is sent.
    bool setNetworkPsk(int id, const QString& ssid, const QString& passphrase);
    QString getNetworkPsk(int id);
    bool setNetworkKeyManagement(int id, const QString& value);
    QString getNetworkKeyManagement(int id);
    bool setNetworkProtocol(int id, const QString& value);
    QString getNetworkProtocol(int id);
    bool setNetworkPairwise(int id, const QString& value);
    QString getNetworkPairwise(int id);
    bool setNetworkGroup(int id, const QString& value);
    QString getNetworkGroup(int id);
    bool selectNetwork(int id);
    bool enableNetwork(int id);
    bool disableNetwork(int id);
    bool saveConfig();
    bool scan();
    bool startScan();
    bool ping();
    bool disconnect();
    bool startDisconnect();
    bool reconnect();
    bool reassociate();
    bool connect();
    QStringList getMibVariables();
    // The record of one BSS index; all fields empty on failure.
    WpaScanResult getBssScanResults(int index);
    // The records of the indexes 0 to 99 up to the first without a BSSID;
    // true when there is at least one.
    bool getBssScanResults(QVector<WpaScanResult>& results);
    QString getSignalPollRssi();
    QStringList getCapabilityParameter(const QString& name);
    QStringList getPossibleKeyMgmt();
    // The daemon's network rows, unparsed (WpaReplyParser::configuredRows).
    QStringList listConfiguredNetworks();
    void removeConfiguredNetworks();
    void disableConfiguredNetworks();
    // The scan-result rows, unparsed (WpaReplyParser::scanRows).
    QStringList getScanResults();
    // The records of the rows; true when there is at least one.
    bool getScanResults(QVector<WpaScanResult>& results);
    // The reply's lines; on failure the one line
    // "wpa_state = WpaInterface::WLAN_DISABLED".
    QStringList getStatus(bool verbose);
    // Emits connectionStatusChanged(false) and sends nothing.
    void notifyDisconnected();

    // Bench diagnostics.
    void testStep(const QString& text);
    void setup();
    void cleanup();
    void setupResult();

    // The boot activation file. readConfigFile replaces the stanzas in
    // memory by those of the file (true when there is one); writeConfigFile
    // saves all stanzas atomically to the mapped WLANINTERFACE_PATH.
    bool readConfigFile(const QString& path);
    bool writeConfigFile();
    // A line of the interface's stanza begins with "auto <name>".
    bool getEnabled(const QString& name) const;
    // Put "auto <name>" into the stanza, or remove its first such line, and
    // save; false when the save fails (memory then keeps the file's state),
    // and for enableAtBoot also when the interface has no stanza.
    bool enableAtBoot(const QString& name);
    bool disableAtBoot(const QString& name);
    bool setEnabled(const QString& name, bool enabled);

signals:
    void connectionStatusChanged(bool connected);
    void scanResultsAvailable();

protected slots:
    void receiveMessages();

private:
    // The debug line at the start of an operation: "WpaInterface::", the
    // operation's name (quoted) and "enter"; the test hooks begin it with
    // "Test Functions ------> " instead.
    static void trace(const char* operation);
    static void testTrace(const char* operation);

    bool openCtrlConnections();
    void closeCtrlConnections();
    void closeMonitorConnection();
    void closeCommandConnection();

    bool sendRequest(const QString& command);
    bool sendRequestWithReply(const QString& command, QString& reply);
    bool acceptRequest(const QString& command);
    int transmit(const QString& command, char* reply, size_t& length);
    bool sendIdRequest(const char* command, int id);

    void processMessage(const QString& message);

    void takeConfigLine(const QString& line, QString& current);
    void startStanza(const QString& name, const QString& line);
    bool saveStanzas(const QMap<QString, QStringList>& previous);

    bool m_initialized = false;
    std::atomic<bool> m_running{false};
    QString m_ctrlPath;
    wpa_ctrl* m_ctrlConnection = nullptr;
    wpa_ctrl* m_monitorConnection = nullptr;
    QSocketNotifier* m_monitorNotifier = nullptr;
    // The stanzas by interface name, each with its lines in file order.
    QMap<QString, QStringList> m_interfaceStanzas;
};
