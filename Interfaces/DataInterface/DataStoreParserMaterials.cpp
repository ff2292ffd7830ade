// Materials of a user: created, copied within the user or into another
// user, renamed and removed. Creating, copying and renaming work on a copy
// of the user object and write the material file at once; the data root
// takes the copy only after a successful save. A removal flags the material;
// its file goes with the next save.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/PlainName.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QtDebug>

namespace {

// Handles the materials of a user: elements of the user object's mqsMaterialCollection array in
// mRootData, keyed by the user's node and reached through AutoGenIf_Material by node and index.
// Creating and copying follow one path: check the arguments, make the code unique with
// makeUniqueKey, pick a file with newMaterialFile, append an element to a copy of the user, stamp
// it with placeMaterial and save it with saveMaterialObject; only then are mRootData and a
// material list updated and xMaterialNames sent. Copying and renaming try each matching
// non-removed material in turn until one saves. Removal is left to removeMaterialInternal, and the
// previous selections are restored around it. materialAt returns the element at an index as an
// object.
QJsonObject materialAt(const QJsonObject& user, const QString& collection, int index)
{
    return user.value(collection).toArray().at(index).toObject();
}

} // namespace

// --- Helpers shared with the user copy ---------------------------------------------

// A name that becomes a path component is one plain component, and joined
// to its folder it names an entry directly inside that folder.
bool DataStoreParser::acceptPathName(const QString& qsFolder, const QString& qsName)
{
    // A name that fails plainNames is refused here without a report from this method.
    if (!plainNames({qsName}))
        return false;
    const QString folder = QDir::cleanPath(qsFolder);
    const QFileInfo path(QDir::cleanPath(folder + QLatin1Char('/') + qsName));
    // For folder "/data/u1/" and name "m.xml", the cleaned path "/data/u1/m.xml" gives file
    // "m.xml" in "/data/u1", so the name is accepted; "a/b" would give path "/data/u1/a" and be
    // refused.
    if (path.fileName() == qsName && path.path() == folder)
        return true;
    report(true, __LINE__, qsName, QStringLiteral("invalid file or folder name"));
    return false;
}

// The file of a new material: the code made unique among the base names of
// the user folder's files, with ".xml"; the path below the root (empty: the
// user root). False, reported, for a name that cannot be a file name.
bool DataStoreParser::newMaterialFile(const QString& qsRoot, const QString& qsNode, const QString& qsCode,
                                      QString& qsFile, QString& qsPath)
{
    const QString folder = userFolderPath(qsRoot, qsNode);
    QString base = qsCode;
    // The code is checked before the folder is scanned, so an unusable code is refused at once.
    if (!acceptPathName(folder, base + mqsWellKnownXmlExtension))
        return false;
    OZRIValidator::makeUniqueFileName(QDir(folder), base);
    qsFile = base + mqsWellKnownXmlExtension;
    // Checked again because makeUniqueFileName may have changed the base name.
    if (!acceptPathName(folder, qsFile))
        return false;
    qsPath = folder + QLatin1Char('/') + qsFile;
    return true;
}

// Gives the material element at index of the user object its code, order
// number, file name and context path.
bool DataStoreParser::placeMaterial(QJsonObject& user, const QString& qsNode, int iIndex, const QString& qsCode,
                                    int iOrder, const QString& qsFile, const QString& qsPath)
{
    QString node = qsNode;
    int index = iIndex;
    // The generated interface takes node and index by pointer, so local copies are passed.
    AutoGenIf_Material material(&user, this, mpEventLog, &node, &index, nullptr, false, 0);
    // Fails when no element is found at that index; the user object is then left unchanged by this
    // method.
    if (!material.boxIntoClassMemberFromDataObject())
        return false;
    material.setMaterialDescriptionIdentificationCode(qsCode);
    material.setMaterialDescriptionPresentationOrder(iOrder);
    material.setMaterial_Extended_ContextFile(qsFile);
    material.setMaterial_Extended_ContextPath(qsPath);
    return material.boxOutOfClassMemberToDataObject();
}

// The index of the first material from iFrom on that carries the code and
// is not removed; -1 when there is none. A removed material is no source:
// its copy would be removed too.
int DataStoreParser::firstMaterialOfCode(const QJsonObject& user, const QString& qsNode, const QString& qsCode,
                                         int iFrom)
{
    const int count = user.value(mqsMaterialCollection).toArray().size();
    for (int index = iFrom; index < count; ++index) {
        // Each candidate is read from its own copy, so probing never changes the caller's object.
        QJsonObject data = user;
        QString node = qsNode;
        int indexRef = index;
        AutoGenIf_Material material(&data, this, mpEventLog, &node, &indexRef, nullptr, false, 0);
        material.boxIntoClassMemberFromDataObject();
        if (material.getMaterialDescriptionIdentificationCode() == qsCode &&
            !material.getMaterial_Extended_ContextFileRemoved())
            return index;
    }
    return -1;
}

