/*
 * Selection of a desktop and of one of its links. setSelectedDesktop first writes the leaving
 * desktop's order and the data store's selected user, material and program back into its document
 * and saves it. It then enters the new desktop or clears the selection. Entering points the
 * selected key and node at the desktop, parses its data folder when there is a hierarchy, restores
 * its selected user and rebuilds "dll" from its document. The two refreshObjectPropertiess
 * overloads copy mDesktop's or mLink's values into the matching list entries once their data
 * object is set.
 */
#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/PresentationProperties.h"

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DesktopAdmin");
const int kDesktopCode = 36;

} // namespace

bool DesktopAdmin::setSelectedDesktop(QString qsDesktopCode)
{
    return setSelectedDesktop(qsDesktopCode, true);
}

bool DesktopAdmin::setSelectedDesktop(const QString& qsDesktopCode, bool notify)
{
    // Reselecting the current code returns true without saving or emitting. Clearing while nothing
    // is selected does nothing at all.
    if (qsDesktopCode == mDesktopList.mqsSelectedKey)
        return true;
    // The old desktop is left before the new code is looked up. So its state is saved even when
    // the new code is unknown and the selection ends up cleared.
    leaveSelectedDesktop();
    bool result = true;
    PresentationProperties* const entry =
        qsDesktopCode.isEmpty() ? nullptr : mDesktopList.find(qsDesktopCode, true);
    if (entry) {
        result = enterDesktop(qsDesktopCode, entry->getNode());
    } else {
        // An empty code is a plain deselect and still returns true. An unknown code is logged and
        // returns false, and it also leaves nothing selected.
        if (!qsDesktopCode.isEmpty()) {
            mpEventLog->addError(kDesktopCode, kSource, __LINE__, qsDesktopCode, QStringLiteral("failed to find"));
            result = false;
        }
        deselectDesktop();
    }
    // With notify false the selection changes without either signal. printDifficulties still runs.
    if (notify) {
        emit xDesktopLinkNames();
        emit xSelectedDesktop();
    }
    printDifficulties(QStringLiteral("'%1'").arg(qsDesktopCode));
    return result;
}

// The desktop object still stands for the leaving desktop. A desktop whose
// entry or document is gone (removed) gets nothing written back.
void DesktopAdmin::leaveSelectedDesktop()
{
    const QString& code = mDesktopList.mqsSelectedKey;
    if (code.isEmpty())
        return;
    PresentationProperties* const entry = mDesktopList.find(code, true);
    if (!entry || !mDesktops.contains(mDesktopList.mqsSelectedNode))
        return;
    // The document takes the list entry's order, so the saved document keeps the desktop's current
    // position.
    mDesktop.setDesktopDescriptionPresentationOrder(int(entry->getOrder()));
    mDesktop.setDesktopSelectedUser(mpDataStore->getSelectedUser());
    mDesktop.setDesktopSelectedMaterial(mpDataStore->getSelectedMaterial());
    mDesktop.setDesktopSelectedProgram(mpDataStore->getSelectedProgram());
    // The values set above go into the data object before saveDesktop writes it.
    mDesktop.boxOutOfClassMemberToDataObject();
    saveDesktop(mDesktop);
}

bool DesktopAdmin::enterDesktop(const QString& code, const QString& node)
{
    // Key and node are set before mDesktop is boxed in and before anything below reads the
    // selection.
    mDesktopList.mqsSelectedKey = code;
    mDesktopList.mqsSelectedNode = node;
    mDesktop.boxIntoClassMemberFromDataObject();
    if (mbHasDesktopHierarchy)
        mpDataStore->parseDataFolder(mqsDesktopRoot + QLatin1Char('/') + node, true);
    // The data store's user comes from the entered desktop's saved selection, after its data
    // folder is parsed.
    mpDataStore->setSelectedUser(mDesktop.getDesktopSelectedUser());
    mCollectionObject.setDesktopCollectionSelectedDesktop(code);
    mCollectionObject.boxOutOfClassMemberToDataObject();
    registerUpperAdmin();
    saveDesktopHierarchy();
    mDesktop.clearResult();
    // Clearing the link selection first leaves no link of the previous desktop selected. If one
    // was selected, xSelectedDesktopLink is emitted.
    setSelectedDesktopLink(QString());
    mDesktopLinkList.clear();
    return buildLinkList(code, node);
}

// "dll" from the document of node: nothing to add without links; false
// when the document has no desktop or a link could not be added.
bool DesktopAdmin::buildLinkList(const QString& code, const QString& node)
{
    const QJsonObject document = mDesktops.value(node).toObject();
    // A document without the well-known desktop node fails and leaves "dll" empty.
    if (document.value(mqsWellKnownDesktopNode).toObject().isEmpty()) {
        mpEventLog->addError(kDesktopCode, kSource, __LINE__, code, QStringLiteral("missed to add link"));
        return false;
    }
    QJsonObject data = document;
    QString nodeRef = node;
    int index = -1;
    AutoGenIf_Link reader(&data, mpDataStore->engine(), mpEventLog, &nodeRef, &index, nullptr, false, 0);
    QJsonArray links;
    readDesktopLinkArray(reader, links);
    bool result = true;
    // Each link index is added from the unchanged document. A failed one is logged and the rest
    // are still added; reorder runs once after the loop.
    for (int i = 0; i < links.size(); ++i) {
        if (!addDesktopLinkToList(mDesktopLinkList, document, node, code, i)) {
            mpEventLog->addError(kDesktopCode, kSource, __LINE__, code, QStringLiteral("missed to add link"));
            result = false;
        }
    }
    mDesktopLinkList.reorder();
    mDesktopLinkList.mbReorderPending = false;
    return result;
}

