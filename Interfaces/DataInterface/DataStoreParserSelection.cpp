// The selection path user -> material or template -> program, the list
// entries of one user's items, the order setters, the removal of users and
// materials and the lookups of list entries.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace {

// The same folder, spelt either way: as written, or with every link
// resolved.
bool sameFolder(const QFileInfo& folder, const QString& other)
{
    if (other.isEmpty())
        return false;
    const QFileInfo otherInfo(other);
    if (QDir::cleanPath(folder.absoluteFilePath()) == QDir::cleanPath(otherInfo.absoluteFilePath()))
        return true;
    const QString canonical = folder.canonicalFilePath();
    return !canonical.isEmpty() && canonical == otherInfo.canonicalFilePath();
}

} // namespace

// --- Selection -------------------------------------------------------------

bool DataStoreParser::setSelectedUser(QString qsUserCode)
{
    // Reselecting the user who is already selected returns at once. The lists are not refilled and
    // no signal is emitted, so a stale list is only rebuilt by passing through another selection
    // first.
    if (qsUserCode == mUserList.mqsSelectedKey)
        return true;
    bool result = true;
    bool found = false;
    // An empty code means no user is selected: the selection is cleared and the results of all
    // four levels are reset.
    if (qsUserCode.isEmpty()) {
        mUserList.mqsSelectedKey.clear();
        mUserList.mqsSelectedNode.clear();
        clearUserLevel();
    } else if (PresentationProperties* entry = mUserList.find(qsUserCode, false)) {
        // The key and node are stored before the user is boxed. Only the lower levels' results are
        // cleared, because the material, template and program selections are reset just below.
        mUserList.mqsSelectedKey = qsUserCode;
        mUserList.mqsSelectedNode = entry->getNode();
        mUser.boxIntoClassMemberFromDataObject();
        mMaterial.clearResult();
        mTemplate.clearResult();
        mProgram.unloadCurve();
        found = true;
    } else {
        // For an unknown code, the old selection is dropped and the miss is reported. The method
        // still runs the full reset below and returns false.
        mUserList.mqsSelectedKey.clear();
        mUserList.mqsSelectedNode.clear();
        report(true, __LINE__, qsUserCode, QStringLiteral("failed to find"));
        clearUserLevel();
        result = false;
    }
    // The lower selections are cleared on every path that passes the early return. Each of these
    // setters returns at once when its selection is already empty, so it emits nothing in that
    // case.
    setSelectedMaterial(QString());
    setSelectedTemplate(QString());
    setSelectedProgram(QString());
    // xProgramNames is emitted only when there was something to drop. Clearing an already empty
    // program list stays silent.
    if (!mProgramList.mqslOrder.isEmpty()) {
        mProgramList.clear();
        emit xProgramNames();
    }
    // Both lists are emptied in every case but refilled only for a found user. For a found user,
    // the fill's outcome replaces the result, so an incomplete fill also gives false.
    mMaterialList.clear();
    mTemplateList.clear();
    if (found)
        result = fillUserLists(mUserList.mqsSelectedNode);
    // These three signals fire for an empty, a found and an unknown code alike, so views always
    // see the cleared or new lists.
    emit xMaterialNames();
    emit xTemplateNames();
    emit xSelectedUser();
    return result;
}

// Resets every level below the data root, from the user's result down to the program curve. It is
// used when no user ends up selected.
void DataStoreParser::clearUserLevel()
{
    mUser.clearResult();
    mMaterial.clearResult();
    mTemplate.clearResult();
    mProgram.unloadCurve();
}

// An item that cannot be listed is reported; the others are listed.
bool DataStoreParser::fillUserLists(const QString& node)
{
    bool complete = true;
    const QJsonObject user = mRootData.value(node).toObject();
    // Items are added by their position in the user's array. For example, three materials give
    // indexes 0, 1 and 2, and a failure at 1 still lets 2 be tried.
    const int materials = user.value(mqsMaterialCollection).toArray().size();
    for (int index = 0; index < materials; ++index) {
        if (!addMaterialToList(mMaterialList, user, node, index)) {
            report(true, __LINE__, mUserList.mqsSelectedKey, QStringLiteral("missed to add material"));
            complete = false;
        }
    }
    // Each list is reordered once, after all its adds, rather than after each add.
    mMaterialList.reorder();
    const int templates = user.value(mqsTemplateCollection).toArray().size();
    for (int index = 0; index < templates; ++index) {
        if (!addTemplateToList(user, node, index)) {
            report(true, __LINE__, mUserList.mqsSelectedKey, QStringLiteral("missed to add template"));
            complete = false;
        }
    }
    mTemplateList.reorder();
    return complete;
}

