/*
 * Loads a root folder of desktops from XML into JSON documents, keeps them in sorted lists for
 * selection, and writes them back. loadDesktopHierarchy reads the collection file at the root.
 * addDesktopFolders then imports each subfolder's desktop file into mDesktops, keyed by folder
 * name, and buildDesktopLinkLists fills mLinkListMap with the live links of each listed desktop.
 * The generated wrapper objects read those shared JSON objects through a node name and, for links,
 * an index, so the selected node and index of the two lists decide which entry they show. Saving
 * serialises a document and writes it atomically, while restore and recovery replace the desktop
 * subfolders through the archive and then reload.
 */
#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "SystemAccess/FSLib/PlainName.h"
#include "panel/DebugHelper.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QtQml>

#include <algorithm>
#include <exception>

namespace {

// Source tag that report attaches to every event it logs; reportAs lets a caller pass another
// source.
const QString kSource = QStringLiteral("Interfaces/DataInterface/DesktopAdmin");
// Event codes passed to the log, one each for desktop, archive and interface problems, so their
// entries can be told apart.
const int kDesktopCode = 36;
const int kArchiveCode = 28;
const int kInterfaceCode = 26;
// Validator path whose enumeration lists the allowed resource link types; it is compared exactly
// against each node's mqsPath.
const QString kResourceTypePath = QStringLiteral("Desktop/List/Link/Resource/Type");
// Backup location, mapped through SystemPaths before use; systemBackupUntar appends a plain file
// name to it, which is why it ends in a slash.
const QString kBackupStick = QStringLiteral("/media/sda1/");
// Reason text QML gives when a script tries to create one of the uncreatable types.
const QString kUnexpectedError = QStringLiteral("unexpected error");

// The class types that reach the upper administration.
const int kClassTypeLink = 1;
// Only link and desktop types are routed to a refresh in notifyDataChanged.
const int kClassTypeDesktop = 9;
// Together with kClassTypeUnexpected, this bounds what knownObject accepts: 1 to 15, except 14.
const int kClassTypeLastKnown = 15;
const int kClassTypeUnexpected = 14;

// The node of the link resource type at or below node, children in name
// order; null when there is none. The model is only read: a written
// children table would move its nodes away from their parent pointers.
const ValidatorNode* findResourceTypeNode(const ValidatorNode& node)
{
    // An exact match ends the search at this node, before any of its children are visited.
    if (node.mqsPath == kResourceTypePath)
        return &node;
    // Sorting the keys makes the depth-first search independent of hash order: with several
    // matches, the one under the alphabetically first branch wins.
    QStringList names = node.mqhashChildren.keys();
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        // Each key comes from keys() of the same hash, so constFind always finds it and the
        // dereference is valid.
        const ValidatorNode* found = findResourceTypeNode(*node.mqhashChildren.constFind(name));
        if (found)
            return found;
    }
    return nullptr;
}

