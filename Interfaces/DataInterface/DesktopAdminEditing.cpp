/*
 * Creates, copies, renames and removes desktops, and removes links of the selected desktop. Each
 * desktop change keeps three things in step: the desktop's folder below the desktops root with its
 * "Desktop.xml", its document in the desktops tree (keyed by folder name), and its entry in the
 * desktop list "dl" with its codes in the link-list map. A new folder name is first checked
 * against the schema and made free, both in the list and on disk, before anything is written. A
 * failure after the folder exists takes it away again. After a change the list is reordered and
 * xDesktopNames and xRootData are emitted, so QML reads the properties again.
 */
#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "SystemAccess/FSLib/PlainName.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The source under which every report of these operations goes to the event log.
const QString kSource = QStringLiteral("Interfaces/DataInterface/DesktopAdmin");
// The report codes of the desktop and interface reports.
const int kDesktopCode = 36;
const int kInterfaceCode = 26;
// copyDesktop refuses a copy once the desktop list holds this many codes.
const int kMaximalDesktops = 1000;

} // namespace

// A code that becomes a folder name must be a code the schema accepts and
// one plain path component.
bool DesktopAdmin::isValidFolderCode(const QString& code)
{
    // Anchoring makes the schema pattern cover the whole code, so a code that only starts with an
    // accepted text is refused.
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(mDesktop.getDesktopDescriptionIdentificationCode_RegExp()));
    if (pattern.match(code).hasMatch() && isPlainName(code))
        return true;
    mpEventLog->addError(kInterfaceCode, kSource, __LINE__, code, QStringLiteral("invalid file or folder name"));
    return false;
}

bool DesktopAdmin::createDesktop(QString desktopCode)
{
    if (desktopCode.isEmpty()) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, QStringLiteral("invalid"),
                             QStringLiteral("new desktop code is empty"));
        return false;
    }
    const QDir root(mqsDesktopRoot);
    if (mqsDesktopRoot.isEmpty() || !root.exists()) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, mqsDesktopRoot,
                             QStringLiteral("serious interface error, folder does not exist!"));
        return false;
    }
    // A code the list already holds is changed into a free one here; every later step uses the
    // changed code.
    OZRIValidator::makeUniqueKey(mDesktopList, desktopCode);
    if (!isValidFolderCode(desktopCode))
        return false;
    // The folder may differ from the code: a leftover folder "Work" on disk makes the code "Work"
    // live in "Work0".
    const QString folder = freeFolderName(desktopCode);
    // Refused before the folder is made, so that the refusal leaves nothing.
    if (mDesktops.contains(folder)) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, desktopCode,
                             QStringLiteral("desktop code has already been a JSON key!"));
        return false;
    }
    // From here on the folder name, not the code, addresses the desktop in the tree and on disk.
    const QString folderPath = root.absoluteFilePath(folder);
    if (!root.mkdir(folder)) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, folderPath,
                             QStringLiteral("serious interface error, folder does not exist!"));
        return false;
    }
    // From here a failure takes the new folder away again.
    QJsonObject document;
    if (!writeNewDesktop(document, folder, folderPath, desktopCode)) {
        RemoveTree(folderPath);
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, desktopCode, QStringLiteral("failed to create"));
        return false;
    }
    // Removing the folder also takes away the "Desktop.xml" that writeNewDesktop had written into
    // it.
    if (!addDesktopToList(mDesktopList, document, folder)) {
        RemoveTree(folderPath);
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, folder, QStringLiteral("failed to add"));
        return false;
    }
    // The tree takes the document only after both the write and the list entry have succeeded, so
    // a failure leaves no tree entry.
    mDesktops[folder] = document;
    // Reordered at once and the pending flag cleared, so the new desktop shows at its place
    // without a later save.
    mDesktopList.reorder();
    mDesktopList.mbReorderPending = false;
    emit xDesktopNames();
    emit xRootData();
    return true;
}

