// Users: created as a copy of the reserved user at its presets, copied from
// a listed user with its materials, into the user root or into a desktop's
// folder, and renamed. A new user gets a folder of its own, whose name no
// user of the data root holds; its files are written into a staging folder
// that one rename puts in place, so that a copy cut short never leaves a
// user with part of its materials. The data root and "ul" take the user
// only when all its files were written, and a failed copy removes the
// staging folder it made.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QtDebug>

namespace {

// The written user folder into its place with one rename; the emptied
// staging folder goes. A folder takes no name that anything else holds: a
// file or link that came into its place meanwhile fails the rename.
bool moveStagedUser(const QString& staging, const QString& folder, const QString& node)
{
    if (!RenameReplacing(staging + QLatin1Char('/') + node, folder + QLatin1Char('/') + node))
        return false;
    QDir().rmdir(staging);
    return true;
}

} // namespace

const QString DataStoreParser::mcqsUserCopyStaging = QStringLiteral(".usercopy");

// --- Create and copy -----------------------------------------------------------------

bool DataStoreParser::createUser(QString qsNewUserCode)
{
    if (mbDebug)
        qDebug("creating: '%s'", qUtf8Printable(qsNewUserCode));
    if (qsNewUserCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new user code is empty"));
        return false;
    }
    PresentationProperties* reserved = mUserList.findNode(OZRIValidator::mqsFolderOZRI);
    if (!reserved) {
        report(true, __LINE__, OZRIValidator::mqsFolderOZRI, QStringLiteral("serious interface error"));
        return false;
    }
    return copyUserInternal(qsNewUserCode, false, mqsUserFolder, reserved, true, false);
}

bool DataStoreParser::createUserInFolder(const QString& qsNewUserCode, const QString& qsTraceName,
                                         const QString& qsFolder)
{
    if (mbDebug)
        qDebug("creating: '%s'/'%s' @ '%s'", qUtf8Printable(qsTraceName), qUtf8Printable(qsNewUserCode),
               qUtf8Printable(qsFolder));
    if (qsNewUserCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new user code is empty"));
        return false;
    }
    PresentationProperties* reserved = mUserList.findNode(OZRIValidator::mqsFolderOZRI);
    if (!reserved) {
        report(true, __LINE__, OZRIValidator::mqsFolderOZRI, QStringLiteral("serious interface error"));
        return false;
    }
    if (mbDebug)
        qDebug("TODO: '%s' @ '%s'", qUtf8Printable(qsNewUserCode), qUtf8Printable(qsFolder));
    return copyUserInternal(qsNewUserCode, true, qsFolder, reserved, true, false);
}

bool DataStoreParser::copyUser(QString qsNewUserCode, QString qsExistingUserCode)
{
    return copyUserToFolder(qsNewUserCode, qsExistingUserCode, QString());
}

// An empty folder stands for the user root and a copy that is not
// desktop-local (copyUser).
bool DataStoreParser::copyUserToFolder(const QString& qsNewUserCode, const QString& qsExistingUserCode,
                                       const QString& qsFolder)
{
    const QString source = qsExistingUserCode.isEmpty() ? mUserList.mqsSelectedKey : qsExistingUserCode;
    if (mbDebug)
        qDebug("copying: '%s' to '%s'", qUtf8Printable(source), qUtf8Printable(qsNewUserCode));
    if (qsNewUserCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new user code is empty"));
        return false;
    }
    PresentationProperties* entry = source.isEmpty() ? nullptr : mUserList.find(source, true);
    if (!entry) {
        report(true, __LINE__, source, QStringLiteral("missed user code key"));
        return false;
    }
    const bool desktopLocal = !qsFolder.isEmpty();
    return copyUserInternal(qsNewUserCode, desktopLocal, desktopLocal ? qsFolder : mqsUserFolder, entry, false, true);
}