// --- Create and copy ---------------------------------------------------------------

bool DataStoreParser::createMaterial(QString qsUserCode, QString qsNewMaterialCode)
{
    if (qsNewMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new Material code is empty"));
        return false;
    }
    // mMaterialList holds the selected user's materials, and both the uniqueness check and the
    // list entry below depend on them.
    if (qsUserCode != mUserList.mqsSelectedKey) {
        report(true, __LINE__, qsUserCode, QStringLiteral("can proceed only for a selected user"));
        return false;
    }
    const PresentationProperties* userEntry = mUserList.find(qsUserCode, true);
    if (!userEntry) {
        report(true, __LINE__, qsUserCode, QStringLiteral("missed user code key"));
        return false;
    }
    const QString node = userEntry->getNode();
    // A user missing from the data root gives false without a report.
    if (!mRootData.contains(node))
        return false;
    if (mbDebug)
        qDebug("creating: '%s' to '%s'", qUtf8Printable(qsUserCode), qUtf8Printable(qsNewMaterialCode));
    const QString root = materialSaveRoot(userEntry, qsUserCode);
    QString code = qsNewMaterialCode;
    // Makes the code unique against the keys in mMaterialList before any file name is derived from
    // it.
    OZRIValidator::makeUniqueKey(mMaterialList, code);
    QString file;
    QString path;
    if (!newMaterialFile(root, node, code, file, path))
        return false;
    QJsonObject user = mRootData.value(node).toObject();
    // The new element goes at the end: with two materials, index is 2 and the order number placed
    // below is 3.
    const int index = user.value(mqsMaterialCollection).toArray().size();
    {
        // A fresh object holds the presets: its reset writes them.
        QString nodeRef = node;
        int indexRef = index;
        AutoGenIf_Material material(&user, this, mpEventLog, &nodeRef, &indexRef, nullptr, false, 0);
        if (!material.resetJson() || !material.boxIntoClassMemberFromDataObject())
            return false;
        for (const QString& language : LocalisationMap::mqslEnum)
            material.setMaterialDescriptionIdentificationLoc(language, code);
        // The preset template code, the empty text, fails the schema (1 to
        // 100 characters), and a file without it reads back as that preset:
        // the new material names itself, as its localised names do.
        material.setMaterialDescriptionTemplateCode(code);
        if (!material.boxOutOfClassMemberToDataObject())
            return false;
    }
    // If placing or saving fails, mRootData still holds the old user, since only the copy was
    // changed.
    if (!placeMaterial(user, node, index, code, index + 1, file, path) ||
        !saveMaterialObject(root, node, materialAt(user, mqsMaterialCollection, index)))
        return false;
    mRootData[node] = user;
    // The data root is already updated at this point, so a failed list add is reported and
    // returned, yet the material stays saved.
    const bool added = addMaterialToList(mMaterialList, user, node, index);
    if (!added)
        report(true, __LINE__, qsNewMaterialCode, QStringLiteral("missed to add material"));
    mMaterialList.reorder();
    emit xMaterialNames();
    return added;
}