bool DataStoreParser::setSelectedTemplate(QString qsTemplateCode)
{
    // Same early return as for users: choosing the selected template again changes nothing and
    // emits nothing.
    if (qsTemplateCode == mTemplateList.mqsSelectedKey)
        return true;
    bool result = true;
    if (qsTemplateCode.isEmpty()) {
        mTemplateList.mqsSelectedKey.clear();
        mTemplateList.mqsSelectedNode.clear();
        mTemplate.clearResult();
    } else if (PresentationProperties* entry = mTemplateList.find(qsTemplateCode, false)) {
        mTemplateList.mqsSelectedKey = qsTemplateCode;
        mTemplateList.mqsSelectedNode = entry->getNode();
        // The template's index in its user's array is kept alongside the node, so the template's
        // element can be reached later.
        mTemplateList.miSelectedIndex = entry->getLevelAIndex();
        mTemplate.boxIntoClassMemberFromDataObject();
    } else {
        mTemplateList.mqsSelectedKey.clear();
        mTemplateList.mqsSelectedNode.clear();
        report(true, __LINE__, qsTemplateCode, QStringLiteral("failed to find"));
        mTemplate.clearResult();
        result = false;
    }
    // The program choice list is emptied on every template change that passes the early return,
    // including a failed lookup.
    mProgramChoiceList.clear();
    emit xSelectedTemplate();
    return result;
}

bool DataStoreParser::setSelectedMaterial(QString qsMaterialCode)
{
    if (qsMaterialCode == mMaterialList.mqsSelectedKey)
        return true;
    bool result = true;
    // entry stays null for an empty or unknown code. The program list below is refilled only when
    // a material was found.
    PresentationProperties* entry = nullptr;
    if (qsMaterialCode.isEmpty()) {
        mMaterialList.mqsSelectedKey.clear();
        mMaterialList.mqsSelectedNode.clear();
        mMaterial.clearResult();
    } else if ((entry = mMaterialList.find(qsMaterialCode, false))) {
        mMaterialList.mqsSelectedKey = qsMaterialCode;
        mMaterialList.mqsSelectedNode = entry->getNode();
        mMaterialList.miSelectedIndex = entry->getLevelAIndex();
        mMaterial.boxIntoClassMemberFromDataObject();
    } else {
        mMaterialList.mqsSelectedKey.clear();
        mMaterialList.mqsSelectedNode.clear();
        report(true, __LINE__, qsMaterialCode, QStringLiteral("failed to find"));
        mMaterial.clearResult();
        result = false;
    }
    // The program level is reset for every material change, before the list is rebuilt for the new
    // material.
    mProgram.unloadCurve();
    setSelectedProgram(QString());
    mProgramList.clear();
    if (entry) {
        // The fill's outcome becomes the result, so a material whose programs cannot all be listed
        // reports false even though it is selected.
        result = fillProgramList(mMaterialList.mqsSelectedNode);
        mProgramList.reorder();
    }
    emit xProgramNames();
    emit xSelectedMaterial();
    return result;
}

// A material whose index lies beyond its user's collection has no programs.
bool DataStoreParser::fillProgramList(const QString& node)
{
    const QJsonObject user = mRootData.value(node).toObject();
    // This reads miSelectedIndex, so setSelectedMaterial must store the new index before calling
    // here. Otherwise the previous material's programs would be listed.
    const int materialIndex = mMaterialList.miSelectedIndex;
    if (materialIndex >= user.value(mqsMaterialCollection).toArray().size())
        return true;
    // The wrapper takes pointers, so it is handed local copies of the user object, node and index
    // rather than the caller's values.
    QJsonObject data = user;
    QString nodeRef = node;
    int indexRef = materialIndex;
    AutoGenIf_Material material(&data, this, mpEventLog, &nodeRef, &indexRef, nullptr, false, 0);
    // The count comes from the wrapper; each program is then added by its position inside the
    // selected material.
    const int programs = material.getMaterialListProgramCount();
    bool result = true;
    for (int index = 0; index < programs; ++index) {
        if (!addProgramToList(mProgramList, user, node, materialIndex, index)) {
            report(true, __LINE__, mMaterialList.mqsSelectedKey, QStringLiteral("missed to add program"));
            result = false;
        }
    }
    return result;
}