bool DataStoreParser::copyUserInternal(const QString& qsNewUserCode, bool bDesktopLocal, const QString& qsFolder,
                                       PresentationProperties* pSource, bool bReset, bool bWithMaterials)
{
    if (!pSource) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("serious interface error, null pointer!"));
        return false;
    }
    if (qsNewUserCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new user code is empty"));
        return false;
    }
    if (mUserList.find(qsNewUserCode, true)) {
        report(true, __LINE__, qsNewUserCode, QStringLiteral("user code exists already"));
        return false;
    }
    if (qsNewUserCode == pSource->getCode()) {
        report(false, __LINE__, qsNewUserCode, QStringLiteral("cannot copy a user to himself"));
        return false;
    }
    if (mUserList.mqslOrder.size() >= mValidator.miUserLimit + mValidator.mqsetReadOnlyCodes.size()) {
        report(false, __LINE__, qsNewUserCode, QStringLiteral("maximal number of possible users reached"));
        return false;
    }
    if (qsFolder.isEmpty() || !QFileInfo(qsFolder).isDir()) {
        report(true, __LINE__, qsFolder, QStringLiteral("serious interface error, folder does not exist!"));
        return false;
    }
    const QString folder = QDir(qsFolder).absolutePath();
    const QString fileName = qsNewUserCode + mqsWellKnownXmlExtension;
    if (!acceptPathName(folder, qsNewUserCode) || !acceptPathName(folder, fileName))
        return false;
    PerformanceDumper timer("@@@ copyUserInternal");
    const QString sourceNode = pSource->getNode();
    if (mbDebug)
        qDebug("duplicating: '%s' from '%s' (node '%s') %s material", qUtf8Printable(qsNewUserCode),
               qUtf8Printable(pSource->getCode()), qUtf8Printable(sourceNode), bWithMaterials ? "with" : "w/o");
    if (!mRootData.contains(sourceNode)) {
        report(false, __LINE__, qsNewUserCode, QStringLiteral("serialise failed"));
        return false;
    }
    const QString node = newUserFolder(folder, qsNewUserCode);
    if (node.isEmpty())
        return false;
    const QString staging = folder + QLatin1Char('/') + mcqsUserCopyStaging;
    QJsonObject user = mRootData.value(sourceNode).toObject();
    user.remove(mqsTemplateCollection);
    user[mqsContextFolder] = node;
    if (!bWithMaterials)
        user.remove(mqsMaterialCollection);
    user.remove(mqsContextDesktop);
    if (bDesktopLocal) {
        user[mqsContextDesktop] = true;
        if (!bWithMaterials)
            user[mqsMaterialCollection] = QJsonArray();
    }
    const QString userPath = folder + QLatin1Char('/') + node + QLatin1Char('/') + fileName;
    {
        QString nodeRef = node;
        AutoGenIf_User copy(&user, this, mpEventLog, &nodeRef, nullptr, false, 0);
        // A fresh object holds the presets: its reset writes them.
        const bool read = bReset ? copy.resetJson() : copy.boxIntoClassMemberFromDataObject();
        copy.setIsOverlayDesktopUser(bDesktopLocal);
        copy.setUserIdentificationCode(qsNewUserCode);
        copy.setUserAccessHideEnable(false);
        copy.setUserAccessReadOnly(false);
        copy.setUserPresentationOrder(mUserList.mqslOrder.size() + 1);
        copy.setUser_Extended_ContextFile(fileName);
        copy.setUser_Extended_ContextPath(userPath);
        if (!read || !copy.boxOutOfClassMemberToDataObject()) {
            RemoveTree(staging);
            report(false, __LINE__, qsNewUserCode, QStringLiteral("serialise failed"));
            return false;
        }
    }
    relocateUser(user, staging + QLatin1Char('/') + node);
    if (!copyUserFiles(user, staging, node, bWithMaterials) || !moveStagedUser(staging, folder, node)) {
        RemoveTree(staging);
        report(false, __LINE__, qsNewUserCode, QStringLiteral("serialise failed"));
        return false;
    }
    relocateUser(user, folder + QLatin1Char('/') + node);
    mRootData[node] = user;
    if (!addUserToList(mUserList, user, node))
        report(true, __LINE__, node, QStringLiteral("missed to add"));
    mUserList.reorder();
    emit xRootData();
    emit xUserNames();
    return true;
}