// name, else name followed by 0, 1, ...: the first that nothing in the
// desktops root has, a dangling link included.
QString DesktopAdmin::freeFolderName(const QString& name) const
{
    // QFileInfo::exists follows symbolic links, so a dangling link counts as absent; the isSymLink
    // test keeps such a name taken.
    const QDir root(mqsDesktopRoot);
    QString folder = name;
    // The counter is appended to the original name each time: with "Work" and "Work0" present, the
    // loop tries "Work0" and then returns "Work1".
    for (int counter = 0; QFileInfo::exists(root.filePath(folder)) || QFileInfo(root.filePath(folder)).isSymLink();
         ++counter)
        folder = name + QString::number(counter);
    return folder;
}

// The folder of a new desktop: name, made unique among the folders of the
// listed desktops, and free on disk, so that nothing of a folder the list
// does not hold is written into or taken away with it.
QString DesktopAdmin::newDesktopFolder(const QString& name)
{
    QString folder = name;
    // First unique among the nodes of the listed desktops, then free on disk.
    OZRIValidator::makeUniqueNodeKey(mDesktopList, folder);
    return freeFolderName(folder);
}

// The preset document of a new desktop, written to its folder.
bool DesktopAdmin::writeNewDesktop(QJsonObject& document, const QString& folder, const QString& folderPath,
                                   const QString& code)
{
    // The object keeps a pointer to the node, so a local copy is handed over.
    QString node = folder;
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    // The setters act on the object's members: the document is reset, boxed into the members, set,
    // and boxed back out before it is saved.
    desktop.resetJson();
    desktop.boxIntoClassMemberFromDataObject();
    desktop.setDesktop_Extended_ContextFile(mcqsWellKnownDesktopXml);
    // saveDesktop writes to this context path, which places the file inside the new folder.
    desktop.setDesktop_Extended_ContextPath(folderPath + QLatin1Char('/') + mcqsWellKnownDesktopXml);
    desktop.setDesktopDescriptionIdentificationCode(code);
    desktop.setDesktopDescriptionAccessHideEnable(false);
    desktop.setDesktopDescriptionAccessReadOnly(false);
    desktop.setDesktopDescriptionAccessVisible(true);
    // With three desktops listed the new one gets order 4 and so comes last.
    desktop.setDesktopDescriptionPresentationOrder(mDesktopList.mqslOrder.size() + 1);
    // The localised name in every language starts as the code itself.
    for (const QString& lang : LocalisationMap::mqslEnum)
        desktop.getDesktopDescriptionIdentificationLoc().insert(lang, code, mpEventLog);
    desktop.boxOutOfClassMemberToDataObject();
    return saveDesktop(desktop);
}

bool DesktopAdmin::setDesktopNames(QStringList codes)
{
    QStringList unlisted;
    // The list takes the given codes; codes it held that are not among them come back in unlisted.
    mDesktopList.set(codes, unlisted);
    // Deselected first, so that the selection never names a desktop deleted below.
    setSelectedDesktop(QString(), true);
    // Removed without notifying; a single xDesktopNames follows once all changes are done.
    for (const QString& code : unlisted)
        removeDesktopInternal(code, false);
    mDesktopList.reorder();
    mDesktopList.mbReorderPending = false;
    // Each document takes its list entry's new number; codes ["B", "A"] give B order 1 and A order
    // 2.
    for (const QString& code : codes)
        writeDesktopOrder(code);
    emit xDesktopNames();
    emit xRootData();
    return true;
}

// The list entry's order number into the desktop's document in the tree.
void DesktopAdmin::writeDesktopOrder(const QString& code)
{
    PresentationProperties* const entry = mDesktopList.find(code, true);
    if (!entry) {
        mpEventLog->addWarning(kDesktopCode, kSource, __LINE__, code,
                               QStringLiteral("failed to find in a desktop list"));
        return;
    }
    QString node = entry->getNode();
    if (!mDesktops.contains(node)) {
        mpEventLog->addWarning(kDesktopCode, kSource, __LINE__, node, QStringLiteral("failed to find in JSON"));
        return;
    }
    // Bound to the desktops tree, so the order changes only the document in memory; disk follows
    // with a save.
    AutoGenIf_Desktop desktop(&mDesktops, mpDataStore->engine(), mpEventLog, &node, nullptr, true, 1);
    desktop.writeOrder(int(entry->getOrder()));
}