// Every selection, also of the same program again, tells the validator
// that a program is freshly selected and replaces the shadow copy.
bool DataStoreParser::setSelectedProgram(QString qsProgramCode)
{
    mValidator.setFreshSelection(true);
    // The shadow copy is released before the lookup. An empty or unknown code therefore leaves no
    // copy, and only a found program gets a new one below.
    releaseShadowProgramCopy(true);
    bool result = true;
    if (qsProgramCode.isEmpty()) {
        mProgramList.mqsSelectedKey.clear();
        mProgram.clearResult();
    } else if (PresentationProperties* entry = mProgramList.find(qsProgramCode, false)) {
        mProgramList.mqsSelectedKey = qsProgramCode;
        mProgramList.mqsSelectedNode = entry->getNode();
        // Programs use the second-level index, their position inside the material, not the
        // material's index.
        mProgramList.miSelectedIndex = entry->getLevelBIndex();
        mProgram.boxIntoClassMemberFromDataObject();
        allocateSelectedProgramCopy(mProgram);
    } else {
        mProgramList.mqsSelectedKey.clear();
        report(true, __LINE__, qsProgramCode, QStringLiteral("failed to find"));
        mProgram.clearResult();
        result = false;
    }
    emit xSelectedProgram();
    return result;
}

// --- List entries of one user's items ----------------------------------------

bool DataStoreParser::addMaterialToList(OZRISortedList& list, const QJsonObject& userObject, const QString& node,
                                        int index)
{
    // Local copies again, so the wrapper's pointer arguments never point at the caller's user
    // object.
    QJsonObject data = userObject;
    QString nodeRef = node;
    int indexRef = index;
    AutoGenIf_Material material(&data, this, mpEventLog, &nodeRef, &indexRef, nullptr, false, 0);
    material.boxIntoClassMemberFromDataObject();
    // A user object that has a desktop context entry marks each of its materials as an overlay
    // desktop material before the checks below.
    if (userObject.contains(mqsContextDesktop))
        material.setIsOverlayDesktopMaterial(true);
    // A material without a code or a context path cannot be listed; fillUserLists counts this as a
    // failure.
    if (material.getMaterialDescriptionIdentificationCode().isEmpty() ||
        material.getMaterial_Extended_ContextPath().isEmpty()) {
        report(true, __LINE__, node, QStringLiteral("failed to retrieve"));
        return false;
    }
    // Materials marked removed are skipped but return true, so they count as listed and not as
    // failures. Their files are deleted by the next save of the element.
    if (material.getMaterial_Extended_ContextFileRemoved()) {
        if (mbDebug)
            qDebug("Skipping removed material: %s [%s]",
                   qUtf8Printable(material.getMaterialDescriptionIdentificationCode()),
                   qUtf8Printable(material.getMaterial_Extended_ContextPath()));
        return true;
    }
    // The read-only flag is set when the node is in the read-only set. The third argument is true
    // when the node is not in the unhideable set.
    return list.add(material, mValidator.mqsetReadOnlyCodes.contains(node),
                    !mValidator.mqsetUnhideableCodes.contains(node));
}

