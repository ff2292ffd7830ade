#include "Interfaces/DataInterface/DataStoreAccess.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PersistentFileLayer.h"

#include <QDebug>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

// The desktop service saves the collection in the desktops root and each
// desktop's file in its folder through a temporary file; a save that was
// cut off leaves it beside the file. Only these names are the store's: the
// folders also hold the files of the desktops' links.
void repairDesktopSaves(const QString& root)
{
    if (root.isEmpty())
        return;
    const QDir folder(root);
    RepairAtomicLeftover(folder.filePath(DesktopAdmin::mcqsWellKnownDesktopCollectionXml));
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot))
        RepairAtomicLeftover(folder.filePath(name + QLatin1Char('/') + DesktopAdmin::mcqsWellKnownDesktopXml));
}

// The stored running programs, saved the same way into the log folder,
// which holds other files as well.
void repairProgramStores()
{
    for (int position = 0; position < DataStoreParser::mciProgramStoreSize; ++position)
        RepairAtomicLeftover(DataStoreParser::programStoreFilePath(position));
}

} // namespace

DataStoreAccess* DataStoreAccess::mpMyselfDSA = nullptr;

DataStoreAccess::DataStoreAccess(QQmlEngine* engine)
    : mEventLog(false)
    , mDataStore(&mEventLog, this)
    , mDesktopAdmin(&mDataStore, &mEventLog)
{
    engine->rootContext()->setContextProperty(QStringLiteral("datastoreInterface"), &mDataStore);
    engine->rootContext()->setContextProperty(QStringLiteral("desktopInterface"), &mDesktopAdmin);
}

DataStoreAccess::~DataStoreAccess()
{
    if (mpMyselfDSA == this)
        mpMyselfDSA = nullptr;
}

bool DataStoreAccess::init(const QString& xsdFolder, const QString&, const QString&, const QString& settingsFolder,
                           const QString& userFolder, const QString& desktopFolder, int)
{
    const bool loaded = mDataStore.loadModel(xsdFolder);
    if (loaded)
        loadData(xsdFolder, settingsFolder, userFolder, desktopFolder);
    flushMessages();
    mEventLog.setVerbose(true);
    if (loaded)
        mpMyselfDSA = this;
    return loaded;
}

// The file layers repair interrupted saves of their folder trees when they
// are made (and create a missing folder); they live until the load ends,
// the user root's first. An empty folder name gets none: the layer would
// walk the current folder. The user root is known to the store before its
// recovery looks into it; the desktops root before any user removal. The
// desktops' and the stored programs' own files are repaired before they
// are read; a temporary file without its target stays, as it may hold the
// only copy.
void DataStoreAccess::loadData(const QString& xsdFolder, const QString& settingsFolder, const QString& userFolder,
                               const QString& desktopFolder)
{
    const std::unique_ptr<PersistentFileLayer> settingsLayer = repairedFolder(settingsFolder);
    mDataStore.parseSettings(settingsFolder, QStringLiteral("Settings.xml"));
    mDataStore.applySettings(xsdFolder);
    const std::unique_ptr<PersistentFileLayer> userLayer = repairedFolder(userFolder);
    mDataStore.mqsUserFolder = userFolder;
    mDataStore.mqsDesktopFolder = desktopFolder;
    mDataStore.desasterRecovery();
    mDesktopAdmin.desasterRecovery(desktopFolder);
    repairDesktopSaves(desktopFolder);
    mDataStore.parseDataFolder(userFolder, false);
    mDesktopAdmin.loadDesktopHierarchy(desktopFolder);
    mDataStore.checkProgramStoreFolder();
    repairProgramStores();
    mDataStore.retrieveProgramStores();
}

std::unique_ptr<PersistentFileLayer> DataStoreAccess::repairedFolder(const QString& folder)
{
    if (folder.isEmpty())
        return nullptr;
    std::unique_ptr<PersistentFileLayer> layer(new PersistentFileLayer(folder, QLatin1Char('/')));
    layer->RemoveAll();
    return layer;
}

void DataStoreAccess::flushMessages()
{
    mEventLog.dump();
    mEventLog.clear();
    qDebug().noquote() << "DataStoreAccess: messages flushed";
}
