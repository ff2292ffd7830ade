// The settings backup on the stick, the stick's mode markers, and the
// platform's sync and touch calibration.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "Interfaces/UpdateInterface/PlatformTools.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PlainName.h"
#include "SystemAccess/FSLib/RegularFileRead.h"
#include "SystemAccess/FSLib/TreeRemoval.h"
#include "platform/FileSystemSync.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char* const mcszBackupTree = "qLumSystemBackup/";
const char* const mcszSettingsList = "qLumSystemBackup/qLumSystemSettings.dat";
// The media folders in the order they are made, and in the order their
// files enter the backup tar.
const char* const mcszMediaFolders[] = {"screensaver", "profiles", "photos", "background", "desktops", "processdata"};
const char* const mcszArchivedMediaFolders[] = {"profiles",   "screensaver", "photos",
                                                "background", "desktops",    "processdata"};
// The settings list and the mode markers are a few lines each.
const qint64 mciMaxStickListBytes = 1024 * 1024;

QString onStick(const QString& relative)
{
    return platform::SystemPaths::map(DataExportController::USB_PATH) + relative;
}

// The lines of a text file without their line ends; none when it cannot be
// read. The files come from the stick: only a regular file within the
// bound is read, as a pipe or device in its place would hold the caller.
QStringList readLines(const QString& path, const char* codec)
{
    QStringList lines;
    QByteArray content;
    if (RegularFileRead::read(path, mciMaxStickListBytes, content) != RegularFileRead::Read)
        return lines;
    QTextStream in(&content, QIODevice::ReadOnly | QIODevice::Text);
    in.setCodec(codec);
    while (!in.atEnd())
        lines.append(in.readLine());
    return lines;
}

// A new file, whatever stood at the name; false, with no file left, when
// it could not be written whole.
bool writeSettingsList(const QString& path, const QStringList& settings)
{
    QFile file(path);
    if (!OpenFreshFile(file))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    for (const QString& item : settings)
        out << item << "\r\n";
    out.flush();
    return CloseFreshFile(file, out.status() == QTextStream::Ok);
}

// The stick may hold a link in the tree's place: the link goes, never
// what it points to.
bool removeTree(const QString& tree)
{
    return RemoveTree(tree);
}

} // namespace

bool DataExportController::exportQlumSettings(QStringList settings)
{
    qDebug() << "export qLum settings " << settings;
    if (!hasStick()) {
        qDebug() << "folder for system Backup was NOT created";
        return false;
    }
    const QString tree = onStick(QLatin1String(mcszBackupTree));
    qDebug() << tree;
    bool result = prepareBackupTree(tree);
    PlatformTools::runSync();
    if (result) {
        result = writeSettingsList(onStick(QLatin1String(mcszSettingsList)), settings);
        PlatformTools::runSync();
    }
    return result;
}

// An empty tree with its media folders in place of an earlier one.
bool DataExportController::prepareBackupTree(const QString& tree)
{
    const QFileInfo entry(QDir::cleanPath(tree));
    if (entry.exists() || entry.isSymLink()) {
        qDebug() << "folder for system Backup does exist";
        if (!removeTree(tree)) {
            qDebug() << "folder for system Backup could NOT be deleted";
            return false;
        }
        qDebug() << "folder for system Backup was deleted";
    } else {
        qDebug() << "folder for system Backup does NOT exist";
    }
    if (!QDir().mkpath(tree)) {
        qDebug() << "folder for system Backup was NOT created";
        return false;
    }
    qDebug() << "folder for system Backup was created";
    QDir folder(tree);
    for (const char* media : mcszMediaFolders) {
        if (!folder.mkdir(QLatin1String(media)))
            return false;
    }
    return true;
}

QStringList DataExportController::importQlumSettings()
{
    qDebug() << "import qLum settings ";
    const QString path = onStick(QLatin1String(mcszSettingsList));
    if (!QFileInfo::exists(path))
        return QStringList();
    return readLines(path, "UTF-8");
}

// Waits for the archive job. True only when the tar was written and the
// tree removed; a name that is not one plain file name, or an archive
// thread busy with another job, changes nothing.
bool DataExportController::systemBackupTar(QString name)
{
    if (!isPlainName(name) || m_archiveThread->isRunning())
        return false;
    PlatformTools::runSync();
    qDebug().noquote() << "tat system backup in file: " << name;
    const QString archivePath = onStick(name);
    if (QFileInfo::exists(archivePath) && !QFile::remove(archivePath))
        qDebug() << "deleting tar file failed";
    const QString tree = onStick(QLatin1String(mcszBackupTree));
    const int progress = runBackupArchive(archivePath, backupList(tree));
    PlatformTools::runSync();
    const bool removed = removeTree(tree);
    PlatformTools::runSync();
    return progress == 100 && removed;
}

// The settings list, then the files directly in each media folder.
T_TAR_LIST DataExportController::backupList(const QString& tree)
{
    T_TAR_LIST list;
    list.append(qMakePair(onStick(QLatin1String(mcszSettingsList)), QLatin1String(mcszSettingsList)));
    for (const char* media : mcszArchivedMediaFolders) {
        const QString folder = tree + QLatin1String(media);
        const QString archived = QLatin1String(mcszBackupTree) + QLatin1String(media) + QLatin1Char('/');
        for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Unsorted))
            list.append(qMakePair(QDir(folder).absoluteFilePath(file), archived + file));
    }
    return list;
}

// Runs the archive job to its end and gives its last progress value.
int DataExportController::runBackupArchive(const QString& archivePath, const T_TAR_LIST& list)
{
    int progress = -1;
    const QMetaObject::Connection watch = connect(
        m_archiveThread, &KxFileArchiveThread::updateProgress, m_archiveThread,
        [&progress](int value) { progress = value; }, Qt::DirectConnection);
    PlatformTools::runSync();
    m_archiveThread->start(archivePath, list);
    PlatformTools::runSync();
    m_archiveThread->wait();
    disconnect(watch);
    return progress;
}

bool DataExportController::isInServiceMode()
{
    return QFileInfo::exists(onStick(QStringLiteral(".service")));
}

bool DataExportController::isInAssemblyMode()
{
    return QFileInfo::exists(onStick(QStringLiteral(".assembly")));
}

// The demonstration file's lines, when its first line names a file on the
// stick.
QStringList DataExportController::isInDemoMode()
{
    const QString path = onStick(QStringLiteral(".demomode.dat"));
    if (!QFileInfo::exists(path))
        return QStringList();
    const QStringList lines = readLines(path, "UTF-8");
    if (!lines.isEmpty() && !QFileInfo::exists(onStick(lines.first())))
        return QStringList();
    return lines;
}

void DataExportController::syncScreenshot()
{
    PlatformTools::runSync();
    platform::FileSystemSync::sync();
}

void DataExportController::calibrateQLumTouch()
{
    PlatformTools::runTouchCalibration();
}