bool DesktopAdmin::copyDesktop(QString qsNewDesktopCode, QString qsExistingDesktopCode)
{
    // The source must be a listed desktop; its node names both its folder and its tree entry.
    PresentationProperties* const source = mDesktopList.find(qsExistingDesktopCode, true);
    if (!source) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, QStringLiteral("invalid"),
                             QStringLiteral("serious interface error, null pointer!"));
        return false;
    }
    if (qsNewDesktopCode.isEmpty()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, QStringLiteral("invalid"),
                             QStringLiteral("new desktop code is empty"));
        return false;
    }
    // As in createDesktop, a taken code becomes a free one before the folder check.
    OZRIValidator::makeUniqueKey(mDesktopList, qsNewDesktopCode);
    if (!isValidFolderCode(qsNewDesktopCode))
        return false;
    if (mDesktopList.mqslOrder.size() >= kMaximalDesktops) {
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, qsNewDesktopCode,
                               QStringLiteral("maximal number of possible desktops reached"));
        return false;
    }
    if (mqsDesktopRoot.isEmpty() || !QDir(mqsDesktopRoot).exists()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsNewDesktopCode,
                             QStringLiteral("serious interface error, folder does not exist!"));
        return false;
    }
    PerformanceDumper timer("@@@ copyDesktop");
    // The new folder is free on disk: a failed copy takes it away again.
    const QString folder = newDesktopFolder(qsNewDesktopCode);
    const QString folderPath = mqsDesktopRoot + QLatin1Char('/') + folder;
    const QString sourceNode = source->getNode();
    // The whole source folder is copied, resource files included, before its document is changed.
    if (!mpDataStore->getDataStoreArchive()->copyFolder(mqsDesktopRoot + QLatin1Char('/') + sourceNode, folderPath,
                                                        false)) {
        RemoveTree(folderPath);
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, folder,
                             QStringLiteral("serious interface error, folder does not exist!"));
        return false;
    }
    // A missing source node yields an empty object here; the contains test below refuses that case
    // before anything is written.
    QJsonObject document = mDesktops.value(sourceNode).toObject();
    if (!mDesktops.contains(sourceNode) || !writeDesktopCopy(document, folder, qsNewDesktopCode)) {
        RemoveTree(folderPath);
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, qsNewDesktopCode, QStringLiteral("serialise failed"));
        return false;
    }
    // The tree takes the copy only after its "Desktop.xml" has been rewritten.
    mDesktops[folder] = document;
    // A refused list entry is only reported: the folder and the tree entry stay, and the call
    // still returns true.
    if (!addDesktopToList(mDesktopList, document, folder))
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, folder, QStringLiteral("missed to add"));
    mDesktopList.reorder();
    mDesktopList.mbReorderPending = false;
    emit xDesktopNames();
    emit xRootData();
    return true;
}

// The copied document under its new code and folder, written over the
// copied "Desktop.xml".
bool DesktopAdmin::writeDesktopCopy(QJsonObject& document, const QString& folder, const QString& code)
{
    // The copy is addressed by its new folder from here on, not by the source's.
    document[mqsContextFolder] = folder;
    QString node = folder;
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    desktop.setDesktopDescriptionIdentificationCode(code);
    desktop.setDesktopDescriptionAccessHideEnable(false);
    desktop.setDesktopDescriptionAccessReadOnly(false);
    desktop.setDesktopDescriptionPresentationOrder(mDesktopList.mqslOrder.size());
    desktop.setDesktop_Extended_ContextFile(mcqsWellKnownDesktopXml);
    // The path points into the new folder, so saveDesktop overwrites the copied file instead of
    // the source's.
    desktop.setDesktop_Extended_ContextPath(mqsDesktopRoot + QLatin1Char('/') + folder + QLatin1Char('/') +
                                            mcqsWellKnownDesktopXml);
    desktop.boxOutOfClassMemberToDataObject();
    return saveDesktop(desktop);
}

