#pragma once

#include "panel/network/WLanInfo.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QQmlListProperty>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QFileSystemWatcher;
class QQmlEngine;
class WpaInterface;

namespace platform {
class AsyncProcess;
}

// The panel's Wi-Fi service, the QML context object "wlanInterface". It
// follows the Wi-Fi stick's marker file, switches the interface "wlan0" on
// and off through the platform's tools (one tool at a time, each decided on
// by a handler when it has finished), drives the wpa_supplicant daemon
// through its WpaInterface to scan, add, configure, select, connect,
// disconnect and remove networks, keeps the lists of scanned and configured
// networks, and reports each network operation's outcome in
// lastWlanMessage. Everything runs on the GUI thread; every request to the
// daemon blocks it until the daemon answers.
class WLanInterface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<WLanInfo> scannedWlanList READ scannedWlanList NOTIFY scannedWlanListChanged)
    Q_PROPERTY(QQmlListProperty<WLanInfo> configuredWlanList READ configuredWlanList NOTIFY configuredWlanListChanged)
    Q_PROPERTY(QString wlanState READ wlanState NOTIFY wlanStateChanged)
    Q_PROPERTY(int currentNetworkId READ currentNetworkId NOTIFY currentNetworkIdChanged)
    Q_PROPERTY(int currentSignalLevel READ currentSignalLevel NOTIFY currentSignalLevelChanged)
    Q_PROPERTY(WlanMessage lastWlanMessage READ lastWlanMessage NOTIFY lastWlanMessageChanged)
    Q_PROPERTY(bool wlanStickAvailable READ wlanStickAvailable NOTIFY wlanStickAvailableChanged)
    Q_PROPERTY(bool wlanActivated READ wlanActivated NOTIFY wlanActivatedChanged)

public:
    enum WlanMessage
    {
        WM_None = -1,
        WM_Create_Success = 0,
        WM_Create_Failed = 1,
        WM_Selection_Sucess = 2,
        WM_Selection_Failed = 3,
        WM_Config_Success = 4,
        WM_Config_Failed = 5,
        WM_Connect_Success = 6,
        WM_Connect_Failed = 7,
        WM_Disconnect_Success = 8,
        WM_Disconnect_Failed = 9,
    };
    Q_ENUM(WlanMessage)

    static const QString WLANINFO_PATH;
    static const QString WLANSTICK_DETECT;
    static const QString ACTIVE_FLAG;
    static const int WlanMessage_QTypeId;

    // Sets the context property "wlanInterface" of the engine's root
    // context and starts switching the interface on or off, as the boot
    // activation file says.
    explicit WLanInterface(QQmlEngine* engine, QObject* parent = nullptr);
    ~WLanInterface() override;

    QQmlListProperty<WLanInfo> scannedWlanList();
    QQmlListProperty<WLanInfo> configuredWlanList();
    QString wlanState() const { return m_wlanState; }
    int currentNetworkId() const { return m_currentNetworkId; }
    int currentSignalLevel() const { return m_currentSignalLevel; }
    WlanMessage lastWlanMessage() const { return m_lastWlanMessage; }
    bool wlanStickAvailable() const { return m_wlanStickAvailable; }
    bool wlanActivated() const { return m_wlanActivated; }

    Q_INVOKABLE bool scanForAvailableWLan();
    Q_INVOKABLE bool connectToWlan();
    Q_INVOKABLE bool disconnectFromWlan();
    Q_INVOKABLE void triggerWlanState();
    Q_INVOKABLE int createNetwork();
    Q_INVOKABLE bool removeNetwork(int networkId);
    Q_INVOKABLE bool configureNetwork(int networkId, QString ssid, QString password, WLanInfo::WlanKeys wlanKey);
    Q_INVOKABLE bool selectNetwork(int networkId);
    Q_INVOKABLE bool updateCurrentSignalLevel();
    Q_INVOKABLE QVariantList getPossibleKeyMgmtValues();
    // Refused with false while a switching sequence runs.
    Q_INVOKABLE bool activateWlan();
    Q_INVOKABLE bool deactivateWlan();

    // Removes every configured network with the SSID; the configured list
    // stays as it is.
    bool removeNetwork(const QString& ssid);
    // The id of the first configured network with the SSID, or -1.
    int getNetworkId(const QString& ssid);
    void updateConfiguredWlanList();
    static QString keyMgmtToText(WLanInfo::WlanKeys key);
    static WLanInfo::WlanKeys textToKeyMgmt(const QString& text);
    void clearScannedWlanList();
    void clearConfiguredWlanList();
    // The index of the first scanned entry with the SSID, or -1.
    int findScannedWlan(const QString& ssid);

    // Opens the control connection and rebuilds the configured list.
    bool setUpWpaInterface();
    // The address of the last "Lease of" line, or "noIp"; the flags tell
    // whether the daemon started and a lease was obtained.
    QString ifUpResponse(const QString& output, bool& wpaRunning, bool& ipLease);
    // Whether the wlan script's output reports the daemon down ("status")
    // or killed ("kill").
    void wpaControlScriptResponse(bool& wpaStopped, const QString& output, const QString& argument);
    // The pid of the running DHCP client of "wlan0", or -1: the pid file's
    // first line must be a positive decimal whose process is named
    // "udhcpc".
    int getPidOfDhcpClient();
    bool renewDhcp();
    bool releaseDhcp();

    void checkInitialForWlanStick();
    void checkInitialForWlanActivated();
    void setUpWlanInterface();

    // The control client, for diagnostics and tests.
    WpaInterface* wpaInterface() const { return m_wpaInterface; }

