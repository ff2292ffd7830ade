// Programs of the selected material: created, copied, renamed, removed and
// put in a new order; and the copy of a program into a material of another
// user. A program has no file of its own: creating, copying and renaming
// work on a copy of the user object and save the whole material file; the
// data root takes the copy only after a successful save. Removal and
// reordering change the data root only.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/ProgramCurveMembers.h"

#include <QJsonArray>
#include <QtDebug>

namespace {

// Member names on the path user[collection][m].List.Program[p], which putProgram and programAt
// walk. The collection name is passed in by the caller, who uses mqsMaterialCollection.
const QString kProgramNode = QStringLiteral("Program");
const QString kListNode = QStringLiteral("List");

// Returns a copy of element [index] of the named collection. QJsonArray::at gives an undefined
// value when the index is out of range, and toObject then turns that into an empty object.
QJsonObject materialAt(const QJsonObject& user, const QString& collection, int index)
{
    return user.value(collection).toArray().at(index).toObject();
}

// Puts the program element at index of material [materialIndex] of the
// user object, in place of the program there; appends it for index -1. The
// element's index.
int putProgram(QJsonObject& user, const QString& collection, int materialIndex, const QJsonValue& program, int index)
{
    // Qt JSON containers are values, so each level is copied out here, changed, and written back
    // from the inside out. Leaving out any step of the write-back would leave the caller's user
    // object unchanged.
    QJsonArray materials = user.value(collection).toArray();
    QJsonObject material = materials.at(materialIndex).toObject();
    QJsonObject list = material.value(kListNode).toObject();
    QJsonArray programs = list.value(kProgramNode).toArray();
    // A negative index appends and returns the new position. For example, with 3 programs present
    // the element lands at index 3 and 3 is returned.
    if (index < 0) {
        index = programs.size();
        programs.append(program);
    } else {
        // A non-negative index overwrites the element already at that position, so it must name an
        // existing program.
        programs[index] = program;
    }
    // The write-back from Program up to the user is what makes the change visible through the
    // reference parameter.
    list[kProgramNode] = programs;
    material[kListNode] = list;
    materials[materialIndex] = material;
    user[collection] = materials;
    return index;
}

// Every step works on a copy and yields an empty object or array when a level is missing, so a bad
// index ends as an undefined value, not an exception.
QJsonValue programAt(const QJsonObject& user, const QString& collection, int materialIndex, int programIndex)
{
    return materialAt(user, collection, materialIndex)
        .value(kListNode)
        .toObject()
        .value(kProgramNode)
        .toArray()
        .at(programIndex);
}

} // namespace

// --- Shared steps ------------------------------------------------------------------

// The checks of creating and copying: the selected user and material, both
// listed. The user's node and the material's index on success.
bool DataStoreParser::selectedMaterialOf(const QString& qsUserCode, const QString& qsMaterialCode,
                                         PresentationProperties*& userEntry, int& materialIndex)
{
    // Creating and copying are allowed only in the user and material currently selected in their
    // lists. Each check reports and stops before any lookup is done.
    if (qsUserCode != mUserList.mqsSelectedKey) {
        report(true, __LINE__, qsUserCode, QStringLiteral("can proceed only for a selected user"));
        return false;
    }
    if (qsMaterialCode != mMaterialList.mqsSelectedKey) {
        report(true, __LINE__, qsMaterialCode, QStringLiteral("can proceed only for a selected material"));
        return false;
    }
    userEntry = mUserList.find(qsUserCode, true);
    if (!userEntry) {
        report(true, __LINE__, qsUserCode, QStringLiteral("missed user code key"));
        return false;
    }
    const PresentationProperties* materialEntry = mMaterialList.find(qsMaterialCode, true);
    if (!materialEntry) {
        report(true, __LINE__, qsMaterialCode, QStringLiteral("missed material code key"));
        return false;
    }
    // The level-A index is the material's position in the user's material collection. It is later
    // passed to materialAt and putProgram as materialIndex.
    materialIndex = materialEntry->getLevelAIndex();
    // Success also needs the user's node in the data root. When the node is missing, the result is
    // false with no report, although userEntry and materialIndex are already filled.
    return mRootData.contains(userEntry->getNode());
}

