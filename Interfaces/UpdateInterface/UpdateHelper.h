#pragma once

#include "Interfaces/UpdateInterface/CustomerUpdateInfo.h"
#include "Interfaces/UpdateInterface/UpdateTiming.h"

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QString>
#include <QStringList>

#include <memory>

class AutoGenIf_Double;
class AutoGenIf_Dry;
class AutoGenIf_Press;
class AutoGenIf_Program;
class AutoGenIf_Single;
class AutoGenIf_Sinter;
class CustomerDesktopUpdateInfo;
class DataStoreParser;
class DesktopAdmin;
class QFile;
class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QQmlEngine;
class QTimer;

// The panel's update service, the QML context object "updateInterface": it
// downloads the update list and update files into the download folder (with a
// watchdog, resumption and a free-space check), runs the panel's update
// scripts and switches the panel off, replaces the factory user from a
// delivered package at start-up, and offers the desktop packages that wait in
// the desktop update folder. Every fixed path goes through
// platform::SystemPaths when it is used; everything runs on the GUI thread.
class UpdateHelper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<CustomerUpdateInfo> customUpdateChanges READ customUpdateChanges NOTIFY
                   customUpdateChangesChanged)
    Q_PROPERTY(QQmlListProperty<CustomerDesktopUpdateInfo> customDesktopUpdateChanges READ customDesktopUpdateChanges
                   NOTIFY customDesktopUpdateChangesChanged)

public:
    enum UpdateMessages
    {
        Success = 0,
        Update_Failed = 1,
        Failed_NoFile = 2,
    };
    Q_ENUM(UpdateMessages)

    static const QString ONLINE_UPDATE_FOLDER;
    static const QString ONLINE_UPDATE_LIST;
    static const QString OZRI_UPDATE_SCRIPT;
    static const QString OZRI_UPDATE_SCRIPT2;
    static const QString SUCCESSFULL_UPDATE_FILE;
    static const QString USER_UPDATE_FILE;
    static const QString DESKTOP_UPDATE_DIRECTORY;
    // The most the update list may hold, on disk and in memory. Its entries
    // are plain file names of at most 255 bytes, of the few update packages
    // on the server: the bound holds 256 names of the longest length.
    static constexpr qint64 MAX_UPDATE_LIST_SIZE = 64 * 1024;
    static const int UpdateMessages_QTypeId;
    static const int UpdateResult_QmlTypeId;

    // Sets the context property "updateInterface" of the engine's root
    // context, repairs an interrupted factory-user update and runs the
    // factory-user update of a delivered package before it returns.
    UpdateHelper(QQmlEngine* engine, DataStoreParser* dataStore, DesktopAdmin* desktopAdmin, QObject* parent = nullptr);
    ~UpdateHelper() override;

    // The times of downloads and scripts started from now on.
    void setTiming(const UpdateTiming& timing) { m_timing = timing; }
    const UpdateTiming& timing() const { return m_timing; }

    QQmlListProperty<CustomerUpdateInfo> customUpdateChanges();
    QQmlListProperty<CustomerDesktopUpdateInfo> customDesktopUpdateChanges();

signals:
    void customUpdateChangesChanged();
    void customDesktopUpdateChangesChanged();
    void processProgressChanged(int progress);
    void updateListDownloaded(QStringList updateList);
    void downloadFinished(QString downloadFileName);
    void downloadFailed();
    void downloadCanceled();
    void notEnoughSpace();

    // The service connects all but cancelDownload to its reply and watchdog
    // itself; each does nothing while no download runs.
public slots:
    void updateDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void httpReadyRead();
    void httpDownloadFinished();
    void cancelDownload();
    void resumeDownload();
    void downloadTimerTimeout();

public:
    Q_INVOKABLE UpdateMessages startQLumUpdate(const QString& argument);
    Q_INVOKABLE UpdateMessages startQLumUpdateLocal(const QString& argument);
    Q_INVOKABLE void checkForOnlineUpdate(const QString& url);
    Q_INVOKABLE void startUpdateDownload(const QString& baseUrl, const QString& fileName);
    Q_INVOKABLE void startDownload(const QString& url, const QString& targetFile);
    Q_INVOKABLE QString downloadUpdateFile(const QString& file);
    Q_INVOKABLE void shutdownQLum();
    Q_INVOKABLE void rebootQLum();
    Q_INVOKABLE bool checkForDesktopUpdates();
    Q_INVOKABLE bool removeDesktopUpdates();
    Q_INVOKABLE bool applyNewMaterial(const QString& materialCode,
                                      const QString& choosenUser = QStringLiteral("Labor"));
    Q_INVOKABLE bool applyNewProgram(const QString& materialCode, const QString& programCode,
                                     const QString& choosenUser = QStringLiteral("Labor"));
    Q_INVOKABLE bool replaceNewProgram(const QString& materialCode, const QString& programCode,
                                       const QString& choosenUser = QStringLiteral("Labor"));
    Q_INVOKABLE bool checkForSuccessfullUpdate();

