#pragma once

#include "panel/devices/FileCluster.h"
#include "panel/devices/ImageTransferLimits.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QQmlListProperty>
#include <QSize>
#include <QString>
#include <QStringList>

class IOvenClock;
namespace platform {
class AsyncProcess;
}
class QQmlEngine;

// The panel's QML service for files on its storage and on removable media,
// the context property "imageInterface": folder listings, copies of
// pictures into the screensaver, background and photo folders, copies and
// removals, free space, picture sizes and the storage folders. It also
// creates the PDF pages service and registers it as "pdfReader". Every
// operation runs on the GUI thread when QML calls it. The fixed folders are
// system paths; the texts QML gets back carry the SystemPaths mapping, the
// paths QML passes in are used as given (the picture checks and copies also
// take a file as its "file:" URL). The picture readers open only regular
// files, without blocking, and read a picture's size from its header before
// they decode it.
class ImageTransfer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<FileCluster> possibleFilePaths READ possibleFilePaths NOTIFY possiblePathsChanged)

public:
    enum PathToStorageArea
    {
        USB = 0,
        SDCard = 1,
        Screensaver = 2,
        Background = 3,
        Fotos = 4,
        PDFUser = 5,
        PDFProcess = 6,
        OzriApp = 7,
        Desktop = 8,
        USB_2 = 9,
        WIFI = 10
    };
    Q_ENUM(PathToStorageArea)

    static const QString USB_PATH;
    static const QString USB_PATH_2;
    static const QString USB_PATH_SYSTEM;
    static const QString USB_PATH_2_SYSTEM;
    static const QString SDCARD_PATH;
    static const QString SCREENSAVER_PATH;
    static const QString BACKGROUND_PATH;
    static const QString FOTO_PATH;
    static const QString PDFUSER_PATH;
    static const QString PDFPROCESS_PATH;

    static const int PathToStorageArea_QTypeId;
    static const int QmlImageTransferEnumId;
    static const int FileCluster_TypeId;

    // A picture of this many pixels or more is refused.
    static constexpr qint64 mciPixelLimit = 36152321;

    ImageTransfer(QQmlEngine* engine, const QString& mainViewPath, const QString& desktopFolder,
                  QObject* parent = nullptr);
    ~ImageTransfer() override;

    QQmlListProperty<FileCluster> possibleFilePaths();

    // Where a successful network time set sends the new time; not owned.
    void setOvenClock(IOvenClock* ovenClock);
    void setLimits(const ImageTransferLimits& limits) { m_limits = limits; }

    Q_INVOKABLE QString getPathToStorageArea(ImageTransfer::PathToStorageArea pathToStorageArea);
    Q_INVOKABLE void collectAllFilesAndDir(QString path, QStringList filters, bool dotDotDirectoriesAllowed);
    Q_INVOKABLE bool copyFile(QString sourceFile, QString destinationPath, QString newFileName = QString());
    Q_INVOKABLE bool copyAllFiles(QString sourcePath, QString destinationPath);
    Q_INVOKABLE bool deleteFile(QString pathToFile);
    Q_INVOKABLE bool deleteFolder(QString pathToFile);
    Q_INVOKABLE bool createFolder(QString pathToFile);
    Q_INVOKABLE bool changeFilePermissions(QString pathToFile);
    Q_INVOKABLE bool checkMountedUSB();
    Q_INVOKABLE bool checkMountedUSB_2();
    Q_INVOKABLE QString checkSizeOfData();
    Q_INVOKABLE QString checkSizeOfDataBytes(QString path);
    Q_INVOKABLE QString checkSizeOfOvendata();
    Q_INVOKABLE void ejectUSBStick();
    Q_INVOKABLE void ejectUSB_2_Stick();
    Q_INVOKABLE bool checkMountedSDCard();
    Q_INVOKABLE bool checkFileMpxSize(QString pathToFile);
    Q_INVOKABLE QSize getFileMpxSize(QString pathToFile);
    Q_INVOKABLE bool saveScanModuls(QString scanedModuls, QString pathName, QString header);
    Q_INVOKABLE bool writeLog(QString text);
    Q_INVOKABLE bool downloadFile(QString sourceUrl, QString destinationFile);
    Q_INVOKABLE bool unzipFile(QString file);
    Q_INVOKABLE QString getHostAddress();
    Q_INVOKABLE QStringList listAvailableTimeZones();
    Q_INVOKABLE QString getTime(int index, QString format);
    Q_INVOKABLE void setRemoteTime();
    Q_INVOKABLE bool checkForJffs2Errors();
    Q_INVOKABLE void checkForOldJffs2FixBackup();
    Q_INVOKABLE bool fixJffs2();
    Q_INVOKABLE QList<FileCluster*> getPossiblePaths();

    static const char* const mcszNtpHost;

signals:
    void possiblePathsChanged();
    void clockSetResultChanged(bool result);
    void jffsFixDone(bool result);
    void startJffs2Fix();

public slots:
    void setRemoteTimeFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void setJffs2FixFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void setJffs2FixErrorOccured(QProcess::ProcessError error);
    void setJffs2FixCopyBackupFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void replaceItems(const QList<FileCluster*>& items);
    bool convertToScreensaver(const QString& sourceFile, const QString& destinationPath, const QString& newFileName);
    static bool copyPlain(const QString& sourceFile, const QString& destinationPath, const QString& newFileName,
                          qint64 sizeLimit);
    // A picture size read from a header, below the pixel limit.
    static bool isWithinPixelLimit(const QSize& size);
    static QString freeSpaceText(const char* systemFolder);
    static bool isMounted(const QString& systemRootPath);
    static void eject(const QString& systemRootPath);
    platform::AsyncProcess* startTool(const char* systemPath, const QStringList& arguments, int timeoutMs);

    QQmlEngine* m_engine;
    QString m_mainViewPath;
    QString m_desktopFolder;
    QList<FileCluster*> m_items;
    IOvenClock* m_ovenClock = nullptr;
    ImageTransferLimits m_limits;
};