bool DataStoreParser::copyMaterial(QString qsUserCode, QString qsMaterialCode, QString qsNewMaterialCode)
{
    if (qsMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("Materialcode is empty"));
        return false;
    }
    if (qsNewMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new Material code is empty"));
        return false;
    }
    if (qsUserCode != mUserList.mqsSelectedKey) {
        report(true, __LINE__, qsUserCode, QStringLiteral("can proceed only for a selected user"));
        return false;
    }
    const PresentationProperties* userEntry = mUserList.find(qsUserCode, true);
    if (!userEntry) {
        report(true, __LINE__, qsUserCode, QStringLiteral("missed user code key"));
        return false;
    }
    const QString node = userEntry->getNode();
    if (!mRootData.contains(node))
        return false;
    if (mbDebug)
        qDebug("copying: '%s' to '%s'", qUtf8Printable(qsMaterialCode), qUtf8Printable(qsNewMaterialCode));
    const QString root = materialSaveRoot(userEntry, qsMaterialCode);
    QString code = qsNewMaterialCode;
    OZRIValidator::makeUniqueKey(mMaterialList, code);
    QString file;
    QString path;
    if (!newMaterialFile(root, node, code, file, path))
        return false;
    const QJsonObject original = mRootData.value(node).toObject();
    // Sources are tried in turn: with matches at 1 and 4, a failed place or save at 1 moves on to
    // 4 with a fresh copy of the user.
    for (int source = firstMaterialOfCode(original, node, qsMaterialCode, 0); source >= 0;
         source = firstMaterialOfCode(original, node, qsMaterialCode, source + 1)) {
        QJsonObject user = original;
        QJsonArray materials = user.value(mqsMaterialCollection).toArray();
        const int index = materials.size();
        // The source element is copied whole; placeMaterial then overwrites its code, order, file
        // and path.
        materials.append(materials.at(source));
        user[mqsMaterialCollection] = materials;
        if (!placeMaterial(user, node, index, code, index + 1, file, path) ||
            !saveMaterialObject(root, node, materialAt(user, mqsMaterialCollection, index)))
            continue;
        mRootData[node] = user;
        const bool added = addMaterialToList(mMaterialList, user, node, index);
        if (!added)
            report(true, __LINE__, qsUserCode, QStringLiteral("missed to add material"));
        mMaterialList.reorder();
        emit xMaterialNames();
        return added;
    }
    // Reached when no non-removed source has the code or no attempt could be saved.
    return false;
}

bool DataStoreParser::copyMaterialToUser(QString qsUserCode, QString qsMaterialCode, QString qsNewUserCode,
                                         QString qsNewMaterialCode)
{
    return copyMaterialToUserInternal(qsUserCode, qsMaterialCode, qsNewUserCode, qsNewMaterialCode, QString());
}

// The new code is made unique among the destination user's own materials
// (which "ml" holds only when that user is selected); "ml" gets the entry
// only then.
bool DataStoreParser::copyMaterialToUserInternal(const QString& qsUserCode, const QString& qsMaterialCode,
                                                 const QString& qsNewUserCode, const QString& qsNewMaterialCode,
                                                 const QString& qsRootFolder)
{
    if (qsMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new Materialcode is empty"));
        return false;
    }
    if (qsNewMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new Material code is empty"));
        return false;
    }
    // Unlike copyMaterial, neither user has to be selected.
    const PresentationProperties* sourceEntry = mUserList.find(qsUserCode, true);
    if (!sourceEntry) {
        report(true, __LINE__, qsUserCode, QStringLiteral("missed user code key"));
        return false;
    }
    const PresentationProperties* destinationEntry = mUserList.find(qsNewUserCode, true);
    if (!destinationEntry) {
        report(true, __LINE__, qsNewUserCode, QStringLiteral("missed desktop user code key"));
        return false;
    }
    const QString sourceNode = sourceEntry->getNode();
    const QString node = destinationEntry->getNode();
    if (!mRootData.contains(sourceNode) || !mRootData.contains(node))
        return false;
    if (mbDebug)
        qDebug("copying: '%s' to '%s'", qUtf8Printable(qsMaterialCode), qUtf8Printable(qsNewMaterialCode));
    const QJsonObject sourceUser = mRootData.value(sourceNode).toObject();
    const QJsonObject original = mRootData.value(node).toObject();
    QString code = qsNewMaterialCode;
    {
        // This temporary list is filled from the destination's own object, so the code is unique
        // even when that user is not selected; it is destroyed at the end of the block.
        OZRISortedList destinationMaterials(QStringLiteral("mat_desktop_temp"), mpEventLog, this);
        const int count = original.value(mqsMaterialCollection).toArray().size();
        for (int index = 0; index < count; ++index)
            addMaterialToList(destinationMaterials, original, node, index);
        OZRIValidator::makeUniqueKey(destinationMaterials, code);
    }
    QString file;
    QString path;
    // The public entry passes an empty root folder, which here means the user root.
    if (!newMaterialFile(qsRootFolder, node, code, file, path))
        return false;
    // The order number comes from the source user's count: with three source materials, the copy
    // gets order 4.
    const int order = sourceUser.value(mqsMaterialCollection).toArray().size() + 1;
    for (int source = firstMaterialOfCode(sourceUser, sourceNode, qsMaterialCode, 0); source >= 0;
         source = firstMaterialOfCode(sourceUser, sourceNode, qsMaterialCode, source + 1)) {
        QJsonObject user = original;
        QJsonArray materials = user.value(mqsMaterialCollection).toArray();
        const int index = materials.size();
        // The element is taken from the source user and appended to the destination's array.
        materials.append(sourceUser.value(mqsMaterialCollection).toArray().at(source));
        user[mqsMaterialCollection] = materials;
        if (!placeMaterial(user, node, index, code, order, file, path) ||
            !saveMaterialObject(qsRootFolder, node, materialAt(user, mqsMaterialCollection, index)))
            continue;
        mRootData[node] = user;
        // For a destination user that is not selected, only the data root changes, and the result
        // is true.
        if (qsNewUserCode != mUserList.mqsSelectedKey)
            return true;
        const bool added = addMaterialToList(mMaterialList, user, node, index);
        if (!added)
            report(true, __LINE__, qsNewUserCode, QStringLiteral("missed to add material"));
        mMaterialList.reorder();
        emit xMaterialNames();
        return added;
    }
    return false;
}

