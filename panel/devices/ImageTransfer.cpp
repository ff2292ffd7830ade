/*
 * Sets up the QML files service and its folder listings. The constructor exposes this object and a
 * PDFLoader to the engine. getPathToStorageArea turns a storage choice into a folder text.
 * collectAllFilesAndDir fills the FileCluster list that QML reads through possibleFilePaths. This
 * object owns the items in m_items: a new listing replaces them and schedules the old ones for
 * deletion, and the destructor deletes those still held.
 */
#include "panel/devices/ImageTransfer.h"

#include "panel/devices/PDFLoader.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTextCodec>
#include <QtQml>

const QString ImageTransfer::USB_PATH = QStringLiteral("/media/sda1/");
const QString ImageTransfer::USB_PATH_2 = QStringLiteral("/media/sdb1/");
const QString ImageTransfer::USB_PATH_SYSTEM = QStringLiteral("/media/sda1");
const QString ImageTransfer::USB_PATH_2_SYSTEM = QStringLiteral("/media/sdb1");
const QString ImageTransfer::SDCARD_PATH = QStringLiteral("/media/mmc/");
const QString ImageTransfer::SCREENSAVER_PATH = QStringLiteral("/data/photos/screensaver/");
const QString ImageTransfer::BACKGROUND_PATH = QStringLiteral("/data/photos/background/");
const QString ImageTransfer::FOTO_PATH = QStringLiteral("/data/photos/");
const QString ImageTransfer::PDFUSER_PATH = QStringLiteral("/data/pdf/user/");
const QString ImageTransfer::PDFPROCESS_PATH = QStringLiteral("/data/pdf/process/");

// These initializers run during static initialization, so the enum and FileCluster names are
// registered before QML loads; the QML types cannot be created from QML.
const int ImageTransfer::PathToStorageArea_QTypeId =
    qRegisterMetaType<ImageTransfer::PathToStorageArea>("ImageTransfer::PathToStorageArea");
const int ImageTransfer::QmlImageTransferEnumId = qmlRegisterUncreatableType<ImageTransfer>(
    "ImageTransferEnums", 1, 0, "StoragePath", QStringLiteral("something went wrong"));
const int ImageTransfer::FileCluster_TypeId =
    qmlRegisterUncreatableType<FileCluster>("ImageTransfer", 1, 0, "FileCluster", QStringLiteral("unexpected error"));

ImageTransfer::ImageTransfer(QQmlEngine* engine, const QString& mainViewPath, const QString& desktopFolder,
                             QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_mainViewPath(mainViewPath)
    , m_desktopFolder(desktopFolder)
{
    m_engine->rootContext()->setContextProperty(QStringLiteral("imageInterface"), this);
    PDFLoader* const pdfLoader = new PDFLoader;
    // The engine takes ownership of an image provider, and the same PDFLoader also serves as the
    // "pdfReader" context property.
    m_engine->addImageProvider(QStringLiteral("pdfReader"), pdfLoader);
    m_engine->rootContext()->setContextProperty(QStringLiteral("pdfReader"), pdfLoader);
}

ImageTransfer::~ImageTransfer()
{
    qDeleteAll(m_items);
}

QQmlListProperty<FileCluster> ImageTransfer::possibleFilePaths()
{
    // The list property reads m_items live, so QML sees a new listing after possiblePathsChanged.
    return QQmlListProperty<FileCluster>(this, &m_items);
}

QString ImageTransfer::getPathToStorageArea(ImageTransfer::PathToStorageArea pathToStorageArea)
{
    qDebug() << "Choosen pathToStorageArea: " << int(pathToStorageArea);
    QString path;
    switch (pathToStorageArea) {
    // Every case but OzriApp, Desktop and WIFI goes through SystemPaths::map. OzriApp strips
    // "MainView.qml" from the main view path, so "/app/qml/MainView.qml" gives "/app/qml/". WIFI
    // gives the plain text "wifi", and an unlisted value gives an empty string.
    case USB: path = platform::SystemPaths::map(USB_PATH); break;
    case SDCard: path = platform::SystemPaths::map(SDCARD_PATH); break;
    case Screensaver: path = platform::SystemPaths::map(SCREENSAVER_PATH); break;
    case Background: path = platform::SystemPaths::map(BACKGROUND_PATH); break;
    case Fotos: path = platform::SystemPaths::map(FOTO_PATH); break;
    case PDFUser: path = platform::SystemPaths::map(PDFUSER_PATH); break;
    case PDFProcess: path = platform::SystemPaths::map(PDFPROCESS_PATH); break;
    case OzriApp: path = QString(m_mainViewPath).remove(QStringLiteral("MainView.qml")); break;
    case Desktop: path = m_desktopFolder; break;
    case USB_2: path = platform::SystemPaths::map(USB_PATH_2); break;
    case WIFI: path = QStringLiteral("wifi"); break;
    }
    qDebug() << "Choosen storagePath: " << path;
    return path;
}

void ImageTransfer::collectAllFilesAndDir(QString path, QStringList filters, bool dotDotDirectoriesAllowed)
{
    // This sets the locale codec for the whole process on every call, not just for this listing.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    const QFileInfo info(path);
    if (info.isFile())
        qDebug() << "given path is a file!";
    QList<FileCluster*> items;
    // A path that is no folder, whether a file or missing, gives an empty listing that still
    // replaces the current items.
    if (info.isDir()) {
        const QDir folder(path);
        // With dotDotDirectoriesAllowed, NoDot keeps ".." so QML can offer the way up; otherwise
        // "." and ".." are both dropped.
        const QDir::Filters dotFilter = dotDotDirectoriesAllowed ? QDir::NoDot : QDir::NoDotAndDotDot;
        QStringList names = folder.entryList(QDir::Dirs | dotFilter, QDir::Name | QDir::IgnoreCase);
        const int folderCount = names.size();
        // Folders come first, unfiltered, and files follow, each group sorted case-insensitively;
        // only files must match filters. For example, 2 folders and 3 files give a folderCount of
        // 2, so indices 0 and 1 are flagged as folders.
        names += folder.entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (int i = 0; i < names.size(); ++i) {
            FileCluster* const item = new FileCluster;
            item->setPath(folder.filePath(names.at(i)));
            item->setIsDirectory(i < folderCount);
            items.append(item);
        }
    }
    replaceItems(items);
}

// QML may still hold the earlier items until it has handled the change, so
// they go only after it.
void ImageTransfer::replaceItems(const QList<FileCluster*>& items)
{
    const QList<FileCluster*> earlier = m_items;
    m_items = items;
    // The signal is emitted before the old items are scheduled for deletion, and deleteLater waits
    // for the event loop.
    emit possiblePathsChanged();
    for (FileCluster* const item : earlier)
        item->deleteLater();
}

QList<FileCluster*> ImageTransfer::getPossiblePaths()
{
    // The pointers stay owned here and are valid only until the next listing replaces them.
    return m_items;
}
