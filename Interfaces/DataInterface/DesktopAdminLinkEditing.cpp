/*
 * Edits the links of a desktop: it sets their order, creates one, copies one within the selected
 * desktop or into another desktop, and renames one. Each edit that adds or changes a link takes a
 * copy of the desktop's JSON document from mDesktops. It reaches the link element through an
 * AutoGenIf_Link given the node and the link's array index, saves with saveDesktop, and only then
 * puts the copy back into mDesktops. Create, copy and rename check that the desktop code is the
 * selected key, since mDesktopLinkList entries and their array indices belong to the selected
 * desktop. Edits that touch mDesktopLinkList finish by reordering it and emitting
 * xDesktopLinkNames.
 */
#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PresentationProperties.h"

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DesktopAdmin");
const QString kInvalid = QStringLiteral("invalid");
// Keys under the desktop node: "List" holds the "Link" array whose elements are the desktop's
// links.
const QString kList = QStringLiteral("List");
const QString kLink = QStringLiteral("Link");
const int kDesktopCode = 36;
const int kInterfaceCode = 26;

} // namespace

// Takes codes, in their new order, as the whole link list; the codes that set puts into unlisted
// are removed, then the selection is cleared. Always returns true.
bool DesktopAdmin::setDesktopLinkNames(QStringList codes)
{
    QStringList unlisted;
    mDesktopLinkList.set(codes, unlisted);
    for (const QString& code : unlisted)
        removeDesktopLinkInternal(code, false);
    setSelectedDesktopLink(QString());
    mDesktopLinkList.reorder();
    mDesktopLinkList.mbReorderPending = false;
    // The desktop code comes from mDesktop, the loaded desktop, not from an argument; it keys the
    // map records updated below.
    const QString desktopCode = mDesktop.getDesktopDescriptionIdentificationCode();
    // Each code's order number goes into its link element and map record; a code missing from the
    // list or the tree is logged and skipped, not fatal.
    for (const QString& code : codes)
        writeLinkOrder(desktopCode, code);
    mLinkListMap.reorderedDesktopLinks(desktopCode);
    emit xDesktopLinkNames();
    emit xRootData();
    return true;
}

// The list entry's order number into the link element in the tree and into
// the link's record of the map.
void DesktopAdmin::writeLinkOrder(const QString& desktopCode, const QString& code)
{
    PresentationProperties* const entry = mDesktopLinkList.find(code, true);
    if (!entry) {
        mpEventLog->addWarning(kDesktopCode, kSource, __LINE__, code,
                               QStringLiteral("failed to find in a desktop link list"));
        return;
    }
    QString node = entry->getNode();
    if (!mDesktops.contains(node)) {
        mpEventLog->addWarning(kDesktopCode, kSource, __LINE__, node, QStringLiteral("failed to find in JSON"));
        return;
    }
    int index = entry->getLevelAIndex();
    // This accessor is built on mDesktops itself, not on a copy, and with the arguments true and 1
    // unlike the other edits, so writeOrder changes the cached tree directly; neither this method
    // nor setDesktopLinkNames calls saveDesktop.
    AutoGenIf_Link link(&mDesktops, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, true, 1);
    link.writeOrder(int(entry->getOrder()));
    // The map record is looked up by the code stored in the element; when none is found only the
    // tree changes.
    PresentationProperties* const mapped = mLinkListMap.getLinkPropertyByDesktopLinkCode(desktopCode, link.readStoredCode());
    if (!mapped)
        return;
    // The record is rebuilt as a whole from the link's members, so it takes the new order along
    // with every other value.
    link.boxIntoClassMemberFromDataObject();
    *mapped = PresentationProperties(link, false, false, nullptr);
}

