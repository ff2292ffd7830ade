#include "panel/PanelAssembly.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/UpdateInterface/DataExportController.h"
#include "Interfaces/UpdateInterface/UpdateHelper.h"
#include "MemoryMonitor/YzMmLogger.h"
#include "MemoryMonitor/YzMmMemInfo.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/TreeRemoval.h"
#include "panel/CoreLinkConfig.h"
#include "panel/CoreLinkTiming.h"
#include "panel/KxDataModel.h"
#include "panel/KxUpdater.h"
#include "panel/QQuickviewController.h"
#include "panel/devices/DownloadFolderRecord.h"
#include "panel/devices/ImageTransfer.h"
#include "panel/devices/ImageTransferToolRun.h"
#include "panel/devices/LanguageController.h"
#include "panel/devices/SoundManager.h"
#include "panel/devices/VirtualInputHelper.h"
#include "panel/network/UdpServer.h"
#include "panel/network/WLanInterface.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/OvenControl.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QGuiApplication>

// The sound bundle of the devices' static library, ":/sounds/", which the
// QML views address.
static void initSoundResources()
{
    Q_INIT_RESOURCE(panel_sounds);
}

namespace {

const char* const mcszScreensaverSuffix = ".bmp";

// What the files service leaves behind when the panel ends in the midst of
// its work: the private folders of wget that the record of the working
// folder names, wherever the downloads' destinations lay, those of unzip in
// the working folder, and the temporary files of the screensaver's
// pictures. Each goes as an entry: a link at such a name goes without what
// it names.
void removeFilesLeftovers()
{
    const QString workingFolder = QDir::currentPath();
    DownloadFolderRecord::removeLeftovers(workingFolder);
    ImageTransferToolRun::removeLeftovers(workingFolder, ImageTransferToolRun::Purpose::Unzip);
    const QDir screensaver(platform::SystemPaths::map(ImageTransfer::SCREENSAVER_PATH));
    const QString temporaries = QLatin1Char('*') + QLatin1String(mcszScreensaverSuffix) + GetAtomicTmpSuffix();
    for (const QString& name :
         screensaver.entryList({temporaries}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        RemoveTree(screensaver.filePath(name));
}

} // namespace

PanelAssembly::PanelAssembly(const PanelStartupSettings& settings)
    : m_settings(settings)
    , m_dataStore(nullptr)
{}

void PanelAssembly::registerQmlTypes()
{
    initSoundResources();
    DataStoreParser::registerQmlTypes();
    DesktopAdmin::registerQmlTypes();
}

// The oven link starts in this order: the four oven state machines, the
// data model's current user, the per-oven facade with its oven server on the
// settings' service and address, and the facade's poll timer.
void PanelAssembly::startOvenLink(const CoreLinkTiming& timing)
{
    KxOvenStatemachine::initAll();
    KxDataModel::instance()->setCurrentUser(QStringLiteral("OZRI"));
    KxUpdater::createInstance(
        CoreLinkConfig{m_settings.linkService.toStdString(), m_settings.linkBindAddress.toStdString()}, timing);
    KxUpdater::instance()->start();
}

int PanelAssembly::createContextObjects(QGuiApplication* application, QQmlEngine* engine, QQuickviewController* window)
{
    m_contextObjects.append(new LanguageController(application, engine));
    m_dataStore = new DataStoreAccess(engine);
    m_dataStore->init(m_settings.xsdFolder, QString(), QString(), m_settings.settingsFolder, m_settings.userFolder,
                      m_settings.desktopFolder, 0);
    DataStoreParser* const parser = m_dataStore->getDataStoreParser();
    installSoundFlags();
    m_contextObjects.append(new VirtualInputHelper(engine, window));
    m_contextObjects.append(new OvenControl(engine));
    m_contextObjects.append(new UpdateHelper(engine, parser, m_dataStore->getDesktopAdmin()));
    m_contextObjects.append(new DataExportController(engine, parser));
    m_contextObjects.append(new YzMmLogger(1000, 10, 10, window));
    m_contextObjects.append(new WLanInterface(engine));
    const int guiType = applyStoredSettings();
    removeFilesLeftovers();
    auto* const imageTransfer = new ImageTransfer(engine, m_settings.mainViewFor(guiType), m_settings.desktopFolder);
    imageTransfer->setOvenClock(KxUpdater::instance());
    m_contextObjects.append(imageTransfer);
    m_contextObjects.append(new UdpServer(engine, parser, m_settings.discoveryNetwork));
    return guiType;
}

// The sound player asks the facade for the ovens' sound flags.
void PanelAssembly::installSoundFlags()
{
    if (SoundManager* const sound = SoundManager::instance())
        sound->setSoundFlags(&m_soundFlags);
}

int PanelAssembly::applyStoredSettings()
{
    DataStoreParser* const parser = m_dataStore->getDataStoreParser();
    KxUpdater* const facade = KxUpdater::instance();
    facade->setDataStore(parser);
    facade->setPanelTypeFromDeviceType(parser->getDeviceType());
    const int guiType = parser->getGuiType();
    parser->setShowStatus(m_settings.showStatus);
    return guiType;
}

void PanelAssembly::writeMemoryUsage(QQuickviewController* window)
{
    YzMmMemInfo::dump(window);
}

void PanelAssembly::releaseDataStore()
{
    if (!m_dataStore)
        return;
    m_dataStore->flushMessages();
    delete m_dataStore;
    m_dataStore = nullptr;
}