// Saves material [materialIndex] of the user copy, then lets the data root
// take the copy and lists program [programIndex].
bool DataStoreParser::storeNewProgram(const QJsonObject& user, const PresentationProperties& userEntry,
                                      int materialIndex, int programIndex, const QString& qsReportKey,
                                      const QString& qsAddHint)
{
    // node and root are taken before the save because the material file is written below the
    // user's save root under this node.
    const QString node = userEntry.getNode();
    const QString root = materialSaveRoot(&userEntry, qsReportKey);
    // The save comes before mRootData takes the copy. If it fails, the data root and the program
    // list keep their old state and the caller's changed copy is dropped.
    if (!saveMaterialObject(root, node, materialAt(user, mqsMaterialCollection, materialIndex)))
        return false;
    // From here on, the new program is part of the data root, whether or not the listing below
    // succeeds.
    mRootData[node] = user;
    // The list entry is built from the stored user. A failed listing is reported and makes the
    // result false, but the saved file and the new data root stay.
    const bool added = addProgramToList(mProgramList, user, node, materialIndex, programIndex);
    if (!added)
        report(true, __LINE__, qsReportKey, qsAddHint);
    // reorder runs even after a failed add, so the list order is rebuilt from whatever entries
    // exist.
    mProgramList.reorder();
    emit xProgramNames();
    return added;
}

// --- Create, copy, rename ------------------------------------------------------------

bool DataStoreParser::createProgram(QString qsUserCode, QString qsMaterialCode, QString qsNewProgramCode,
                                    QString qsCurveType)
{
    // An empty requested code is refused before the selection checks. A non-empty code may still
    // be changed below to make it unique.
    if (qsNewProgramCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("New ProgramCode is empty"));
        return false;
    }
    PresentationProperties* userEntry = nullptr;
    int materialIndex = -1;
    if (!selectedMaterialOf(qsUserCode, qsMaterialCode, userEntry, materialIndex))
        return false;
    if (mbDebug)
        qDebug("creating: '%s'", qUtf8Printable(qsNewProgramCode));
    QString node = userEntry->getNode();
    // Working copy of the user object. Every change below goes into this copy, and mRootData takes
    // it only in storeNewProgram after a successful save.
    QJsonObject user = mRootData.value(node).toObject();
    QString code = qsNewProgramCode;
    // The code is made unique against the keys of mProgramList and may change here. The changed
    // code is stored as name and code, while the final report still uses the requested code.
    OZRIValidator::makeUniqueKey(mProgramList, code);
    int programIndex = 0;
    {
        AutoGenIf_Material material(&user, this, mpEventLog, &node, &materialIndex, nullptr, false, 0);
        programIndex = material.getMaterialListProgramCount();
    }
    {
        AutoGenIf_Program program(&user, this, mpEventLog, &node, &materialIndex, &programIndex, nullptr, false, 0);
        // The curve kind is loaded from qsCurveType. Failure returns before anything is saved.
        if (!program.loadCurve(qsCurveType)) {
            report(true, __LINE__, qsCurveType, QStringLiteral("missed to add program"));
            return false;
        }
        // The fresh curve object holds the presets: its reset writes them.
        if (!program.resetJson())
            return false;
        // The members are filled after resetJson, so these values overwrite the presets written by
        // the reset.
        ProgramCurveMembers members(program);
        // Every language code in LocalisationMap::mqslEnum gets the unique code as its name.
        for (const QString& language : LocalisationMap::mqslEnum)
            members.setName(language, code);
        members.setCode(code);
        // Orders count from 1 while indices count from 0. Index 4 gets order 5, after the existing
        // programs.
        members.setOrder(programIndex + 1);
        // Writes the members into the user copy. Failure returns with nothing saved and the data
        // root unchanged.
        if (!program.boxOutOfClassMemberToDataObject())
            return false;
    }
    return storeNewProgram(user, *userEntry, materialIndex, programIndex, qsNewProgramCode,
                           QStringLiteral("missed to create Program"));
}