bool DataStoreParser::addTemplateToList(const QJsonObject& userObject, const QString& node, int index)
{
    QJsonObject data = userObject;
    QString nodeRef = node;
    int indexRef = index;
    // Templates get no overlay desktop flag and always go into mTemplateList, unlike materials,
    // whose target list is a parameter.
    AutoGenIf_MaterialTemplate materialTemplate(&data, this, mpEventLog, &nodeRef, &indexRef, nullptr, false, 0);
    materialTemplate.boxIntoClassMemberFromDataObject();
    if (materialTemplate.getMaterialTemplateIdentificationCode().isEmpty() ||
        materialTemplate.getMaterialTemplate_Extended_ContextPath().isEmpty()) {
        report(true, __LINE__, node, QStringLiteral("failed to retrieve"));
        return false;
    }
    if (materialTemplate.getMaterialTemplate_Extended_ContextFileRemoved()) {
        if (mbDebug)
            qDebug("Skipping removed template: %s [%s]",
                   qUtf8Printable(materialTemplate.getMaterialTemplateIdentificationCode()),
                   qUtf8Printable(materialTemplate.getMaterialTemplate_Extended_ContextPath()));
        return true;
    }
    return mTemplateList.add(materialTemplate, mValidator.mqsetReadOnlyCodes.contains(node),
                             !mValidator.mqsetUnhideableCodes.contains(node));
}

bool DataStoreParser::addProgramToList(OZRISortedList& list, const QJsonObject& userObject, const QString& node,
                                       int materialIndex, int programIndex)
{
    QJsonObject data = userObject;
    QString nodeRef = node;
    int materialRef = materialIndex;
    int programRef = programIndex;
    AutoGenIf_Program program(&data, this, mpEventLog, &nodeRef, &materialRef, &programRef, nullptr, false, 0);
    // A program whose data cannot be boxed is reported and counted as a failure; it is not
    // silently skipped.
    if (!program.boxIntoClassMemberFromDataObject()) {
        report(true, __LINE__, node, QStringLiteral("failed to retrieve program/curve"));
        return false;
    }
    bool removed = false;
    QString code;
    // Each curve kind keeps its removed flag and code under its own accessors. A kind outside
    // these five is reported and not listed.
    switch (program.getCurveKind()) {
    case ENUM_LIST_PROGRAM_Double:
        removed = program.curveDouble()->getMaterialListProgramDoubleArrayEntryRemoved();
        code = program.curveDouble()->getMaterialListProgramDoubleIdentificationCode();
        break;
    case ENUM_LIST_PROGRAM_Dry:
        removed = program.curveDry()->getMaterialListProgramDryArrayEntryRemoved();
        code = program.curveDry()->getMaterialListProgramDryIdentificationCode();
        break;
    case ENUM_LIST_PROGRAM_Press:
        removed = program.curvePress()->getMaterialListProgramPressArrayEntryRemoved();
        code = program.curvePress()->getMaterialListProgramPressIdentificationCode();
        break;
    case ENUM_LIST_PROGRAM_Single:
        removed = program.curveSingle()->getMaterialListProgramSingleArrayEntryRemoved();
        code = program.curveSingle()->getMaterialListProgramSingleIdentificationCode();
        break;
    case ENUM_LIST_PROGRAM_Sinter:
        removed = program.curveSinter()->getMaterialListProgramSinterArrayEntryRemoved();
        code = program.curveSinter()->getMaterialListProgramSinterIdentificationCode();
        break;
    default:
        report(true, __LINE__, node, QStringLiteral("serious trouble while retrieving a program"));
        return false;
    }
    // As with materials and templates, a removed program is skipped with true so that it does not
    // count as a failure.
    if (removed) {
        if (mbDebug)
            qDebug("Skipping removed program: %s", qUtf8Printable(code));
        return true;
    }
    return list.add(program, mValidator.mqsetReadOnlyCodes.contains(node),
                    !mValidator.mqsetUnhideableCodes.contains(node));
}

// --- Order setters -----------------------------------------------------------

bool DataStoreParser::setUserNames(QStringList qslUserList)
{
    QStringList unlisted;
    // set fills unlisted with codes that were listed before but are absent from the new list.
    // Those users are removed without a signal and unforced, so a read-only one stays in the data.
    mUserList.set(qslUserList, unlisted);
    for (const QString& code : unlisted)
        removeUserInternal(code, false, false);
    // The selection is dropped before the reorder. The method returns true even when some removals
    // failed.
    setSelectedUser(QString());
    mUserList.reorder();
    writeUserOrders();
    emit xUserNames();
    emit xRootData();
    return true;
}