// The list entry is re-keyed first; only then does the map follow, so a
// code held by another desktop never takes over that desktop's links. A
// renamed selected desktop stays selected under its new code.
bool DesktopAdmin::renameDesktop(QString qsNewDesktopCode, QString qsDesktopCode)
{
    // An empty code stands for the selected desktop.
    const QString oldCode = qsDesktopCode.isEmpty() ? mDesktopList.mqsSelectedKey : qsDesktopCode;
    // Renaming to the same code changes nothing and counts as success.
    if (qsNewDesktopCode == oldCode) {
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, qsNewDesktopCode,
                               QStringLiteral("rename: equal both new and old codes (operation skipped)"));
        return true;
    }
    if (oldCode.isEmpty() || qsNewDesktopCode.isEmpty()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, QStringLiteral("invalid"),
                             oldCode.isEmpty() ? QStringLiteral("old user code is empty")
                                               : QStringLiteral("new user code is empty"));
        return false;
    }
    PresentationProperties* const entry = mDesktopList.replaceKey(qsNewDesktopCode, oldCode);
    if (entry) {
        mLinkListMap.renameDesktopCode(qsNewDesktopCode, oldCode);
        followRenamedSelection(qsNewDesktopCode, oldCode);
    }
    // The folder keeps its name; only the code inside the document changes.
    if (!entry || !mDesktops.contains(entry->getNode())) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, oldCode, QStringLiteral("failed to replace"));
        return false;
    }
    PerformanceDumper timer("@@@ renameUser");
    QString node = entry->getNode();
    AutoGenIf_Desktop desktop(&mDesktops, mpDataStore->engine(), mpEventLog, &node, nullptr, true, 1);
    desktop.boxIntoClassMemberFromDataObject();
    desktop.setDesktopDescriptionIdentificationCode(qsNewDesktopCode);
    desktop.boxOutOfClassMemberToDataObject();
    const bool saved = saveDesktop(desktop);
    // followRenamedSelection has already moved the selection to the new code, so the selected
    // object is reloaded from the tree to show it.
    if (mDesktopList.mqsSelectedKey == qsNewDesktopCode)
        mDesktop.boxIntoClassMemberFromDataObject();
    // Users follow the new code only when the desktop itself was saved.
    if (saved)
        renameUserDesktops(qsNewDesktopCode, oldCode);
    emit xDesktopNames();
    return saved;
}

// The selection keeps its node and takes the new code. The collection file
// names the new code from the next selection on.
void DesktopAdmin::followRenamedSelection(const QString& newCode, const QString& oldCode)
{
    if (mDesktopList.mqsSelectedKey != oldCode)
        return;
    // The node stays as it is, so the selected object keeps addressing the same document.
    mDesktopList.mqsSelectedKey = newCode;
    emit xSelectedDesktop();
}

// The first entry of each user's desktop list that names the old code
// takes the new one; each changed user is saved.
void DesktopAdmin::renameUserDesktops(const QString& newCode, const QString& oldCode)
{
    OZRISortedList& users = mpDataStore->userList();
    // Iterates over a copy of the order, so a change to the user list during the loop does not
    // disturb it.
    for (const QString& userCode : QStringList(users.mqslOrder)) {
        PresentationProperties* const entry = users.find(userCode, true);
        if (!entry)
            continue;
        QStringList desktops = readUserDesktops(entry->getNode());
        // Only the first match changes: ["A", "B", "A"] with A renamed to C becomes ["C", "B",
        // "A"].
        const int index = desktops.indexOf(oldCode);
        if (index < 0)
            continue;
        desktops[index] = newCode;
        writeUserDesktops(userCode, entry->getNode(), desktops);
    }
}

bool DesktopAdmin::removeDesktop(QString qsDesktopCode)
{
    // Taken before the removal, which drops the list entry and its selection key.
    const bool selected = qsDesktopCode == mDesktopList.mqsSelectedKey;
    if (!removeDesktopInternal(qsDesktopCode, true))
        return false;
    // The selection is cleared only after a removal that succeeded.
    if (selected)
        setSelectedDesktop(QString(), true);
    return true;
}