// --- Rename and removal ------------------------------------------------------------

// The file name and the localised names stay; the list keeps its order.
bool DataStoreParser::renameMaterial(QString qsUserCode, QString qsNewMaterialCode, QString qsMaterialCode)
{
    if (mUserList.mqsSelectedKey.isEmpty()) {
        report(false, __LINE__, mUser.getUserIdentificationCode(), QStringLiteral("rename Material: no User choosen "));
        return false;
    }
    if (qsUserCode != mUserList.mqsSelectedKey) {
        report(false, __LINE__, mUser.getUserIdentificationCode(),
               QStringLiteral("rename Material: no User selected "));
        return false;
    }
    // This check comes before the empty checks, so two empty codes also give true with nothing
    // changed.
    if (qsMaterialCode == qsNewMaterialCode) {
        report(false, __LINE__, qsNewMaterialCode,
               QStringLiteral("rename: equal both new and old codes (operation skipped)"));
        return true;
    }
    if (qsMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("old Material code is empty"));
        return false;
    }
    if (qsNewMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new Material code is empty"));
        return false;
    }
    if (mbDebug)
        qDebug("renaming: '%s' to '%s'", qUtf8Printable(qsMaterialCode), qUtf8Printable(qsNewMaterialCode));
    // The list key is replaced first; the returned entry gives the node and the save root.
    const PresentationProperties* entry = mMaterialList.replaceKey(qsNewMaterialCode, qsMaterialCode);
    if (entry && mRootData.contains(entry->getNode())) {
        const QString node = entry->getNode();
        const QString root = materialSaveRoot(entry, qsNewMaterialCode);
        const QJsonObject original = mRootData.value(node).toObject();
        // Only the first non-removed material with the old code that also saves gets the new code.
        for (int index = firstMaterialOfCode(original, node, qsMaterialCode, 0); index >= 0;
             index = firstMaterialOfCode(original, node, qsMaterialCode, index + 1)) {
            QJsonObject user = original;
            QString nodeRef = node;
            int indexRef = index;
            AutoGenIf_Material material(&user, this, mpEventLog, &nodeRef, &indexRef, nullptr, false, 0);
            material.boxIntoClassMemberFromDataObject();
            material.setMaterialDescriptionIdentificationCode(qsNewMaterialCode);
            if (!material.boxOutOfClassMemberToDataObject() ||
                !saveMaterialObject(root, node, materialAt(user, mqsMaterialCollection, index)))
                continue;
            // The data root takes the renamed copy only after its file has been saved.
            mRootData[node] = user;
            emit xMaterialNames();
            return true;
        }
    }
    // Reached when the list has no such key, the node is gone, or no matching material could be
    // saved.
    report(true, __LINE__, qsMaterialCode, QStringLiteral("failed to replace"));
    return false;
}

bool DataStoreParser::removeMaterial(QString qsMaterialCode)
{
    // Both selections are read before the removal, so they can be restored after it.
    const QString selectedMaterial = mMaterialList.mqsSelectedKey;
    const QString selectedUser = mUserList.mqsSelectedKey;
    if (!removeMaterialInternal(qsMaterialCode, true))
        return false;
    if (qsMaterialCode == selectedMaterial)
        setSelectedMaterial(QString());
    if (!selectedUser.isEmpty()) {
        // The key is cleared so the same user is set anew from an empty selection.
        mUserList.mqsSelectedKey.clear();
        setSelectedUser(selectedUser);
    }
    // The previous material is selected again only when it was not the one removed.
    if (!selectedMaterial.isEmpty() && selectedMaterial != qsMaterialCode)
        setSelectedMaterial(selectedMaterial);
    return true;
}

bool DataStoreParser::removeSelectedMaterial()
{
    // With no material selected, nothing is removed and the result is false.
    if (mMaterialList.mqsSelectedKey.isEmpty())
        return false;
    return removeMaterial(mMaterialList.mqsSelectedKey);
}