public slots:
    void createAvalaibleWlanList();
    void connectToWlanResult();
    void disconnectFromWlanResult();
    void updateWlanState();
    void handleWlanStickDetection();
    void handleWlanActivated(int exitCode, QProcess::ExitStatus exitStatus);
    void handleWlanDeactivated(int exitCode, QProcess::ExitStatus exitStatus);

signals:
    void scannedWlanListChanged();
    void configuredWlanListChanged();
    void wlanStateChanged();
    void currentNetworkIdChanged();
    void currentSignalLevelChanged();
    void lastWlanMessageChanged();
    void wlanStickAvailableChanged();
    void wlanActivatedChanged();

private:
    // A step of a switching sequence: the finished tool's file name contains
    // the program text and, when there is one, its only argument is the
    // argument text. A step returns true when it has started the next tool.
    struct SequenceStep
    {
        const char* program;
        const char* argument;
        bool (WLanInterface::*run)();
    };
    static const SequenceStep kActivationSteps[];
    static const SequenceStep kDeactivationSteps[];

    static void trace(const char* operation);
    bool matches(const SequenceStep& step) const;
    bool startTool(const char* program, const QStringList& arguments);
    QString toolCommand() const;
    QString toolOutput() const;

    bool afterIfUp();
    bool afterDhcpStart();
    bool afterIfDown();
    bool afterWlanStatus();
    bool afterWlanKill();
    bool afterDhcpStop();
    bool startDhcpStop(const char* logText);
    void finishActivation();
    void finishDeactivation();
    static bool signalDhcpClient(int pid, int signal);

    void setWlanState(const QString& wlanState);
    void setCurrentNetworkId(int networkId);
    void setCurrentSignalLevel(int signalLevel);
    void setLastWlanMessage(WlanMessage message);
    void setWlanStickAvailable(bool available);
    // The SSID's configured networks other than keptId.
    int findNetworkId(const QString& ssid, int keptId);
    bool removeOtherNetworks(const QString& ssid, int keptId);
    bool configureSteps(int networkId, const QString& ssid, const QString& password, WLanInfo::WlanKeys wlanKey);

    static void appendEntry(QQmlListProperty<WLanInfo>* property, WLanInfo* entry);
    static int entryCount(QQmlListProperty<WLanInfo>* property);
    static WLanInfo* entryAt(QQmlListProperty<WLanInfo>* property, int index);
    static void clearEntries(QQmlListProperty<WLanInfo>* property);

    QList<WLanInfo*> m_scannedWlanList;
    QList<WLanInfo*> m_configuredWlanList;
    QFileSystemWatcher* m_watcher;
    QQmlEngine* m_engine;
    WpaInterface* m_wpaInterface = nullptr;
    QString m_wlanState;
    int m_currentNetworkId = -1;
    int m_currentSignalLevel = -1;
    WlanMessage m_lastWlanMessage = WM_None;
    bool m_wlanStickAvailable = false;
    bool m_wlanActivated = false;
    platform::AsyncProcess* m_process;
    // The finished() connection of the running switching sequence.
    QMetaObject::Connection m_sequence;
};
