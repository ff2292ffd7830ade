// The process-data copy to the stick, the all-data archives on the stick
// and on the panel, and the upload of the local archive.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "Interfaces/UpdateInterface/KxFileCopyThread.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const mcszLocalAllDataFile = "/data/downloads/qLumAllDataLocal.tar";
const char* const mcszDeviceLog = "/ovendata/deviceLog.txt";
const char* const mcszUserInfoFile = "/tmp/UserInfo.txt";
const int mciMaxArchiveVariant = 99;

const QStringList mcqslGuiTypeKeys{"Settings", "Current", "GuiType", "@"};

QString mapped(const char* systemPath)
{
    return platform::SystemPaths::map(QLatin1String(systemPath));
}

// The stick's process-data folder as a folder of its own. A link in its
// place goes, never what it names, and a folder is made; anything else of
// that name fails.
bool makeProcessDataFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    struct stat status;
    if (::lstat(path.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return true;
        if (!S_ISLNK(status.st_mode) || ::unlink(path.constData()) != 0)
            return false;
    }
    return ::mkdir(path.constData(), 0755) == 0;
}

} // namespace

DataExportController::ExportDataResult DataExportController::exportProcessingData()
{
    if (m_copyThread->isRunning())
        return EDR_FileError;
    if (!hasStick())
        return EDR_NoStick;
    const QString target = platform::SystemPaths::map(PROCESS_DATA_DIRECTORY);
    if (!makeProcessDataFolder(target))
        return EDR_FileError;
    m_copyThread->start(platform::SystemPaths::map(PROCESS_OVEN_DIRECTORY), target, QStringList());
    return EDR_Success;
}

// The first archive name on the stick that no file has: qLumAllData.tar,
// then "qLumAllData (n).tar" for n = 1 to 99; empty when all are taken.
QString DataExportController::uniqueAllDataFileName()
{
    const QString pattern = platform::SystemPaths::map(ALL_DATA_FILE);
    for (int n = 0; n <= mciMaxArchiveVariant; ++n) {
        const QString name = pattern.arg(n == 0 ? QString() : QStringLiteral(" (%1)").arg(n));
        if (!QFileInfo::exists(name))
            return name;
    }
    return QString();
}

DataExportController::ExportDataResult DataExportController::exportAllData(int /*oven*/)
{
    if (!hasStick())
        return EDR_NoStick;
    if (m_archiveThread->isRunning())
        return EDR_FileError;
    const QString name = uniqueAllDataFileName();
    if (name.isEmpty())
        return EDR_FileError;
    const int guiType = setting(mcqslGuiTypeKeys).toInt();
    return startAllDataArchive(name, guiType == 1 || guiType == 2);
}

// Without the stick it answers EDR_NoStick, although the archive stays on
// the panel. An earlier local archive goes first: the finished archive
// replaces nothing.
DataExportController::ExportDataResult DataExportController::exportAllDataLocal(int /*oven*/)
{
    if (!hasStick())
        return EDR_NoStick;
    if (m_archiveThread->isRunning())
        return EDR_FileError;
    const QString name = mapped(mcszLocalAllDataFile);
    if (QFileInfo(name).isFile() && !QFile::remove(name))
        return EDR_FileError;
    return startAllDataArchive(name, true);
}

// Writes DeviceData.txt for the archive, lists the entries and starts the
// archive job.
DataExportController::ExportDataResult DataExportController::startAllDataArchive(const QString& archivePath,
                                                                                 bool withUserInfo)
{
    const QString deviceData = platform::SystemPaths::map(DEVICE_DATA_TMP_FILE);
    const bool deviceDataWritten = writeDeviceData(deviceData) == EDR_Success;
    T_TAR_LIST list;
    if (deviceDataWritten)
        list.append(qMakePair(deviceData, DEVICE_DATA_FILENAME));
    if (withUserInfo && QFileInfo::exists(mapped(mcszUserInfoFile)))
        list.append(qMakePair(mapped(mcszUserInfoFile), QStringLiteral("UserInfo.txt")));
    if (QFileInfo::exists(mapped(mcszDeviceLog)))
        list.append(qMakePair(mapped(mcszDeviceLog), QStringLiteral("DeviceLog.txt")));
    addProcessDataFiles(list);
    m_archiveThread->start(archivePath, list);
    return deviceDataWritten ? EDR_Success : EDR_MinOneFailed;
}

// One entry per file of the boards' process-data folder, in the order the
// file system lists them.
void DataExportController::addProcessDataFiles(T_TAR_LIST& list)
{
    const QString folder = platform::SystemPaths::map(PROCESS_OVEN_DIRECTORY);
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Unsorted))
        list.append(qMakePair(folder + name, QStringLiteral("processdata/") + name));
}

// Puts the local archive to the URL. The URL is never logged: it can carry
// a password. One upload at a time.
bool DataExportController::exportDataFtpUpload(QString url)
{
    qDebug() << "doing FTP upload";
    if (m_uploadReply) {
        qDebug() << "FTP upload still running";
        return false;
    }
    m_uploadFile = new QFile(mapped(mcszLocalAllDataFile), this);
    if (!m_uploadFile->open(QIODevice::ReadOnly)) {
        qDebug() << "FTP upload: no local archive";
        delete m_uploadFile;
        m_uploadFile = nullptr;
        emit exportUploadFileFinished(false);
        return false;
    }
    m_uploadManager = new QNetworkAccessManager();
    connect(m_uploadManager, &QNetworkAccessManager::finished, this, &DataExportController::exportUploadFinished);
    m_uploadReply = m_uploadManager->put(QNetworkRequest(QUrl(url, QUrl::TolerantMode)), m_uploadFile);
    connect(m_uploadReply, &QNetworkReply::uploadProgress, this, &DataExportController::informQMLAboutUploadProgress);
    m_uploadStall->start(m_uploadStallMs);
    return true;
}

void DataExportController::informQMLAboutUploadProgress(qlonglong actualUpload, qlonglong totalUpload)
{
    qDebug() << "progress...";
    m_uploadStall->start(m_uploadStallMs);
    emit exportUploadProgressChanged(actualUpload, totalUpload);
}

void DataExportController::exportUploadFinished(QNetworkReply* reply)
{
    if (!reply || reply != m_uploadReply)
        return;
    qDebug() << "FTP upload finished";
    const QNetworkReply::NetworkError error = reply->error();
    qDebug() << "FTP upload error code:" << error;
    m_uploadFile->close();
    releaseUpload();
    emit exportUploadFileFinished(error == QNetworkReply::NoError);
}

// Closes the file and aborts the transfer; its end arrives through
// exportUploadFinished, with an error.
void DataExportController::exportUploadCanceled()
{
    qDebug() << "FTP upload canceled";
    if (m_uploadFile)
        m_uploadFile->close();
    if (m_uploadReply)
        m_uploadReply->abort();
}

void DataExportController::abortStalledUpload()
{
    qDebug() << "FTP upload stalled";
    if (m_uploadReply)
        m_uploadReply->abort();
}

// The manager goes once the event loop returns, with its reply and then
// the file that the reply read, which it takes over; a handler of the end
// may start the next upload meanwhile.
void DataExportController::releaseUpload()
{
    m_uploadStall->stop();
    m_uploadFile->setParent(m_uploadManager);
    m_uploadManager->deleteLater();
    m_uploadFile = nullptr;
    m_uploadReply = nullptr;
    m_uploadManager = nullptr;
}