// Through the engine's path write: nothing is notified.
void DataStoreParser::writeUserOrders()
{
    // Each listed code writes its order into its user's data. A code with no entry, or whose node
    // is gone from the data root, is reported and skipped while the loop goes on.
    for (const QString& code : mUserList.mqslOrder) {
        PresentationProperties* entry = mUserList.find(code, false);
        if (!entry) {
            report(false, __LINE__, code, QStringLiteral("failed to find in a user list"));
            continue;
        }
        QString node = entry->getNode();
        if (!mRootData.contains(node)) {
            report(false, __LINE__, node, QStringLiteral("failed to find in JSON"));
            continue;
        }
        AutoGenIf_User user(&mRootData, this, mpEventLog, &node, nullptr, true, 1);
        // Only the presentation order key is written; the rest of the user data stays as it is.
        user.writeValue(kKeyUserPresentationOrder, QVariant(entry->getOrder()));
    }
}

bool DataStoreParser::setMaterialNames(QStringList qslMaterialList)
{
    QStringList unlisted;
    mMaterialList.set(qslMaterialList, unlisted);
    // An unlisted material is not deleted here: removeMaterialInternal only marks it removed in
    // the data.
    for (const QString& code : unlisted)
        removeMaterialInternal(code, false);
    setSelectedMaterial(QString());
    mMaterialList.reorder();
    writeMaterialOrders();
    emit xMaterialNames();
    emit xRootData();
    return true;
}

void DataStoreParser::writeMaterialOrders()
{
    for (const QString& code : mMaterialList.mqslOrder) {
        PresentationProperties* entry = mMaterialList.find(code, false);
        if (!entry) {
            report(false, __LINE__, code, QStringLiteral("failed to find in a material list"));
            continue;
        }
        QString node = entry->getNode();
        if (!mRootData.contains(node)) {
            report(false, __LINE__, node, QStringLiteral("failed to find in JSON"));
            continue;
        }
        int index = entry->getLevelAIndex();
        // This is a read-modify-write: box in, set one field, box out. The fields written back are
        // the ones just read, with only the order changed.
        AutoGenIf_Material material(&mRootData, this, mpEventLog, &node, &index, nullptr, true, 1);
        material.boxIntoClassMemberFromDataObject();
        material.setMaterialDescriptionPresentationOrder(static_cast<int>(entry->getOrder()));
        material.boxOutOfClassMemberToDataObject();
    }
}

// --- Removal -----------------------------------------------------------------

bool DataStoreParser::removeUser(QString qsUserCode)
{
    // The plain removal is unforced, so a read-only user is refused.
    return removeUserForced(qsUserCode, false);
}

bool DataStoreParser::removeUserForced(const QString& qsUserCode, bool bForce)
{
    const bool removed = removeUserInternal(qsUserCode, true, bForce);
    // The selection is cleared only after a successful removal of the selected user. This resets
    // its lists and lower selections through setSelectedUser.
    if (removed && qsUserCode == mUserList.mqsSelectedKey)
        setSelectedUser(QString());
    return removed;
}

// The user's folder is deleted only when it is a real folder of its own:
// named like the user's node, neither the user root nor the desktops root.
// Links inside it are removed, never followed.
bool DataStoreParser::removeUserInternal(const QString& qsUserCode, bool bNotify, bool bForce)
{
    PresentationProperties* entry = mUserList.find(qsUserCode, false);
    if (!entry) {
        report(false, __LINE__, qsUserCode, QStringLiteral("removing user failed"));
        return false;
    }
    const QString node = entry->getNode();
    const QString file = entry->getContextPath();
    // The folder is the directory of the user's context file. For example, ".../users/u1/user.xml"
    // gives ".../users/u1", which is removable only when the node is "u1".
    const QString folder = QFileInfo(file).path();
    // A read-only user is removable only when forced. A user missing from the data root, or whose
    // folder fails the checks, is refused before anything on disk is touched.
    if ((entry->getReadOnly() && !bForce) || !mRootData.contains(node) || !removableUserFolder(folder, node)) {
        report(false, __LINE__, qsUserCode, QStringLiteral("cannot remove"));
        return false;
    }
    // The context file is removed on its own first, then the folder tree. The data and list
    // entries are dropped after that, whatever the tree removal achieved.
    if (QFileInfo(file).isFile())
        QFile::remove(file);
    RemoveTree(folder);
    mRootData.remove(node);
    emit xRootData();
    mUserList.remove(qsUserCode, bNotify, bForce);
    if (bNotify)
        emit xUserNames();
    return true;
}