// The first program of the code that is not removed is copied; a failed
// save ends the copy (a retry would store the program twice).
bool DataStoreParser::copyProgram(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode,
                                  QString qsNewProgramCode)
{
    // Both codes must be non-empty before the selection checks run.
    if (qsProgramCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("programcode is empty"));
        return false;
    }
    if (qsNewProgramCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new program code is empty"));
        return false;
    }
    PresentationProperties* userEntry = nullptr;
    int materialIndex = -1;
    if (!selectedMaterialOf(qsUserCode, qsMaterialCode, userEntry, materialIndex))
        return false;
    if (mbDebug)
        qDebug("copying: '%s' to '%s'", qUtf8Printable(qsProgramCode), qUtf8Printable(qsNewProgramCode));
    QString node = userEntry->getNode();
    QJsonObject user = mRootData.value(node).toObject();
    QString code = qsNewProgramCode;
    OZRIValidator::makeUniqueKey(mProgramList, code);
    // The source is looked up in the working copy. A result of -1 ends the copy with nothing
    // changed; programOfCode reports only the unknown-kind case.
    const int source = programOfCode(user, node, materialIndex, qsProgramCode);
    if (source < 0)
        return false;
    // The source element is appended whole, so the copy keeps every member of the source. Only
    // code and order are rewritten below. With 2 programs the copy gets index 2.
    int programIndex = putProgram(user, mqsMaterialCollection, materialIndex,
                                  programAt(user, mqsMaterialCollection, materialIndex, source), -1);
    {
        AutoGenIf_Program program(&user, this, mpEventLog, &node, &materialIndex, &programIndex, nullptr, false, 0);
        // Reads the appended element into the wrapper. Without this step, the code and order set
        // below would be written over unread members.
        if (!program.boxIntoClassMemberFromDataObject())
            return false;
        ProgramCurveMembers members(program);
        members.setCode(code);
        // The copy's order puts it after the last index: index 2 gives order 3.
        members.setOrder(programIndex + 1);
        if (!program.boxOutOfClassMemberToDataObject())
            return false;
    }
    // Save, data-root update and listing happen in storeNewProgram, in that order.
    return storeNewProgram(user, *userEntry, materialIndex, programIndex, qsMaterialCode,
                           QStringLiteral("missed to add Programm"));
}

// The index of the first program of the material that carries the code and
// is not removed; -1 when none does or a program is of no known kind
// ("serious error!").
int DataStoreParser::programOfCode(QJsonObject& user, const QString& qsNode, int iMaterialIndex, const QString& qsCode)
{
    // Local copies are made because the wrapper takes pointers. programIndex is the wrapper's own
    // index, so raising it in the loop moves the wrapper to the next program.
    QString node = qsNode;
    int materialIndex = iMaterialIndex;
    int programIndex = 0;
    AutoGenIf_Program program(&user, this, mpEventLog, &node, &materialIndex, &programIndex, nullptr, false, 0);
    const int count = program.getMaterialListProgramCount();
    for (; programIndex < count; ++programIndex) {
        // The result of the read is not checked here. members.valid() decides whether the program
        // is of a known kind.
        program.boxIntoClassMemberFromDataObject();
        ProgramCurveMembers members(program);
        if (!members.valid()) {
            report(true, __LINE__, qsNode, QStringLiteral("serious error!"));
            return -1;
        }
        // Removed programs are only flagged, so a code can occur more than once. The first program
        // with the code that is not removed wins.
        if (members.code() == qsCode && !members.removed())
            return programIndex;
    }
    return -1;
}