bool DesktopAdmin::createDesktopLink(QString qsDesktopCode, QString qsDesktopLinkCode, LinkType typeOfLink,
                                     QString qsLink)
{
    if (qsDesktopLinkCode.isEmpty()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, kInvalid, QStringLiteral("New qsDesktopLinkCode is empty"));
        return false;
    }
    if (qsDesktopCode != mDesktopList.mqsSelectedKey) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsDesktopCode,
                             QStringLiteral("can proceed only for a selected desktop"));
        return false;
    }
    // Only reached for the selected desktop; an empty link code or another desktop is refused with
    // an error before any lookup.
    PresentationProperties* const entry = mDesktopList.find(qsDesktopCode, true);
    if (!entry) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsDesktopCode, QStringLiteral("missed user code key"));
        return false;
    }
    QString node = entry->getNode();
    if (!mDesktops.contains(node))
        return false;
    QJsonObject document = mDesktops.value(node).toObject();
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    // With index -1 the reader only fetches the link array; its size becomes the index of the new
    // element, e.g. 4 links give index 4, one past the end.
    int index = -1;
    {
        AutoGenIf_Link reader(&document, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, false, 0);
        QJsonArray links;
        readDesktopLinkArray(reader, links);
        index = links.size();
    }
    // makeUniqueKey may change qsDesktopLinkCode, so the code written into the element and the
    // list entry is the adjusted one.
    OZRIValidator::makeUniqueKey(mDesktopLinkList, qsDesktopLinkCode);
    {
        AutoGenIf_Link link(&document, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, false, 0);
        // resetJson starts the element from presets; Orig and Path both get qsLink, and every
        // language's name is the code itself.
        link.resetJson();
        link.boxIntoClassMemberFromDataObject();
        link.setDesktopListLinkResourceOrig(qsLink);
        link.setDesktopListLinkResourcePath(qsLink);
        link.setDesktopListLinkResourceType(linkTypeName(typeOfLink));
        for (const QString& lang : LocalisationMap::mqslEnum)
            link.getDesktopListLinkDescriptionIdentificationLoc().insert(lang, qsDesktopLinkCode, mpEventLog);
        link.setDesktopListLinkDescriptionIdentificationCode(qsDesktopLinkCode);
        // Order is one past the listed count: with 4 links in the list the new one gets 5.
        link.setDesktopListLinkDescriptionPresentationOrder(mDesktopLinkList.mqslOrder.size() + 1);
        link.boxOutOfClassMemberToDataObject();
    }
    // The document is saved before it replaces the cached copy in mDesktops, so a failed save
    // leaves the cache as it was.
    if (!saveDesktop(desktop))
        return false;
    mDesktops[node] = document;
    if (!addDesktopLinkToList(mDesktopLinkList, document, node, qsDesktopCode, index)) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, node, QStringLiteral("failed to add"));
        return false;
    }
    // The list is reordered at once, so no reorder is left pending.
    mDesktopLinkList.reorder();
    mDesktopLinkList.mbReorderPending = false;
    emit xDesktopLinkNames();
    return true;
}

// The two codes every link copy needs.
bool DesktopAdmin::linkCopyChecked(const QString& existingLinkCode, const QString& newLinkCode)
{
    if (existingLinkCode.isEmpty()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, kInvalid, QStringLiteral("DesktopLinkCode is empty"));
        return false;
    }
    if (newLinkCode.isEmpty()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, kInvalid,
                             QStringLiteral("new DesktopLinkCode code is empty"));
        return false;
    }
    return true;
}

// The array with the element appended becomes the only member "Link" of a
// fresh "List" of the document's desktop.
void DesktopAdmin::appendLink(QJsonObject& document, QJsonArray& links, const QJsonValue& element)
{
    links.append(element);
    QJsonObject desktop = document.value(mqsWellKnownDesktopNode).toObject();
    desktop[kList] = QJsonObject{{kLink, links}};
    document[mqsWellKnownDesktopNode] = desktop;
}

