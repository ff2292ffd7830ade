/*
 * Builds the controller, publishes it to the QML engine and merges the progress of the copy thread
 * and the archive thread into one slot. It also arms a single-shot stall timer that the upload
 * code restarts on every progress report. The destructor frees the upload manager first, then
 * stops and deletes both threads. The path constants below are raw system paths, and every use
 * passes them through platform::SystemPaths::map.
 */
#include "Interfaces/UpdateInterface/DataExportController.h"

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/UpdateInterface/KxFileCopyThread.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>
#include <QtQml>

const QString DataExportController::USB_PATH = QStringLiteral("/media/sda1/");
const QString DataExportController::PROCESS_OVEN_DIRECTORY = QStringLiteral("/ovendata/processdata/");
const QString DataExportController::PROCESS_DATA_DIRECTORY = QStringLiteral("/media/sda1/processdata/");
const QString DataExportController::DEVICE_DATA_FILE = QStringLiteral("/media/sda1/DeviceData.txt");
const QString DataExportController::DEVICE_DATA_TMP_FILE = QStringLiteral("/tmp/DeviceData.txt");
const QString DataExportController::DEVICE_DATA_FILENAME = QStringLiteral("DeviceData.txt");
const QString DataExportController::WORK_DATA_FILE = QStringLiteral("/media/sda1/WorkData.txt");
// The %1 is filled by uniqueAllDataFileName with nothing or with " (n)", giving names such as
// qLumAllData.tar and qLumAllData (3).tar.
const QString DataExportController::ALL_DATA_FILE = QStringLiteral("/media/sda1/qLumAllData%1.tar");
const int DataExportController::ExportDataResult_QTypeId =
    qRegisterMetaType<DataExportController::ExportDataResult>("DataExportController::ExportDataResult");
const int DataExportController::DataExportControllerEnumId = qmlRegisterUncreatableType<DataExportController>(
    "DataExportControllerEnums", 1, 0, "ExportDataResult", QStringLiteral("something went wrong"));
// 60000 ms is one minute; each upload progress report restarts the count.
const int DataExportController::mciUploadStallMs = 60000;

DataExportController::DataExportController(QQmlEngine* engine, DataStoreParser* parser, QObject* parent)
    : QObject(parent)
    , m_uploadFile(nullptr)
    , m_engine(engine)
    , m_parser(parser)
    , m_copyThread(new KxFileCopyThread())
    , m_archiveThread(new KxFileArchiveThread())
    , m_uploadManager(nullptr)
    , m_uploadReply(nullptr)
    , m_uploadStall(new QTimer(this))
    , m_uploadStallMs(mciUploadStallMs)
{
    // The object becomes visible to QML as soon as it is constructed, before any slot connection
    // exists.
    registerContextProperty();
    // These string-based connections are checked only at run time. Both threads feed the same
    // slot, so QML sees a single progress stream for whichever job runs.
    connect(m_copyThread, SIGNAL(updateProgress(int)), this, SLOT(informQMLAboutProgress(int)));
    connect(m_archiveThread, SIGNAL(updateProgress(int)), this, SLOT(informQMLAboutProgress(int)));
    // Single-shot: the timer fires once unless progress restarts it, and fires at most once per
    // start.
    m_uploadStall->setSingleShot(true);
    connect(m_uploadStall, &QTimer::timeout, this, &DataExportController::abortStalledUpload);
}

DataExportController::~DataExportController()
{
    // The manager exists only while an upload is running, because releaseUpload nulls it.
    // Disconnecting first keeps its signals from reaching this half-destroyed object during the
    // delete.
    if (m_uploadManager) {
        m_uploadManager->disconnect(this);
        delete m_uploadManager;
    }
    // Both threads are asked to quit before either is waited on, so the deletes follow only after
    // both have returned.
    m_archiveThread->quit();
    m_copyThread->quit();
    m_archiveThread->wait();
    m_copyThread->wait();
    delete m_archiveThread;
    delete m_copyThread;
}

void DataExportController::registerContextProperty()
{
    m_engine->rootContext()->setContextProperty(QStringLiteral("exportDataInterface"), this);
}

void DataExportController::informQMLAboutProgress(int progress)
{
    emit processProgressChanged(progress);
}

// A setting of the panel; null when there is none.
QVariant DataExportController::setting(const QStringList& keys) const
{
    // With no parser the QVariant is invalid; toInt() then gives 0 and toString() an empty string.
    return m_parser ? m_parser->retrieveKeyFromSettingsByList(keys) : QVariant();
}

// The stick counts as present exactly when its folder exists.
bool DataExportController::hasStick()
{
    // A plain file standing at the mapped path counts as no stick.
    return QFileInfo(platform::SystemPaths::map(USB_PATH)).isDir();
}