bool DataStoreParser::renameProgram(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode,
                                    QString qsNewProgramCode)
{
    // Checks run in this order: a user is selected, a material is selected, then both given codes
    // match the selections. Each failure reports and returns false.
    if (mUserList.mqsSelectedKey.isEmpty()) {
        report(false, __LINE__, mUser.getUserIdentificationCode(), QStringLiteral("rename Program: no User choosen "));
        return false;
    }
    if (mMaterialList.mqsSelectedKey.isEmpty()) {
        report(false, __LINE__, mMaterial.getMaterialDescriptionIdentificationCode(),
               QStringLiteral("rename Program: no Material choosen "));
        return false;
    }
    if (qsUserCode != mUserList.mqsSelectedKey) {
        report(false, __LINE__, mUser.getUserIdentificationCode(),
               QStringLiteral("rename Material: choosen User is not selected User"));
        return false;
    }
    if (qsMaterialCode != mMaterialList.mqsSelectedKey) {
        report(false, __LINE__, mMaterial.getMaterialDescriptionIdentificationCode(),
               QStringLiteral("rename Material: choosen Material is not selected Material"));
        return false;
    }
    // Equal codes need no change and return true without touching data or files.
    if (qsProgramCode == qsNewProgramCode) {
        report(false, __LINE__, qsNewProgramCode,
               QStringLiteral("rename: equal both new and old codes (operation skipped)"));
        return true;
    }
    if (qsProgramCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("old Program code is empty"));
        return false;
    }
    if (qsNewProgramCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new Program code is empty"));
        return false;
    }
    if (mbDebug)
        qDebug("renaming: '%s' to '%s'", qUtf8Printable(qsProgramCode), qUtf8Printable(qsNewProgramCode));
    // All matching programs of the selected material are renamed together. A false result comes
    // from any step there, including a material with no program of the old code.
    if (renameProgramsOfCode(qsProgramCode, qsNewProgramCode))
        return true;
    report(true, __LINE__, qsProgramCode, QStringLiteral("failed to replace"));
    return false;
}

// Every program of the selected material that carries the old code gets the
// new one; the material file is written into the folder of the user's
// files, as for a copy.
bool DataStoreParser::renameProgramsOfCode(const QString& qsProgramCode, const QString& qsNewProgramCode)
{
    // Works on the selected entries, which renameProgram has already checked against the given
    // codes.
    const PresentationProperties* materialEntry = mMaterialList.find(mMaterialList.mqsSelectedKey, true);
    const PresentationProperties* userEntry = mUserList.find(mUserList.mqsSelectedKey, true);
    // replaceKey takes the new code first and the old code second. The node lookup is done only
    // after both entries are found.
    if (!mProgramList.replaceKey(qsNewProgramCode, qsProgramCode) || !materialEntry || !userEntry ||
        !mRootData.contains(userEntry->getNode()))
        return false;
    QString node = userEntry->getNode();
    int materialIndex = materialEntry->getLevelAIndex();
    // Working copy, taken over by mRootData only after the material file is saved.
    QJsonObject user = mRootData.value(node).toObject();
    int programIndex = 0;
    AutoGenIf_Program program(&user, this, mpEventLog, &node, &materialIndex, &programIndex, nullptr, false, 0);
    const int count = program.getMaterialListProgramCount();
    int renamed = 0;
    // Unlike programOfCode, this loop does not skip removed programs. Every program carrying the
    // old code gets the new one.
    for (; programIndex < count; ++programIndex) {
        program.boxIntoClassMemberFromDataObject();
        ProgramCurveMembers members(program);
        if (!members.valid()) {
            report(true, __LINE__, node, QStringLiteral("serious error!"));
            return false;
        }
        if (members.code() != qsProgramCode)
            continue;
        members.setCode(qsNewProgramCode);
        // Each renamed program is written back into the copy at once, because the wrapper reads
        // the next index over the same user object.
        if (!program.boxOutOfClassMemberToDataObject())
            return false;
        ++renamed;
    }
    // The report key for the save root is the new code.
    const QString root = materialSaveRoot(userEntry, qsNewProgramCode);
    // When no program matched, or the save fails, the result is false and the copy is dropped.
    if (renamed == 0 || !saveMaterialObject(root, node, materialAt(user, mqsMaterialCollection, materialIndex)))
        return false;
    mRootData[node] = user;
    emit xProgramNames();
    return true;
}

// --- Removal and order ---------------------------------------------------------------