// The desktop folders of root in name order: hidden ones included, no
// symbolic links.
QStringList desktopFolders(const QString& root)
{
    // Hidden keeps dot-named desktop folders. Sorting by name makes the load order, and so the
    // order of list insertion and of logged errors, stable between runs.
    return QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// One collection file sits at the root, and one desktop file sits inside each desktop folder.
const QString DesktopAdmin::mcqsWellKnownDesktopCollectionXml = QStringLiteral("DesktopCollection.xml");
const QString DesktopAdmin::mcqsWellKnownDesktopXml = QStringLiteral("Desktop.xml");
// A reference, so it always names the archive's current unTarUserDestination string.
const QString& DesktopAdmin::userAndDesktopPath = DataStoreArchive::unTarUserDestination;
const QString DesktopAdmin::mcqsReportSource = kSource;
// Filled once by collectResourceLinkTypes and shared by every instance.
QStringList DesktopAdmin::mqslEnumResourceLinkType;
// -1 means registerQmlTypes has not run yet; this field is its guard.
int DesktopAdmin::miRegisterDesktopAdmin = -1;
int DesktopAdmin::miRegisterDesktopCollection = -1;
int DesktopAdmin::miRegisterDesktop = -1;
int DesktopAdmin::miRegisterLink = -1;
int DesktopAdmin::miRegisterLinkType = -1;
int DesktopAdmin::miRegisterOvenImportResult = -1;

// dataStore is dereferenced here, so it must be non-null. mDesktop and mLink hold the addresses of
// mDesktops and of the lists' selection fields, so changing the selection in the lists changes
// what they read.
DesktopAdmin::DesktopAdmin(DataStoreParser* dataStore, EventLog* log)
    : QObject(nullptr)
    , mpDataStore(dataStore)
    , mpValidator(&dataStore->validator())
    , mpEventLog(log)
    , mbHasDesktopHierarchy(false)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
    , mDesktopList(QStringLiteral("dl"), log, this)
    , mDesktopLinkList(QStringLiteral("dll"), log, this)
    , mCollectionObject(&mCollection, dataStore->engine(), log, this, true, 0)
    , mDesktop(&mDesktops, dataStore->engine(), log, &mDesktopList.mqsSelectedNode, this, true, 1)
    , mLink(&mDesktops, dataStore->engine(), log, &mDesktopList.mqsSelectedNode, &mDesktopLinkList.miSelectedIndex,
            this, true, 1)
    , mLinkListMap(log, this)
{
    // The collector is a static member, so the validator can call it without an instance.
    OZRIValidator::registerResourceLinkTypeCollector(&DesktopAdmin::collectResourceLinkTypes);
}

DesktopAdmin::~DesktopAdmin()
{
    // Undoes registerUpperAdmin before this object is destroyed.
    mpDataStore->clearUpperAdmin(this);
}

void DesktopAdmin::registerQmlTypes()
{
    // Registration is process-wide, so repeated calls do nothing.
    if (miRegisterDesktopAdmin >= 0)
        return;
    // Exposes this class's enums to QML as DesktopEnums; QML can read them but cannot create the
    // type.
    miRegisterDesktopAdmin =
        qmlRegisterUncreatableType<DesktopAdmin>("DesktopEnums", 1, 0, "DesktopEnums", kUnexpectedError);
    miRegisterDesktopCollection = qmlRegisterUncreatableType<AutoGenIf_DesktopCollection>(
        "AutoGenIf_DesktopCollection", 1, 0, "AutoGenIf_DesktopCollection", kUnexpectedError);
    miRegisterDesktop =
        qmlRegisterUncreatableType<AutoGenIf_Desktop>("AutoGenIf_Desktop", 1, 0, "AutoGenIf_Desktop", kUnexpectedError);
    miRegisterLink =
        qmlRegisterUncreatableType<AutoGenIf_Link>("AutoGenIf_Link", 1, 0, "AutoGenIf_Link", kUnexpectedError);
    // Meta-type registration lets these enums travel through QVariant and queued signals.
    miRegisterLinkType = qRegisterMetaType<DesktopAdmin::LinkType>("DesktopAdmin::LinkType");
    miRegisterOvenImportResult = qRegisterMetaType<DesktopAdmin::OvenImportResult>("DesktopAdmin::OvenImportResult");
}

void DesktopAdmin::collectResourceLinkTypes(ValidatorNode& node, EventLog*)
{
    // Only the first non-empty result is kept. If no matching node is found, the list stays empty
    // and the next call searches again.
    if (!mqslEnumResourceLinkType.isEmpty())
        return;
    const ValidatorNode* typeNode = findResourceTypeNode(node);
    if (typeNode)
        mqslEnumResourceLinkType = typeNode->mDescriptor.mqslEnumeration;
}

// Runs only when root holds a recovery file. Subfolders are purged before the restore so that the
// broken state cannot mix with the restored one. The recovery file is deleted only on success, so
// a failed attempt can be retried by a later call.
bool DesktopAdmin::desasterRecovery(const QString& root)
{
    DataStoreArchive* const archive = mpDataStore->getDataStoreArchive();
    if (root.isEmpty() || !archive->hasDesktopRecoveryFile(root))
        return false;
    archive->purgeSubfolders(root);
    if (archive->restoreDesktopFolder(root, root)) {
        archive->purgeFile(root + QLatin1Char('/') + DataStoreArchive::mcqsDesktopRecoveryFileName);
        return true;
    }
    report(true, kArchiveCode, __LINE__, QStringLiteral("desasterRecovery"),
           QStringLiteral("desaster recovery failed"));
    return false;
}

// The order of steps matters. buildDesktopLinkLists walks the order that addDesktopFolders builds,
// and the stored selection is applied last, once the desktop it names is in the list.
void DesktopAdmin::loadDesktopHierarchy(const QString& root)
{
    if (root.isEmpty()) {
        if (mbDebug)
            qDebug("NO DESKTOP HIERARCHY (empty folder name)");
        return;
    }
    // Every later save, restore and path lookup builds on this root. It is set before the folder
    // is checked, so a missing folder still becomes the root.
    mqsDesktopRoot = root;
    if (mbDebug) {
        qDebug("TESTINGS DESKTOP HIERARCHY @ '%s'", qUtf8Printable(root));
        qDebug("Parsing XML '%s' @ '%s'", qUtf8Printable(mcqsWellKnownDesktopCollectionXml), qUtf8Printable(root));
    }
    const QDir folder(root);
    // Without a collection file, mbHasDesktopHierarchy keeps its previous value, yet the desktops
    // below are still loaded.
    if (folder.exists() && QFileInfo(folder.filePath(mcqsWellKnownDesktopCollectionXml)).isFile()) {
        XConstraintRule rule;
        mpDataStore->engine()->importXmlFile(mCollection, folder.absolutePath(), mcqsWellKnownDesktopCollectionXml,
                                             rule, QString());
        // The hierarchy counts as present only when the imported data boxes into the collection
        // object.
        mbHasDesktopHierarchy = mCollectionObject.boxIntoClassMemberFromDataObject();
    }
    // Runs even when nothing was imported, so log entries that were already pending are flushed
    // here as well.
    printDifficulties(QStringLiteral("'%1' + '%2'").arg(root, mcqsWellKnownDesktopCollectionXml));
    if (mbHasDesktopHierarchy)
        registerUpperAdmin();
    addDesktopFolders(root);
    buildDesktopLinkLists();
    const QString selected = mCollectionObject.getDesktopCollectionSelectedDesktop();
    // With GUI type 0, the stored selection is ignored and nothing is selected after loading.
    if (mpDataStore->getGuiType() != 0 && !selected.isEmpty())
        setSelectedDesktop(selected, true);
}

void DesktopAdmin::addDesktopFolders(const QString& root)
{
    // Rebuilds from scratch, so a reload drops desktops whose folders vanished. mLinkListMap is
    // not cleared here; restoreDesktopSettings clears it itself.
    mDesktopList.clear();
    if (mbDebug)
        qDebug("Parsing @ '%s'", qUtf8Printable(root));
    mDesktops = QJsonObject();
    const QDir rootFolder(root);
    for (const QString& name : desktopFolders(root)) {
        if (mbDebug)
            qDebug("+ DIR: '%s'", qUtf8Printable(name));
        const QDir folder(rootFolder.filePath(name));
        // Folders without a desktop file are skipped without a report.
        if (!QFileInfo(folder.filePath(mcqsWellKnownDesktopXml)).isFile())
            continue;
        // The folder name is placed under mqsContextFolder before the import, so it travels with
        // the document.
        QJsonObject document{{mqsContextFolder, name}};
        XConstraintRule rule;
        mpDataStore->engine()->importXmlFile(document, folder.absolutePath(), mcqsWellKnownDesktopXml, rule, QString());
        // Stored even when adding to the list fails, so mDesktops can hold desktops the list
        // lacks; the link and save loops visit listed desktops only.
        mDesktops[name] = document;
        if (!addDesktopToList(mDesktopList, document, name))
            report(true, kDesktopCode, __LINE__, name, QStringLiteral("missed to add"));
    }
    printDifficulties(QStringLiteral("'%1'").arg(root));
    // The sort is done here at once, so the pending flag is cleared by hand to keep
    // getDesktopNames from sorting again.
    mDesktopList.reorder();
    mDesktopList.mbReorderPending = false;
    // Both signals fire even when no desktop was found.
    emit xDesktopNames();
    emit xRootData();
}

void DesktopAdmin::buildDesktopLinkLists()
{
    // Walks the list order, so links enter the map in the displayed desktop order.
    for (const QString& code : mDesktopList.mqslOrder) {
        PresentationProperties* const entry = mDesktopList.find(code, true);
        if (!entry)
            continue;
        QString node = entry->getNode();
        // A value copy, so nothing done while visiting links reaches mDesktops.
        QJsonObject document = mDesktops.value(node).toObject();
        forEachLink(document, node, [&](AutoGenIf_Link& link) {
            // Removed links and links without an identification code stay out of the map.
            if (!link.getDesktopListLinkArrayEntryRemoved() &&
                !link.getDesktopListLinkDescriptionIdentificationCode().isEmpty())
                mLinkListMap.addBoxedIn(code, link);
        });
    }
}

// The reader built with index -1 reads the whole link array once to learn its length. A fresh
// wrapper is then built per element; it holds the address of index, which the loop advances, so
// each wrapper reads its own element.
void DesktopAdmin::forEachLink(QJsonObject& document, QString& node, const std::function<void(AutoGenIf_Link&)>& visit)
{
    int index = -1;
    AutoGenIf_Link reader(&document, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, false, 0);
    QJsonArray links;
    readDesktopLinkArray(reader, links);
    // For example, with three links, wrappers are built for indices 0, 1 and 2, and each is boxed
    // before visit sees it.
    for (index = 0; index < links.size(); ++index) {
        AutoGenIf_Link link(&document, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, false, 0);
        link.boxIntoClassMemberFromDataObject();
        visit(link);
    }
}

// The temporary object reads the document itself: without a key prefix its
// keys, which begin with "Desktop", resolve inside it.
bool DesktopAdmin::addDesktopToList(OZRISortedList& list, const QJsonObject& document, const QString& node)
{
    // Local copies, because the wrapper takes non-const pointers; nothing it does reaches the
    // caller's document.
    QJsonObject data = document;
    QString nodeRef = node;
    AutoGenIf_Desktop desktop(&data, mpDataStore->engine(), mpEventLog, &nodeRef, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    if (!desktop.getDesktopDescriptionIdentificationCode().isEmpty() &&
        !desktop.getDesktop_Extended_ContextPath().isEmpty()) {
        // A failed add leaves mLinkListMap untouched, and the caller reports the failure.
        if (!list.add(desktop, false, false))
            return false;
        // Only the main desktop list feeds mLinkListMap; any other list is filled without touching
        // the map.
        if (&list == &mDesktopList)
            mLinkListMap.add(desktop);
        return true;
    }
    // Reached when either the identification code or the extended context path is empty.
    report(true, kDesktopCode, __LINE__, node, QStringLiteral("failed to retrieve"));
    return false;
}

bool DesktopAdmin::addDesktopLinkToList(OZRISortedList& list, const QJsonObject& document, const QString& node,
                                        const QString& desktopCode, int index)
{
    QJsonObject data = document;
    QString nodeRef = node;
    AutoGenIf_Link link(&data, mpDataStore->engine(), mpEventLog, &nodeRef, &index, nullptr, false, 0);
    link.boxIntoClassMemberFromDataObject();
    const QString code = link.getDesktopListLinkDescriptionIdentificationCode();
    // A removed link counts as success, so callers do not report it; it just stays out of the
    // list.
    if (link.getDesktopListLinkArrayEntryRemoved()) {
        if (mbDebug)
            qDebug("Skipping removed link: %s", qUtf8Printable(code));
        return true;
    }
    if (code.isEmpty()) {
        report(true, kDesktopCode, __LINE__, node, QStringLiteral("failed to retrieve"));
        return false;
    }
    if (!list.add(link, false, false))
        return false;
    if (&list == &mDesktopLinkList)
        mLinkListMap.add(desktopCode, link);
    return true;
}

bool DesktopAdmin::saveDesktopHierarchy()
{
    if (mbDebug)
        qDebug("Saving: %s @ %s", qUtf8Printable(mcqsWellKnownDesktopCollectionXml), qUtf8Printable(mqsDesktopRoot));
    PerformanceDumper timer("@@@ saveDesktopHierarchy");
    QString text;
    // Only the collection node is serialised, with its own name as the root element.
    mpDataStore->engine()->iterateSerialiseAsRootName(
        text, mCollection.value(mqsWellKnownDesktopCollectionNode).toObject(), mqsWellKnownDesktopCollectionNode);
    const QByteArray bytes = text.toUtf8();
    const QString path = QDir(mqsDesktopRoot).absoluteFilePath(mcqsWellKnownDesktopCollectionXml);
    // Success only when the atomic helper returns 0.
    return SaveFileAtomicHelper(path, bytes.constData(), 0, false) == 0;
}

bool DesktopAdmin::writeDesktopDocument(const QJsonObject& desktop, const QString& path)
{
    if (mbDebug)
        qDebug("Saving: %s", qUtf8Printable(path));
    QString text;
    // An empty serialisation counts as failure, so an empty text never replaces a file.
    if (!mpDataStore->engine()->iterateSerialiseAsRootName(text, desktop, mqsWellKnownDesktopNode) || text.isEmpty())
        return false;
    const QByteArray bytes = text.toUtf8();
    return SaveFileAtomicHelper(path, bytes.constData(), 0, false) == 0;
}

bool DesktopAdmin::saveDesktop(AutoGenIf_Desktop& desktop)
{
    // The target path comes from the desktop's extended context path, not from mqsDesktopRoot.
    const QString path = desktop.getDesktop_Extended_ContextPath();
    if (path.isEmpty()) {
        report(false, kDesktopCode, __LINE__, QStringLiteral("saveDesktop"), QStringLiteral("no file name passed"));
        return false;
    }
    PerformanceDumper timer("@@@ saveDesktop");
    QJsonObject node;
    desktop.readObject(node, kKeyDesktop, -1);
    return writeDesktopDocument(node, path);
}

bool DesktopAdmin::saveDesktop(QString qsDesktopCode)
{
    if (qsDesktopCode.isEmpty()) {
        report(true, kDesktopCode, __LINE__, QStringLiteral("invalid"), QStringLiteral("empty desktop code"));
        return false;
    }
    PresentationProperties* const entry = mDesktopList.find(qsDesktopCode, true);
    if (!entry) {
        report(false, kDesktopCode, __LINE__, qsDesktopCode, QStringLiteral("failed to find a desktop in a list"));
        return false;
    }
    PerformanceDumper timer("@@@ saveDesktop");
    const QString node = entry->getNode();
    // mDesktops maps folder name to the imported document; the desktop node inside it is what gets
    // written, under the root name that writeDesktopDocument uses.
    const QJsonObject desktop = mDesktops.value(node).toObject().value(mqsWellKnownDesktopNode).toObject();
    // For example, root /data and folder d1 give /data/d1/Desktop.xml.
    const QString path = mqsDesktopRoot + QLatin1Char('/') + node + QLatin1Char('/') + mcqsWellKnownDesktopXml;
    if (!writeDesktopDocument(desktop, path)) {
        report(false, kDesktopCode, __LINE__, qsDesktopCode, QStringLiteral("serialise failed"));
        return false;
    }
    return true;
}

bool DesktopAdmin::saveSelectedDesktop()
{
    if (mDesktopList.mqsSelectedKey.isEmpty()) {
        report(true, kDesktopCode, __LINE__, QStringLiteral("empty"), QStringLiteral("no selected desktop"));
        return false;
    }
    return saveDesktop(mDesktopList.mqsSelectedKey);
}

// The link code is ignored: links are stored in their desktop's file, so the whole desktop is
// written.
bool DesktopAdmin::saveDesktopLink(QString qsDesktopCode, QString)
{
    return saveDesktop(qsDesktopCode);
}

bool DesktopAdmin::saveDesktopList()
{
    // One failed save does not stop the loop; the result is false if any desktop failed.
    bool saved = true;
    for (const QString& code : mDesktopList.mqslOrder) {
        PresentationProperties* const entry = mDesktopList.find(code, true);
        if (!entry || !mDesktops.contains(entry->getNode()))
            continue;
        QString node = entry->getNode();
        // Unlike the copies used when loading, this wrapper reads mDesktops in place through the
        // node name.
        AutoGenIf_Desktop desktop(&mDesktops, mpDataStore->engine(), mpEventLog, &node, nullptr, true, 0);
        desktop.boxIntoClassMemberFromDataObject();
        if (!saveDesktop(desktop))
            saved = false;
    }
    return saved;
}

// Snapshots the current desktops into the recovery file, purges them, restores the set from the
// XSD folder, and then reloads. If that restore fails, the snapshot is put back, but the call
// still returns false.
bool DesktopAdmin::restoreDesktopSettings()
{
    DataStoreArchive* const archive = mpDataStore->getDataStoreArchive();
    const QString root = mqsDesktopRoot;
    const QString snapshot = root + QLatin1Char('/') + DataStoreArchive::mcqsDesktopRecoveryFileName;
    const QString failed = QStringLiteral("restore desktop settings failed");
    // Every desktop folder is about to be replaced: nothing may write the
    // old selection into whatever desktop takes its folder name.
    setSelectedDesktop(QString(), true);
    // Nothing is purged unless the snapshot was written, so a failed export leaves the desktops as
    // they were.
    if (root.isEmpty() || !archive->exportFolder(snapshot, QString(), true, root)) {
        report(true, kArchiveCode, __LINE__, QStringLiteral("restoreDesktopSettings"), failed);
        return false;
    }
    archive->purgeSubfolders(root);
    if (archive->restoreDesktopFolder(mpDataStore->xsdFolder(), root)) {
        archive->purgeFile(snapshot);
        // Cleared before the reload, because addDesktopFolders does not clear the map and old link
        // codes would otherwise remain.
        mLinkListMap.clear();
        addDesktopFolders(root);
        buildDesktopLinkLists();
        return true;
    }
    // After a successful rollback, the old desktops are back and no further error is logged, but
    // the settings were still not restored.
    if (restoreFromSnapshot(snapshot))
        return false;
    report(true, kArchiveCode, __LINE__, QStringLiteral("restoreDesktopSettings"),
           QStringLiteral("restore previous failed"));
    report(true, kArchiveCode, __LINE__, QStringLiteral("restoreDesktopSettings"), failed);
    return false;
}

// A partly extracted factory set is purged first, so that it cannot mix
// with the desktops put back.
bool DesktopAdmin::restoreFromSnapshot(const QString& snapshot)
{
    DataStoreArchive* const archive = mpDataStore->getDataStoreArchive();
    archive->purgeSubfolders(mqsDesktopRoot);
    // Source and destination are both the root, where the snapshot lies; on failure the snapshot
    // file is kept.
    if (!archive->restoreDesktopFolder(mqsDesktopRoot, mqsDesktopRoot))
        return false;
    archive->purgeFile(snapshot);
    return true;
}

bool DesktopAdmin::systemBackupUntar(QString name)
{
    qDebug("untar file: %s", qUtf8Printable(name));
    const QString stick = platform::SystemPaths::map(kBackupStick);
    // A name that is not plain is refused before the archive is touched, so only a file directly
    // inside the backup location can be imported.
    const bool extracted =
        isPlainName(name) && mpDataStore->getDataStoreArchive()->handleBackupImport(stick + name, stick);
    if (!extracted)
        qDebug("somethind went wrong...");
    return extracted;
}

QString DesktopAdmin::getLastChangeDesktopCode()
{
    return mqsLastChangeDesktopCode;
}

void DesktopAdmin::readDesktopLinkArray(AutoGenIf_Link& link, QJsonArray& out)
{
    // Cleared first, so a read that adds nothing leaves an empty array rather than old content.
    out = QJsonArray();
    link.readArray(out, kKeyDesktopListLink, -1);
}

QString DesktopAdmin::linkTypeName(LinkType type)
{
    static const QStringList names{QStringLiteral("pic"),  QStringLiteral("pdf"),      QStringLiteral("html"),
                                   QStringLiteral("user"), QStringLiteral("material"), QStringLiteral("program")};
    // The enum value indexes names directly, so the order of names must follow the enum's values;
    // anything outside LT_Pictures to LT_Program gives invalid.
    return type >= LT_Pictures && type <= LT_Program ? names.at(type) : QStringLiteral("invalid");
}

bool DesktopAdmin::isProgramLinkType(const QString& type)
{
    // Only the exact lowercase name matches, which is the string linkTypeName gives for
    // LT_Program.
    return type == QLatin1String("program");
}

AutoGenIf_Desktop* DesktopAdmin::getCurrentDesktop()
{
    // The member wrapper, whose content follows the desktop list's selected node.
    return &mDesktop;
}

QStringList DesktopAdmin::getLinkListByDesktopCode(QString qsDesktopCode)
{
    return mLinkListMap.getLinkListByDesktopCode(qsDesktopCode);
}

PresentationProperties* DesktopAdmin::getLinkPropertyByDesktopLinkCode(QString qsDesktopCode, QString qsLinkCode)
{
    return mLinkListMap.getLinkPropertyByDesktopLinkCode(qsDesktopCode, qsLinkCode);
}

const QStringList& DesktopAdmin::getDesktopNames()
{
    // Sorting is lazy: it runs only after a change has marked the list, and the flag is cleared
    // before the sort.
    if (mDesktopList.mbReorderPending) {
        mDesktopList.mbReorderPending = false;
        mDesktopList.reorder();
    }
    return mDesktopList.mqslOrder;
}

const QString& DesktopAdmin::getSelectedDesktop()
{
    return mDesktopList.mqsSelectedKey;
}

const QStringList& DesktopAdmin::getDesktopLinkNames()
{
    // Same lazy sort as getDesktopNames, applied to the link list.
    if (mDesktopLinkList.mbReorderPending) {
        mDesktopLinkList.mbReorderPending = false;
        mDesktopLinkList.reorder();
    }
    return mDesktopLinkList.mqslOrder;
}

const QString& DesktopAdmin::getSelectedDesktopLink()
{
    return mDesktopLinkList.mqsSelectedKey;
}

const QStringList& DesktopAdmin::getAllowedLocKeys()
{
    return LocalisationMap::mqslEnum;
}

const QStringList& DesktopAdmin::getAllowedResourceTypes()
{
    // Empty until a validator model has passed through collectResourceLinkTypes.
    return mqslEnumResourceLinkType;
}

// Reports the objects that cannot reach an upper administration: none, a
// class type of -1 (twice), 0, 14 or above 15. True when the type is one
// the service knows.
bool DesktopAdmin::knownObject(AutoGenCommonBase* object, const QString& operation)
{
    const QString mistake = QStringLiteral("BAD: a programming mistake?");
    if (!object) {
        report(false, kInterfaceCode, __LINE__, operation, mistake);
        return false;
    }
    const int type = object->getClassType();
    // Lazy, so the class name is fetched only for the cases that report it.
    const auto name = [object] { return QString::fromUtf8(object->getClassName()); };
    if (type == -1) {
        report(false, kInterfaceCode, __LINE__, operation, mistake);
        report(false, kInterfaceCode, __LINE__, operation, mistake);
        return false;
    }
    if (type == 0) {
        report(false, kInterfaceCode, __LINE__, name(),
               QStringLiteral("we have no serious case here, a programming mistake?"));
        return false;
    }
    if (type < -1 || type == kClassTypeUnexpected || type > kClassTypeLastKnown) {
        report(false, kInterfaceCode, __LINE__, name(),
               QStringLiteral("unexpected function pointer (case statement missing? error?)"));
        return false;
    }
    return true;
}

// Link and desktop notifications refresh the selected list entries.
void DesktopAdmin::notifyDataChanged(AutoGenCommonBase* object, bool written)
{
    // No exception leaves this callback; any std::exception is logged as an interface error
    // instead.
    try {
        if (!knownObject(object, QStringLiteral("notifyDataChanged")))
            return;
        auto* const link = dynamic_cast<AutoGenIf_Link*>(object);
        auto* const desktop = dynamic_cast<AutoGenIf_Desktop*>(object);
        // Both the class type and the cast must agree before a refresh; an object whose type code
        // and class differ is ignored without a report.
        if (object->getClassType() == kClassTypeLink && link)
            refreshObjectPropertiess(*link, written);
        else if (object->getClassType() == kClassTypeDesktop && desktop)
            refreshObjectPropertiess(*desktop, written);
    } catch (const std::exception&) {
        report(true, kInterfaceCode, __LINE__, QStringLiteral("notifyDataChanged"),
               QStringLiteral("BAD: an exception catched"));
    }
}

void DesktopAdmin::validateDataObject(AutoGenCommonBase* object)
{
    try {
        // The only check here is the class type, and nothing is refreshed.
        knownObject(object, QStringLiteral("validateDataObject"));
    } catch (const std::exception&) {
        report(true, kInterfaceCode, __LINE__, QStringLiteral("validateDataObject"),
               QStringLiteral("BAD: an exception catched"));
    }
}

bool DesktopAdmin::getSelectedDesktopPath(QString& out)
{
    if (mDesktopList.mqsSelectedKey.isEmpty()) {
        report(true, kDesktopCode, __LINE__, QStringLiteral("invalid"), QStringLiteral("no selected desktop"));
        return false;
    }
    // Uses the selected node, which is the folder name, not the selected key. For example, root
    // /data and node d1 give /data/d1.
    out = mqsDesktopRoot + QLatin1Char('/') + mDesktopList.mqsSelectedNode;
    return true;
}

void DesktopAdmin::registerUpperAdmin()
{
    // The first administration to register stays; later calls leave it in place.
    if (!mpDataStore->upperAdmin())
        mpDataStore->setUpperAdmin(this);
}

void DesktopAdmin::printDifficulties(const QString& what)
{
    // Nothing is printed when the log is empty. Otherwise the log is dumped and then cleared, so
    // each entry appears once.
    if (mpEventLog->entries().isEmpty())
        return;
    qDebug("Difficulties detected: %s", qUtf8Printable(what));
    mpEventLog->dump();
    mpEventLog->clear();
}

void DesktopAdmin::report(bool error, int code, int line, const QString& key, const QString& hint)
{
    reportAs(mcqsReportSource, error, code, line, key, hint);
}

void DesktopAdmin::reportAs(const QString& source, bool error, int code, int line, const QString& key,
                            const QString& hint)
{
    // The error flag picks between an error entry and a warning entry; all other fields pass
    // through unchanged.
    if (error)
        mpEventLog->addError(code, source, line, key, hint);
    else
        mpEventLog->addWarning(code, source, line, key, hint);
}