bool DesktopAdmin::copyDesktopLink(QString qsDesktopCode, QString qsExistingDesktopLinkCode,
                                   QString qsNewDesktopLinkCode)
{
    if (!linkCopyChecked(qsExistingDesktopLinkCode, qsNewDesktopLinkCode))
        return false;
    QString hint;
    // The checks run in this order and only the first failing one is reported, always with the
    // desktop code as the subject.
    if (qsDesktopCode != mDesktopList.mqsSelectedKey)
        hint = QStringLiteral("can proceed only for a selected desktop");
    else if (!mDesktopList.find(qsDesktopCode, true))
        hint = QStringLiteral("missed desktop code key");
    else if (!mDesktopLinkList.find(qsExistingDesktopLinkCode, true))
        hint = QStringLiteral("missed DesktopLinkCode code key");
    if (!hint.isEmpty()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsDesktopCode, hint);
        return false;
    }
    QString node = mDesktopList.find(qsDesktopCode, true)->getNode();
    if (!mDesktops.contains(node))
        return false;
    QJsonObject document = mDesktops.value(node).toObject();
    // The array index comes from the selected desktop's list entry; the bounds check below turns
    // an index outside the array into false without a report.
    int index = mDesktopLinkList.find(qsExistingDesktopLinkCode, true)->getLevelAIndex();
    QJsonArray links;
    {
        AutoGenIf_Link reader(&document, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, false, 0);
        readDesktopLinkArray(reader, links);
    }
    if (index < 0 || index >= links.size())
        return false;
    // The element is copied whole, resource and localised names included; only code and order are
    // rewritten. With 3 links the copy lands at index 3 and gets order 4.
    appendLink(document, links, links.at(index));
    index = links.size() - 1;
    {
        AutoGenIf_Link link(&document, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, false, 0);
        link.boxIntoClassMemberFromDataObject();
        // The new code is made unique among the selected desktop's list before it is written.
        OZRIValidator::makeUniqueKey(mDesktopLinkList, qsNewDesktopLinkCode);
        link.setDesktopListLinkDescriptionIdentificationCode(qsNewDesktopLinkCode);
        link.setDesktopListLinkDescriptionPresentationOrder(links.size());
        link.boxOutOfClassMemberToDataObject();
    }
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    if (!saveDesktop(desktop))
        return false;
    mDesktops[node] = document;
    if (!addDesktopLinkToList(mDesktopLinkList, document, node, qsDesktopCode, index)) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, mDesktopList.mqsSelectedKey,
                             QStringLiteral("missed to add DesktopLink"));
        return false;
    }
    mDesktopLinkList.reorder();
    mDesktopLinkList.mbReorderPending = false;
    emit xDesktopLinkNames();
    return true;
}

// Neither "dll" nor the map learns of the copy: the target's lists are
// built when it is selected or at the next start-up.
bool DesktopAdmin::copyDesktopLinkAtLocation(QString qsDesktopCode, QString qsExistingDesktopLinkCode,
                                             QString qsotherDesktopCode, QString qsNewDesktopLinkCode)
{
    if (!linkCopyChecked(qsExistingDesktopLinkCode, qsNewDesktopLinkCode))
        return false;
    // Both desktop codes must be given; the empty one is named in the error, the source desktop
    // first.
    if (qsDesktopCode.isEmpty() || qsotherDesktopCode.isEmpty()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, kInvalid,
                             qsDesktopCode.isEmpty() ? QStringLiteral("DesktopCode code is empty")
                                                     : QStringLiteral("other DesktopLinkCode is empty"));
        return false;
    }
    PresentationProperties* const sourceEntry = mDesktopList.find(qsDesktopCode, true);
    PresentationProperties* const targetEntry = mDesktopList.find(qsotherDesktopCode, true);
    PresentationProperties* const linkEntry = mDesktopLinkList.find(qsExistingDesktopLinkCode, true);
    if (!sourceEntry || !targetEntry || !linkEntry) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsDesktopCode,
                             !sourceEntry || !targetEntry ? QStringLiteral("missed desktop code key")
                                                          : QStringLiteral("missed DesktopLinkCode code key"));
        return false;
    }
    QString sourceNode = sourceEntry->getNode();
    QString targetNode = targetEntry->getNode();
    if (!mDesktops.contains(sourceNode) || !mDesktops.contains(targetNode))
        return false;
    QJsonObject source = mDesktops.value(sourceNode).toObject();
    QJsonObject target = mDesktops.value(targetNode).toObject();
    int index = linkEntry->getLevelAIndex();
    QJsonArray sourceLinks;
    QJsonArray targetLinks;
    {
        AutoGenIf_Link sourceReader(&source, mpDataStore->engine(), mpEventLog, &sourceNode, &index, nullptr, false, 0);
        readDesktopLinkArray(sourceReader, sourceLinks);
        AutoGenIf_Link targetReader(&target, mpDataStore->engine(), mpEventLog, &targetNode, &index, nullptr, false, 0);
        readDesktopLinkArray(targetReader, targetLinks);
    }
    if (index < 0 || index >= sourceLinks.size())
        return false;
    // The target's links are gathered into a temporary sorted list so the new code is made unique
    // against the target desktop's codes, not the selected one's; a link that fails to enter it is
    // logged and the loop goes on.
    OZRISortedList targetList(QStringLiteral("desktoplink_temp"), mpEventLog, this);
    for (int i = 0; i < targetLinks.size(); ++i) {
        if (!addDesktopLinkToList(targetList, target, targetNode, qsotherDesktopCode, i))
            mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsNewDesktopLinkCode,
                                 QStringLiteral("missed to add desktopLink"));
    }
    OZRIValidator::makeUniqueKey(targetList, qsNewDesktopLinkCode);
    // Appended at the end of the target's array: with 2 target links the copy gets index 2 and
    // order 3.
    appendLink(target, targetLinks, sourceLinks.at(index));
    index = targetLinks.size() - 1;
    {
        AutoGenIf_Link link(&target, mpDataStore->engine(), mpEventLog, &targetNode, &index, nullptr, false, 0);
        link.boxIntoClassMemberFromDataObject();
        link.setDesktopListLinkDescriptionIdentificationCode(qsNewDesktopLinkCode);
        link.setDesktopListLinkDescriptionPresentationOrder(targetLinks.size());
        link.boxOutOfClassMemberToDataObject();
    }
    AutoGenIf_Desktop desktop(&target, mpDataStore->engine(), mpEventLog, &targetNode, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    if (!saveDesktop(desktop))
        return false;
    // Only the target's document is saved and cached; the source is read, never written.
    mDesktops[targetNode] = target;
    emit xDesktopLinkNames();
    return true;
}