void DesktopAdmin::deselectDesktop()
{
    // Every selection of the admin is cleared, and the data store's user is cleared too.
    mDesktopList.mqsSelectedKey.clear();
    mDesktopList.mqsSelectedNode.clear();
    mDesktop.clearResult();
    mLink.clearResult();
    mpDataStore->setSelectedUser(QString());
    setSelectedDesktopLink(QString());
    mDesktopLinkList.clear();
}

bool DesktopAdmin::setSelectedDesktopLink(QString qsDesktopLinkCode)
{
    if (qsDesktopLinkCode == mDesktopLinkList.mqsSelectedKey)
        return true;
    bool result = true;
    PresentationProperties* const entry =
        qsDesktopLinkCode.isEmpty() ? nullptr : mDesktopLinkList.find(qsDesktopLinkCode, true);
    if (entry) {
        mDesktopLinkList.mqsSelectedKey = qsDesktopLinkCode;
        mDesktopLinkList.mqsSelectedNode = entry->getNode();
        mDesktopLinkList.miSelectedIndex = entry->getLevelAIndex();
        mLink.boxIntoClassMemberFromDataObject();
    } else {
        if (!qsDesktopLinkCode.isEmpty()) {
            mpEventLog->addError(kDesktopCode, kSource, __LINE__, qsDesktopLinkCode,
                                 QStringLiteral("failed to find the desktop link"));
            result = false;
        }
        mDesktopLinkList.mqsSelectedKey.clear();
        mDesktopLinkList.mqsSelectedNode.clear();
        mLink.clearResult();
    }
    // Emitted on every change, clearing and failed lookups included.
    emit xSelectedDesktopLink();
    return result;
}

PresentationProperties* DesktopAdmin::getDesktopProperties(QString qsDesktopCode)
{
    return qsDesktopCode.isEmpty() ? nullptr : mDesktopList.find(qsDesktopCode, false);
}

QString DesktopAdmin::getDesktopNode(QString qsDesktopCode)
{
    PresentationProperties* const entry = qsDesktopCode.isEmpty() ? nullptr : mDesktopList.find(qsDesktopCode, true);
    return entry ? entry->getNode() : QString();
}

PresentationProperties* DesktopAdmin::getDesktopLinkProperties(QString qsDesktopLinkCode)
{
    return qsDesktopLinkCode.isEmpty() ? nullptr : mDesktopLinkList.find(qsDesktopLinkCode, false);
}

void DesktopAdmin::refreshObjectPropertiess(AutoGenIf_Desktop& objRef, bool bDataObjectSet)
{
    // Only mDesktop itself, with its data object set, refreshes an entry. Any other
    // AutoGenIf_Desktop, such as the one built in finishLinkImport, is ignored.
    if (!bDataObjectSet || &objRef != &mDesktop)
        return;
    PresentationProperties* const entry = mDesktopList.find(mDesktopList.mqsSelectedKey, true);
    if (!entry)
        return;
    // The entry is overwritten whole with values built from the object.
    const PresentationProperties refreshed(objRef, false, false, nullptr);
    *entry = refreshed;
}

void DesktopAdmin::refreshObjectPropertiess(AutoGenIf_Link& objRef, bool bDataObjectSet)
{
    if (!bDataObjectSet || &objRef != &mLink)
        return;
    const PresentationProperties refreshed(objRef, false, false, nullptr);
    const QString& linkCode = mDesktopLinkList.mqsSelectedKey;
    PresentationProperties* const entry = mDesktopLinkList.find(linkCode, true);
    if (entry)
        *entry = refreshed;
    // The same values go to the map entry under the selected desktop and link codes. The list
    // entry and the map entry are each updated only if found.
    PresentationProperties* const mapped =
        mLinkListMap.getLinkPropertyByDesktopLinkCode(mDesktopList.mqsSelectedKey, linkCode);
    if (mapped)
        *mapped = refreshed;
}

bool DesktopAdmin::validateSelectedDesktop()
{
    const int interfaceCode = 26;
    PresentationProperties* const entry = mDesktopList.mqsSelectedKey.isEmpty()
        ? nullptr
        : mDesktopList.find(mDesktopList.mqsSelectedKey, true);
    // Validation runs on a copy of the selected desktop's document.
    if (entry && mDesktops.contains(entry->getNode())) {
        QJsonObject document = mDesktops.value(entry->getNode()).toObject();
        return mpDataStore->validateDesktop(document);
    }
    // A selected entry whose node is missing from mDesktops logs two warnings, one naming the node
    // and one saying no desktop is selected.
    if (entry)
        mpEventLog->addWarning(interfaceCode, kSource, __LINE__, entry->getNode(),
                               QStringLiteral("failed to iterate the node"));
    mpEventLog->addWarning(interfaceCode, kSource, __LINE__, QStringLiteral("?"), QStringLiteral("no desktop selected"));
    return false;
}