// The folder of a new user: the code, else the code followed by 0, 1, ...,
// the first name that nothing in the folder has and no user of the data
// root holds (the data root is keyed by folder name, whichever folder the
// user lies in). Its staging folder below qsFolder's staging folder is made
// here, the staging folder emptied of what an interrupted copy left. Empty,
// reported, when no such folder could be made.
QString DataStoreParser::newUserFolder(const QString& qsFolder, const QString& qsCode)
{
    QString node = qsCode;
    for (int number = 0; QFileInfo::exists(qsFolder + QLatin1Char('/') + node) ||
                         QFileInfo(qsFolder + QLatin1Char('/') + node).isSymLink() || mRootData.contains(node);
         ++number)
        node = qsCode + QString::number(number);
    if (!acceptPathName(qsFolder, node))
        return QString();
    QDir staging(qsFolder + QLatin1Char('/') + mcqsUserCopyStaging);
    RemoveTree(staging.path());
    if (!staging.mkpath(node)) {
        report(true, __LINE__, staging.filePath(node),
               QStringLiteral("serious interface error, folder does not exist!"));
        return QString();
    }
    return node;
}

// The user file, then with materials every material file: a removed
// material gets no file and stays in the array. Each material's context
// path is its new file.
bool DataStoreParser::copyUserFiles(QJsonObject& user, const QString& qsFolder, const QString& qsNode,
                                    bool bWithMaterials)
{
    QString text;
    if (mbDebug)
        qDebug("\t@ %s", qUtf8Printable(user.value(mqsWellKnownUserNode).toObject().value(mqsContextPath).toString()));
    if (!iterateSerialise(text, user, mqsWellKnownUserNode) || text.isEmpty() ||
        SaveTextAtomicHelper(user.value(mqsWellKnownUserNode).toObject().value(mqsContextPath).toString(), text,
                             false) != 0)
        return false;
    if (!bWithMaterials)
        return true;
    const int count = user.value(mqsMaterialCollection).toArray().size();
    for (int index = 0; index < count; ++index) {
        QString node = qsNode;
        int indexRef = index;
        AutoGenIf_Material material(&user, this, mpEventLog, &node, &indexRef, nullptr, false, 0);
        material.boxIntoClassMemberFromDataObject();
        if (!material.getMaterial_Extended_ContextFileRemoved()) {
            material.setMaterial_Extended_ContextPath(qsFolder + QLatin1Char('/') + qsNode + QLatin1Char('/') +
                                                      material.getMaterial_Extended_ContextFile());
            if (!material.boxOutOfClassMemberToDataObject())
                return false;
        }
        if (!saveMaterialEntry(qsFolder, qsNode, user.value(mqsMaterialCollection).toArray(), index))
            return false;
    }
    return true;
}

// --- Rename ----------------------------------------------------------------------------

// The folder, the file name and the localised names stay; the selection is
// not touched.
bool DataStoreParser::renameUser(QString qsNewUserCode, QString qsUserCode)
{
    if (qsNewUserCode == qsUserCode) {
        report(false, __LINE__, qsNewUserCode,
               QStringLiteral("rename: equal both new and old codes (operation skipped)"));
        return true;
    }
    if (qsUserCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("old user code is empty"));
        return false;
    }
    if (qsNewUserCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("new user code is empty"));
        return false;
    }
    if (mbDebug)
        qDebug("renaming: '%s' to '%s'", qUtf8Printable(qsUserCode), qUtf8Printable(qsNewUserCode));
    const PresentationProperties* entry = mUserList.replaceKey(qsNewUserCode, qsUserCode);
    PerformanceDumper timer("@@@ renameUser");
    if (entry && mRootData.contains(entry->getNode())) {
        QString node = entry->getNode();
        AutoGenIf_User user(&mRootData, this, mpEventLog, &node, nullptr, true, 1);
        user.boxIntoClassMemberFromDataObject();
        user.setUserIdentificationCode(qsNewUserCode);
        QString text;
        // A text that could not be serialised whole is never written.
        if (user.boxOutOfClassMemberToDataObject() &&
            iterateSerialise(text, mRootData.value(node).toObject(), mqsWellKnownUserNode) && !text.isEmpty() &&
            SaveTextAtomicHelper(QFileInfo(entry->getContextPath()).absoluteFilePath(), text, false) == 0) {
            emit xUserNames();
            return true;
        }
    }
    report(true, __LINE__, qsUserCode, QStringLiteral("failed to replace"));
    return false;
}