bool DataStoreParser::removeProgramInternal(const QString& qsProgramCode, bool bNotify)
{
    // Looks the code up in mProgramList with false as the second argument. Selection and material
    // checks of create and copy are not done here.
    const PresentationProperties* entry = mProgramList.find(qsProgramCode, false);
    if (!entry) {
        report(false, __LINE__, qsProgramCode, QStringLiteral("removing program failed"));
        return false;
    }
    QString node = entry->getNode();
    // Read-only entries and entries whose node is missing from the data root are refused with a
    // report.
    if (entry->getReadOnly() || !mRootData.contains(node)) {
        report(false, __LINE__, qsProgramCode, QStringLiteral("cannot remove"));
        return false;
    }
    if (mbDebug)
        qDebug("Removing program: %s", qUtf8Printable(qsProgramCode));
    int materialIndex = entry->getLevelAIndex();
    int programIndex = entry->getLevelBIndex();
    // The wrapper works on mRootData itself, not a copy. The removal mark therefore goes straight
    // into the data root, and no file is saved here.
    AutoGenIf_Program program(&mRootData, this, mpEventLog, &node, &materialIndex, &programIndex, nullptr, true, 1);
    const bool read = program.boxIntoClassMemberFromDataObject();
    ProgramCurveMembers members(program);
    if (!read || !members.valid()) {
        report(true, __LINE__, qsProgramCode, QStringLiteral("serious trouble while removing a program"));
        return false;
    }
    // Removal is a flag, and the program stays in the JSON. programOfCode skips it, while
    // renameProgramsOfCode does not.
    members.setRemoved(true);
    program.boxOutOfClassMemberToDataObject();
    // The entry leaves mProgramList. bNotify is forwarded, so batch removal from setProgramNames
    // stays silent.
    mProgramList.remove(qsProgramCode, bNotify, false);
    if (bNotify)
        emit xProgramNames();
    return true;
}

bool DataStoreParser::removeProgram(QString qsProgramCode)
{
    // The selections are saved before removal because the steps below reset and restore them.
    const QString selectedProgram = mProgramList.mqsSelectedKey;
    const QString selectedMaterial = mMaterialList.mqsSelectedKey;
    if (!removeProgramInternal(qsProgramCode, true))
        return false;
    if (qsProgramCode == selectedProgram)
        setSelectedProgram(QString());
    // The key is cleared first so that setSelectedMaterial receives a key different from the
    // stored one.
    if (!selectedMaterial.isEmpty()) {
        mMaterialList.mqsSelectedKey.clear();
        setSelectedMaterial(selectedMaterial);
    }
    // The program selected before is selected again, unless it was the one removed.
    if (!selectedProgram.isEmpty() && selectedProgram != qsProgramCode)
        setSelectedProgram(selectedProgram);
    return true;
}

bool DataStoreParser::removeSelectedProgram()
{
    // An empty selection returns false without a report.
    if (mProgramList.mqsSelectedKey.isEmpty())
        return false;
    return removeProgram(mProgramList.mqsSelectedKey);
}

bool DataStoreParser::setProgramNames(QStringList qslProgramList)
{
    QStringList unlisted;
    // set fills unlisted with codes to drop. Each one is removed quietly, so a single emit follows
    // at the end instead of one per program.
    mProgramList.set(qslProgramList, unlisted);
    for (const QString& code : unlisted)
        removeProgramInternal(code, false);
    // Clears the program selection after the batch removal.
    setSelectedProgram(QString());
    mProgramList.reorder();
    // If writing the orders fails, the result is false and neither signal is emitted.
    if (!writeProgramOrders())
        return false;
    emit xProgramNames();
    emit xRootData();
    return true;
}

// Through the program objects; false at a program of no known kind, the
// orders written before stay.
bool DataStoreParser::writeProgramOrders()
{
    // Goes through the codes in list order. Missing entries or nodes are reported and skipped, and
    // an unreadable program is skipped with no report.
    for (const QString& code : mProgramList.mqslOrder) {
        const PresentationProperties* entry = mProgramList.find(code, false);
        if (!entry) {
            report(false, __LINE__, code, QStringLiteral("failed to find in a material list"));
            continue;
        }
        QString node = entry->getNode();
        if (!mRootData.contains(node)) {
            report(false, __LINE__, node, QStringLiteral("failed to find in JSON"));
            continue;
        }
        int materialIndex = entry->getLevelAIndex();
        int programIndex = entry->getLevelBIndex();
        // The wrapper works on mRootData directly, so the orders change in memory only and no
        // material file is written.
        AutoGenIf_Program program(&mRootData, this, mpEventLog, &node, &materialIndex, &programIndex, nullptr, true, 1);
        if (!program.boxIntoClassMemberFromDataObject())
            continue;
        ProgramCurveMembers members(program);
        if (!members.valid()) {
            report(true, __LINE__, node, QStringLiteral("serious error!"));
            return false;
        }
        // The entry's order, cast to int, becomes the stored order.
        members.setOrder(static_cast<int>(entry->getOrder()));
        program.boxOutOfClassMemberToDataObject();
    }
    return true;
}