private:
    // The two item lists as QML list properties.
    static void appendCustomerUpdate(QQmlListProperty<CustomerUpdateInfo>* property, CustomerUpdateInfo* item);
    static int customerUpdateCount(QQmlListProperty<CustomerUpdateInfo>* property);
    static CustomerUpdateInfo* customerUpdateAt(QQmlListProperty<CustomerUpdateInfo>* property, int index);
    static void clearCustomerUpdates(QQmlListProperty<CustomerUpdateInfo>* property);
    static void appendDesktopUpdate(QQmlListProperty<CustomerDesktopUpdateInfo>* property,
                                    CustomerDesktopUpdateInfo* item);
    static int desktopUpdateCount(QQmlListProperty<CustomerDesktopUpdateInfo>* property);
    static CustomerDesktopUpdateInfo* desktopUpdateAt(QQmlListProperty<CustomerDesktopUpdateInfo>* property, int index);
    static void clearDesktopUpdates(QQmlListProperty<CustomerDesktopUpdateInfo>* property);

    // Download: the transfer, its watchdog, resumption and end.
    bool isRunning() const;
    bool isCurrentReply() const;
    bool deliversContent() const;
    bool endedEarly() const;
    qint64 sizeLimit() const;
    bool writeReceivedData();
    void connectReply();
    void detachReply();
    void resetTransferCounts();
    void discardTarget();
    void finishAborted();
    void finishFailedTransfer();
    void finishListDownload();
    void finishFileDownload();
    void readUpdateList();

    // Scripts and power.
    UpdateMessages runUpdateScript(const QString& script, const QString& argument);

    // Factory-user update.
    void recoverCustomerUpdate();
    void checkCustomerUpdate();
    bool identifyCustomerUpdate(const QString& packagePath);
    bool compareDoublePrograms(AutoGenIf_Double* newProgram, AutoGenIf_Double* installedProgram);
    bool compareDryPrograms(AutoGenIf_Dry* newProgram, AutoGenIf_Dry* installedProgram);
    bool comparePressPrograms(AutoGenIf_Press* newProgram, AutoGenIf_Press* installedProgram);
    bool compareSinglePrograms(AutoGenIf_Single* newProgram, AutoGenIf_Single* installedProgram);
    bool compareSinterPrograms(AutoGenIf_Sinter* newProgram, AutoGenIf_Sinter* installedProgram);
    void replaceFactoryUser(const QString& packagePath);
    void importSavedFactoryUser(const QString& savedCopy);
    QString savedFactoryUserPath() const;
    void clearCustomerUpdateItems();
    void addCustomerUpdateItem(CustomerUpdateInfo::CustomerUpdateType type, const QString& materialCode,
                               const QString& programCode, bool modified);
    void identifyMaterial(QJsonObject& packageUser, const QString& node, int index);
    void identifyProgram(QJsonObject& packageUser, const QString& node, int materialIndex, int programIndex,
                         const QString& materialCode);
    bool programsDiffer(AutoGenIf_Program& newProgram, AutoGenIf_Program& installed);

    // Desktop updates.
    bool checkDesktopUpdateFile(const QString& packagePath);
    void clearDesktopUpdateItems();

    QNetworkAccessManager* m_networkManager;
    QNetworkReply* m_reply;
    std::unique_ptr<QNetworkRequest> m_request;
    QTimer* m_watchdog;
    qint64 m_resumeOffset;
    qint64 m_totalSize;
    int m_retryCounter;
    int m_watchdogInterval;
    std::unique_ptr<QFile> m_targetFile;
    bool m_listMode;
    bool m_aborted;
    bool m_noSpace;
    bool m_fileNotFound;
    bool m_timedOut;
    // The abort was for more data than the download may hold.
    bool m_tooLarge;
    QQmlEngine* m_engine;
    DataStoreParser* m_dataStore;
    DesktopAdmin* m_desktopAdmin;
    QList<CustomerUpdateInfo*> m_customerUpdateItems;
    QList<CustomerDesktopUpdateInfo*> m_desktopUpdateItems;
    UpdateTiming m_timing;
    // The pause before a resume; stopped when its download ends.
    QTimer* m_resumeTimer;
    // The body bytes of the current reply.
    qint64 m_replyBytes;
};