bool DesktopAdmin::renameDesktopLink(QString qsDesktopCode, QString qsExistingDesktopLinkCode, QString qsNewLinkCode)
{
    // This code, from the loaded desktop, serves only as the subject of the warning below.
    const QString desktopCode = mDesktop.getDesktopDescriptionIdentificationCode();
    if (mDesktopList.mqsSelectedKey.isEmpty() || qsDesktopCode != mDesktopList.mqsSelectedKey) {
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, desktopCode,
                               mDesktopList.mqsSelectedKey.isEmpty()
                                   ? QStringLiteral("rename DesktopLink: no Desktop choosen ")
                                   : QStringLiteral("rename DesktopLink: choosen Desktop is not selected Desktop"));
        return false;
    }
    // Equal codes end early with true, before the emptiness check, so two equal codes succeed
    // without changing anything.
    if (qsExistingDesktopLinkCode == qsNewLinkCode) {
        mpEventLog->addWarning(kInterfaceCode, kSource, __LINE__, qsNewLinkCode,
                               QStringLiteral("rename: equal both new and old codes (operation skipped)"));
        return true;
    }
    if (qsExistingDesktopLinkCode.isEmpty() || qsNewLinkCode.isEmpty()) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, kInvalid,
                             qsExistingDesktopLinkCode.isEmpty() ? QStringLiteral("old Desktoplink code is empty")
                                                                 : QStringLiteral("new Desktoplink code is empty"));
        return false;
    }
    // replaceKey takes the new code first and the old second and gives the renamed entry or null;
    // the map's rename uses the same argument order.
    PresentationProperties* const entry = mDesktopLinkList.replaceKey(qsNewLinkCode, qsExistingDesktopLinkCode);
    mLinkListMap.renameDesktopLinkCode(qsDesktopCode, qsNewLinkCode, qsExistingDesktopLinkCode);
    if (!entry || !mDesktops.contains(entry->getNode())) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsExistingDesktopLinkCode,
                             QStringLiteral("failed to replace"));
        return false;
    }
    QString node = entry->getNode();
    int index = entry->getLevelAIndex();
    QJsonObject document = mDesktops.value(node).toObject();
    {
        // Only the element's code changes; its order and array position stay, so the list entry's
        // index still addresses it.
        AutoGenIf_Link link(&document, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, false, 0);
        link.boxIntoClassMemberFromDataObject();
        link.setDesktopListLinkDescriptionIdentificationCode(qsNewLinkCode);
        link.boxOutOfClassMemberToDataObject();
    }
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    if (!saveDesktop(desktop))
        return false;
    mDesktops[node] = document;
    emit xDesktopLinkNames();
    return true;
}