// --- Copy into another user ------------------------------------------------------------

// The source user is taken from "ul", or else from a desktop's folder that
// holds that user alone. Nothing changes before the destination material's
// file is written; a failed save ends the copy.
bool DataStoreParser::copyProgramToUser(const QString& qsUserCode, const QString& qsMaterialCode,
                                        const QString& qsProgramCode, const QString& qsNewUserCode,
                                        const QString& qsNewMaterialCode, const QString& qsNewProgramCode,
                                        const QString& qsRootFolder, const QString& qsSourceDesktopFolder,
                                        bool bReplace)
{
    // A temporary user list named "ul_temp", filled only when the source comes from a desktop
    // folder.
    OZRISortedList desktopUsers(QStringLiteral("ul_temp"), mpEventLog, this);
    QJsonObject desktopTree;
    if (qsProgramCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("programcode is empty"));
        return false;
    }
    if (qsNewProgramCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new program code is empty"));
        return false;
    }
    if (mbDebug)
        qDebug("copying: '%s' to '%s'", qUtf8Printable(qsProgramCode), qUtf8Printable(qsNewProgramCode));
    // The source tree starts as the data root and changes only when the desktop fallback is
    // accepted.
    const QJsonObject* sourceTree = &mRootData;
    PresentationProperties* source = mUserList.find(qsUserCode, true);
    const PresentationProperties* destination = mUserList.find(qsNewUserCode, true);
    // The fallback runs only when the source user is not listed and a desktop folder is given. It
    // is accepted only when that folder yields exactly one user and its tree validates.
    if (!source && !qsSourceDesktopFolder.isEmpty()) {
        parseUserFolders(desktopTree, desktopUsers, qsSourceDesktopFolder, QString(), true);
        desktopUsers.reorder();
        if (desktopUsers.mqslOrder.size() == 1 && validateUserTree(desktopTree)) {
            source = desktopUsers.find(qsUserCode, true);
            sourceTree = &desktopTree;
        }
    }
    if (!source) {
        report(true, __LINE__, qsUserCode, QStringLiteral("missed user code key"));
        return false;
    }
    if (!destination) {
        report(true, __LINE__, qsNewUserCode, QStringLiteral("missed desktop user code key"));
        return false;
    }
    const QString sourceNode = source->getNode();
    const QString node = destination->getNode();
    // A missing node in either tree returns false with no report.
    if (!sourceTree->contains(sourceNode) || !mRootData.contains(node))
        return false;
    // Both users are copies. Only the destination copy is changed, and mRootData takes it after
    // the save.
    QJsonObject sourceUser = sourceTree->value(sourceNode).toObject();
    QJsonObject user = mRootData.value(node).toObject();
    // The temporary list names differ between the lookup of the source material and the lookup of
    // the destination material.
    const int sourceMaterial =
        findMaterialOf(sourceUser, sourceNode, qsUserCode, qsMaterialCode, QStringLiteral("mat_temp"));
    if (sourceMaterial < 0) {
        report(true, __LINE__, qsMaterialCode, QStringLiteral("missed material code key"));
        return false;
    }
    int materialIndex =
        findMaterialOf(user, node, qsNewUserCode, qsNewMaterialCode, QStringLiteral("mat_desktop_temp"));
    if (materialIndex < 0) {
        // The report key is the source material code, while the lookup was for qsNewMaterialCode.
        report(true, __LINE__, qsMaterialCode, QStringLiteral("missed desktop material code key"));
        return false;
    }
    QString code = qsNewProgramCode;
    int programIndex = -1;
    int order = -1;
    // Decides the code, the index and the order of the copy in the destination material. The index
    // and order stay -1 when the copy is appended.
    if (!copyTarget(user, node, qsNewUserCode, materialIndex, bReplace, code, programIndex, order))
        return false;
    const int sourceIndex = programOfCode(sourceUser, sourceNode, sourceMaterial, qsProgramCode);
    if (sourceIndex < 0)
        return false;
    // An index of -1 appends the source element; otherwise it overwrites the program being
    // replaced. The index actually used is returned.
    programIndex = putProgram(user, mqsMaterialCollection, materialIndex,
                              programAt(sourceUser, mqsMaterialCollection, sourceMaterial, sourceIndex), programIndex);
    // When no order was taken over, the order follows the index: index 5 gives order 6.
    if (order < 0)
        order = programIndex + 1;
    QString nodeRef = node;
    AutoGenIf_Program program(&user, this, mpEventLog, &nodeRef, &materialIndex, &programIndex, nullptr, false, 0);
    if (!program.boxIntoClassMemberFromDataObject())
        return false;
    ProgramCurveMembers members(program);
    members.setCode(code);
    members.setOrder(order);
    // The material file is written below qsRootFolder, not below the user's save root. On failure,
    // mRootData and mqsLastImportedProgramCode stay as they were.
    if (!program.boxOutOfClassMemberToDataObject() ||
        !saveMaterialObject(qsRootFolder, node, materialAt(user, mqsMaterialCollection, materialIndex)))
        return false;
    // Records the code the copy actually got, which may differ from qsNewProgramCode after
    // makeUniqueKey.
    mqsLastImportedProgramCode = code;
    mRootData[node] = user;
    return true;
}