// Only a node that is one plain entry of the desktops root is deleted, and
// never through a symbolic link.
bool DesktopAdmin::removeDesktopInternal(const QString& qsDesktopCode, bool notify)
{
    PresentationProperties* const entry = mDesktopList.find(qsDesktopCode, true);
    if (!entry) {
        mpEventLog->addWarning(kDesktopCode, kSource, __LINE__, qsDesktopCode,
                               QStringLiteral("removing desktop failed"));
        return false;
    }
    const QString node = entry->getNode();
    // An empty node, ".", ".." or a path with a slash would make the folder below name the root,
    // its parent or a deeper path.
    const bool plain = !node.isEmpty() && node != QLatin1String(".") && node != QLatin1String("..") &&
                       !node.contains(QLatin1Char('/'));
    // A read-only desktop is never removed, nor one whose node has no tree entry.
    if (entry->getReadOnly() || !mDesktops.contains(node) || !plain) {
        mpEventLog->addWarning(kDesktopCode, kSource, __LINE__, qsDesktopCode, QStringLiteral("cannot remove desktop"));
        return false;
    }
    const QString folder = mqsDesktopRoot + QLatin1Char('/') + node;
    const QFileInfo folderInfo(folder);
    // For a symbolic link nothing on disk is touched; the tree entry and the list entry still go.
    if (!folderInfo.isSymLink()) {
        // "Desktop.xml" goes first; a node that is a plain file rather than a folder loses only
        // that file.
        QFile::remove(folder + QLatin1Char('/') + mcqsWellKnownDesktopXml);
        if (folderInfo.isDir())
            RemoveTree(folder);
    }
    mDesktops.remove(node);
    emit xRootData();
    mDesktopList.remove(qsDesktopCode, true, true);
    // The desktop's links leave the map together with its code.
    mLinkListMap.removeDesktopCode(qsDesktopCode);
    if (notify)
        emit xDesktopNames();
    return true;
}

bool DesktopAdmin::removeDesktopLink(QString qsDesktopLinkCode)
{
    // An empty code removes nothing.
    if (qsDesktopLinkCode.isEmpty())
        return false;
    // Both selections are taken before the removal can clear them.
    const QString selectedLink = mDesktopLinkList.mqsSelectedKey;
    const QString selectedDesktop = mDesktopList.mqsSelectedKey;
    if (!removeDesktopLinkInternal(qsDesktopLinkCode, true))
        return false;
    if (selectedLink == qsDesktopLinkCode)
        setSelectedDesktopLink(QString());
    if (!selectedDesktop.isEmpty()) {
        // Selected anew without the leaving step, so that "dll" is rebuilt.
        mDesktopList.mqsSelectedKey.clear();
        setSelectedDesktop(selectedDesktop, true);
    }
    // The earlier link selection is restored in the rebuilt "dll" unless that link was the one
    // removed.
    if (!selectedLink.isEmpty() && selectedLink != qsDesktopLinkCode)
        setSelectedDesktopLink(selectedLink);
    return true;
}

bool DesktopAdmin::removeSelectedDesktopLink()
{
    if (mDesktopLinkList.mqsSelectedKey.isEmpty())
        return false;
    return removeDesktopLink(mDesktopLinkList.mqsSelectedKey);
}

bool DesktopAdmin::removeDesktopLinkInternal(const QString& qsDesktopLinkCode, bool notify)
{
    if (mbDebug)
        qDebug("Removing link: %s", qUtf8Printable(qsDesktopLinkCode));
    PresentationProperties* const entry = mDesktopLinkList.find(qsDesktopLinkCode, true);
    if (!entry) {
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, qsDesktopLinkCode,
                               QStringLiteral("removing link failed"));
        return false;
    }
    // A read-only link, or one whose desktop has no tree entry, is refused.
    if (entry->getReadOnly() || !mDesktops.contains(entry->getNode())) {
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, qsDesktopLinkCode, QStringLiteral("cannot remove"));
        return false;
    }
    QString node = entry->getNode();
    // The entry's level-A index is the link's position in the desktop's link array.
    int index = entry->getLevelAIndex();
    AutoGenIf_Link link(&mDesktops, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, true, 1);
    // The link is only marked removed, so the array indices the other entries hold stay valid; the
    // change lives in the tree until a save.
    link.writeValue(kKeyDesktopListLinkArrayEntryRemoved, index, true);
    mDesktopLinkList.remove(qsDesktopLinkCode, true, true);
    // Links in "dll" belong to the selected desktop, so the map entry is taken from under its
    // code.
    mLinkListMap.removeLinkCode(mDesktopList.mqsSelectedKey, qsDesktopLinkCode);
    if (notify)
        emit xDesktopLinkNames();
    return true;
}