// The folder must be named exactly like the node and must not itself be a link. It also must not
// be the user root or the desktops root under any spelling.
bool DataStoreParser::removableUserFolder(const QString& qsFolder, const QString& qsNode) const
{
    const QFileInfo folder(qsFolder);
    // An empty node is refused outright, so a folder can never match it by name.
    if (qsNode.isEmpty() || folder.fileName() != qsNode || folder.isSymLink())
        return false;
    return !sameFolder(folder, mqsUserFolder) && !sameFolder(folder, mqsDesktopFolder);
}

bool DataStoreParser::removeMaterialInternal(const QString& qsMaterialCode, bool bNotify)
{
    // No force exists for materials: a read-only material is always refused.
    PresentationProperties* entry = mMaterialList.find(qsMaterialCode, false);
    if (!entry) {
        report(false, __LINE__, qsMaterialCode, QStringLiteral("removing material failed"));
        return false;
    }
    QString node = entry->getNode();
    if (entry->getReadOnly() || !mRootData.contains(node)) {
        report(false, __LINE__, qsMaterialCode, QStringLiteral("cannot remove"));
        return false;
    }
    if (mbDebug)
        qDebug("Removing material: %s", qUtf8Printable(qsMaterialCode));
    int index = entry->getLevelAIndex();
    AutoGenIf_Material material(&mRootData, this, mpEventLog, &node, &index, nullptr, true, 1);
    material.boxIntoClassMemberFromDataObject();
    // The material stays in the data root, only flagged. The file goes when a save of this element
    // reaches removeEntryFile, and the flag keeps it out of the lists until then.
    material.setMaterial_Extended_ContextFileRemoved(true);
    material.boxOutOfClassMemberToDataObject();
    // The list entry is dropped at once and the signal is sent only when notifying.
    // setMaterialNames calls this without notification and signals once itself.
    mMaterialList.remove(qsMaterialCode, bNotify, false);
    if (bNotify)
        emit xMaterialNames();
    return true;
}

// --- Lookups -------------------------------------------------------------------

PresentationProperties* DataStoreParser::getUserProperties(QString qsUserCode)
{
    // An empty code yields null without searching the list. The selected-item lookups rely on this
    // when nothing is selected.
    return qsUserCode.isEmpty() ? nullptr : mUserList.find(qsUserCode, false);
}

PresentationProperties* DataStoreParser::getSelectedUserProperties()
{
    return getUserProperties(mUserList.mqsSelectedKey);
}

PresentationProperties* DataStoreParser::getUserPropertiesByNode(QString qsUserNode)
{
    // This looks up by node rather than by code, through the list's own node search.
    return qsUserNode.isEmpty() ? nullptr : mUserList.findNode(qsUserNode);
}

PresentationProperties* DataStoreParser::getMaterialProperties(QString qsMaterialCode)
{
    return qsMaterialCode.isEmpty() ? nullptr : mMaterialList.find(qsMaterialCode, false);
}

PresentationProperties* DataStoreParser::getSelectedMaterialProperties()
{
    return getMaterialProperties(mMaterialList.mqsSelectedKey);
}

PresentationProperties* DataStoreParser::getProgramProperties(QString qsProgramCode)
{
    return qsProgramCode.isEmpty() ? nullptr : mProgramList.find(qsProgramCode, false);
}

PresentationProperties* DataStoreParser::getSelectedProgramProperties()
{
    return getProgramProperties(mProgramList.mqsSelectedKey);
}

QString DataStoreParser::getUserNode(QString qsUserCode)
{
    // An empty code and an unknown code both give an empty node, so callers cannot tell them
    // apart.
    if (qsUserCode.isEmpty())
        return QString();
    const PresentationProperties* entry = mUserList.find(qsUserCode, false);
    return entry ? entry->getNode() : QString();
}

void DataStoreParser::reBoxSelectedUser()
{
    // The user is written back into the data only when its boxing succeeded. A user that was
    // cleared or never loaded is not boxed out over the stored data.
    if (mUser.getResult())
        mUser.boxOutOfClassMemberToDataObject();
}