// The index of a user's listed material by its code, through a temporary
// list of the user's materials; -1 when it is not there.
int DataStoreParser::findMaterialOf(const QJsonObject& user, const QString& qsNode, const QString& qsUserCode,
                                    const QString& qsMaterialCode, const QString& qsListName)
{
    // The temporary list is built fresh on each call and ends with the function.
    OZRISortedList materials(qsListName, mpEventLog, this);
    const int count = user.value(mqsMaterialCollection).toArray().size();
    for (int index = 0; index < count; ++index) {
        // A material that cannot be listed is reported, and the loop goes on. Such a material is
        // never found by code.
        if (!addMaterialToList(materials, user, qsNode, index))
            report(true, __LINE__, qsUserCode, QStringLiteral("missed to add material"));
    }
    const PresentationProperties* entry = materials.find(qsMaterialCode, true);
    // The entry's level-A index is the material's position in this user's collection.
    return entry ? entry->getLevelAIndex() : -1;
}

// Where the copy goes in the destination material: without replace after
// its programs under a code made unique among them; with replace in place
// of the program of the code, with its order number, which must exist.
// programIndex and order -1 stand for "after the last".
bool DataStoreParser::copyTarget(QJsonObject& user, const QString& qsNode, const QString& qsUserCode, int materialIndex,
                                 bool bReplace, QString& code, int& programIndex, int& order)
{
    // Lists every program of the destination material so that codes can be checked against them.
    OZRISortedList programs(QStringLiteral("prog_desktop_temp"), mpEventLog, this);
    QString node = qsNode;
    AutoGenIf_Material material(&user, this, mpEventLog, &node, &materialIndex, nullptr, false, 0);
    const int count = material.getMaterialListProgramCount();
    for (int index = 0; index < count; ++index) {
        if (!addProgramToList(programs, user, qsNode, materialIndex, index))
            report(true, __LINE__, qsUserCode, QStringLiteral("missed to add material"));
    }
    if (!bReplace) {
        // Without replace, the code is made unique among the destination's programs. programIndex
        // and order stay -1, so the caller appends.
        OZRIValidator::makeUniqueKey(programs, code);
        return true;
    }
    // With replace, the code must already be there; otherwise the result is false and the copy
    // ends before anything changes.
    const PresentationProperties* entry = programs.find(code, true);
    if (!entry) {
        report(true, __LINE__, code, QStringLiteral("missed desktop program code key"));
        return false;
    }
    // The replaced program's index and its order number are both taken over, so the copy keeps its
    // place.
    programIndex = entry->getLevelBIndex();
    order = static_cast<int>(entry->getOrder());
    return true;
}
