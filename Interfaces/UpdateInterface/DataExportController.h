#pragma once

#include "Interfaces/UpdateInterface/KxFileArchiveThread.h"

#include <QObject>
#include <QString>
#include <QStringList>

class DataStoreParser;
class KxFileCopyThread;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QQmlEngine;
class QTextStream;
class QTimer;

// The panel's service export, the QML context object "exportDataInterface":
// service-data texts for the USB stick, the process-data copy and the
// all-data archives on the stick or on the panel, the upload of the local
// archive, the settings backup and the stick's mode markers. It owns a copy
// thread and an archive thread and relays their progress to QML as
// processProgressChanged. Every fixed path goes through
// platform::SystemPaths when it is used; everything runs on the GUI thread
// but the two jobs.
class DataExportController : public QObject
{
    Q_OBJECT

public:
    enum ExportDataResult
    {
        EDR_NoStick = 0,
        EDR_NoOven = 1,
        EDR_FileError = 2,
        EDR_NoActData = 3,
        EDR_MinOneFailed = 4,
        EDR_Success = 5,
    };
    Q_ENUM(ExportDataResult)

    static const QString USB_PATH;
    static const QString PROCESS_OVEN_DIRECTORY;
    static const QString PROCESS_DATA_DIRECTORY;
    static const QString DEVICE_DATA_FILE;
    static const QString DEVICE_DATA_TMP_FILE;
    static const QString DEVICE_DATA_FILENAME;
    static const QString WORK_DATA_FILE;
    static const QString ALL_DATA_FILE;
    static const int ExportDataResult_QTypeId;
    static const int DataExportControllerEnumId;

    // How long an upload may go without progress before it is aborted.
    static const int mciUploadStallMs;

    // Sets the context property "exportDataInterface" of the engine's root
    // context; the parser gives the panel's settings (none: all settings
    // read as missing).
    DataExportController(QQmlEngine* engine, DataStoreParser* parser, QObject* parent = nullptr);
    // Completes a running job of either thread before it returns.
    ~DataExportController() override;

    // The stall time of uploads started from now on; the named default
    // otherwise.
    void setUploadStallMs(int stallMs) { m_uploadStallMs = stallMs; }

    // DeviceData.txt and WorkData.txt at the path; EDR_FileError when the
    // file cannot be opened.
    ExportDataResult writeDeviceData(QString path);
    ExportDataResult writeWorkData(QString path);

signals:
    void processProgressChanged(int progress);
    void exportUploadFileFinished(bool result);
    void exportUploadProgressChanged(qlonglong actualUpload, qlonglong totalUpload);

private slots:
    void informQMLAboutProgress(int progress);
    void informQMLAboutUploadProgress(qlonglong actualUpload, qlonglong totalUpload);

public slots:
    void exportUploadFinished(QNetworkReply* reply);
    void exportUploadCanceled();

public:
    Q_INVOKABLE ExportDataResult exportProcessingData();
    Q_INVOKABLE ExportDataResult exportWorkingData(int oven);
    Q_INVOKABLE bool exportUserInfo(QString company, QString street, QString houseNumber, QString postalCode,
                                    QString city, QString country, QString contactPerson, QString phone, QString email,
                                    QString fax, bool receiveOffers, QString additionalInfo);
    Q_INVOKABLE ExportDataResult exportDeviceData(int oven);
    Q_INVOKABLE ExportDataResult exportAllData(int oven);
    Q_INVOKABLE ExportDataResult exportAllDataLocal(int oven);
    Q_INVOKABLE bool exportDataFtpUpload(QString url);
    Q_INVOKABLE bool exportQlumSettings(QStringList settings);
    Q_INVOKABLE QStringList importQlumSettings();
    Q_INVOKABLE bool systemBackupTar(QString name);
    Q_INVOKABLE bool isInServiceMode();
    Q_INVOKABLE bool isInAssemblyMode();
    Q_INVOKABLE QStringList isInDemoMode();
    Q_INVOKABLE void syncScreenshot();
    Q_INVOKABLE void calibrateQLumTouch();

private:
    void registerContextProperty();
    QVariant setting(const QStringList& keys) const;
    static bool hasStick();

    void writeOvenBlock(QTextStream& out, int oven);
    void writePanelBlock(QTextStream& out, const QString& revision);
    void writeEditionLines(QTextStream& out);
    void writeWorkBlock(QTextStream& out, int oven);

    QString uniqueAllDataFileName();
    void addProcessDataFiles(T_TAR_LIST& list);
    ExportDataResult startAllDataArchive(const QString& archivePath, bool withUserInfo);
    void releaseUpload();
    void abortStalledUpload();

    bool prepareBackupTree(const QString& tree);
    T_TAR_LIST backupList(const QString& tree);
    int runBackupArchive(const QString& archivePath, const T_TAR_LIST& list);

    QFile* m_uploadFile;
    QQmlEngine* m_engine;
    DataStoreParser* m_parser;
    KxFileCopyThread* m_copyThread;
    KxFileArchiveThread* m_archiveThread;
    QNetworkAccessManager* m_uploadManager;
    QNetworkReply* m_uploadReply;
    QTimer* m_uploadStall;
    int m_uploadStallMs;
};
