// Desktop packages and user-and-desktops packages read back. A desktop
// package becomes a new desktop folder named after its base (made unique
// among the listed desktops and free on disk), holding the staged files
// and a "Desktop.xml" with the desktop's new code, order and paths. An
// import that fails takes away the folder and the list entry it made.

#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QDir>
#include <QFileInfo>

namespace {

const int kImportCode = 27;
const int kInterfaceCode = 26;
const QString kImportFailed = QStringLiteral("import failed ");
const QString kReplaceFailed = QStringLiteral("replace import failed ");
const QString kOwnUser = QStringLiteral("_user");
const QString kOwnMaterial = QStringLiteral("_mat");

// The package files of the pattern in the folder, in name order whatever
// their case.
QStringList packageFiles(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

DesktopAdmin::OvenImportResult DesktopAdmin::importDesktop(QString importDesktopPath, bool untarDeletion)
{
    StagedPackage staged;
    const StageResult result = stageDesktopPackage(importDesktopPath, PackageKind::Desktop, staged);
    if (result != StageResult::Staged) {
        refuseStaged(result, kImportFailed, staged.base);
        return OIR_Failed;
    }
    const QString folder = newDesktopFolder(staged.base);
    if (mDesktopList.find(staged.code, true)) {
        report(true, kInterfaceCode, __LINE__, staged.code, QStringLiteral("duplicate folder ") + staged.code);
        if (untarDeletion)
            removeStagingRoot();
        return OIR_FileExists;
    }
    prepareStagedDesktop(staged.document, folder, staged.code, mDesktopList.mqslOrder.size() + 1);
    if (!enterStagedDesktop(staged.document, folder) || !writeStagedDesktop(staged.document, folder, staged.folder)) {
        withdrawStagedDesktop(staged.code, folder);
        refuseStaged(StageResult::NotAcceptable, kImportFailed, staged.base);
        return OIR_Failed;
    }
    selectAroundImport(staged.code);
    mDesktopList.reorder();
    emit xDesktopNames();
    if (untarDeletion)
        removeStagingRoot();
    return OIR_Success;
}

bool DesktopAdmin::importChangeNameDesktop(QString importDesktopPath, bool untarDeletion)
{
    StagedPackage staged;
    const StageResult result = stageDesktopPackage(importDesktopPath, PackageKind::Desktop, staged);
    if (result != StageResult::Staged) {
        refuseStaged(result, kImportFailed, staged.base);
        return false;
    }
    const QString folder = newDesktopFolder(staged.base);
    QString newCode = staged.code;
    OZRIValidator::makeUniqueKey(mDesktopList, newCode);
    prepareStagedDesktop(staged.document, folder, newCode, mDesktopList.mqslOrder.size() + 1);
    followChangedCode(staged.document, folder, newCode);
    if (!enterStagedDesktop(staged.document, folder) || !writeStagedDesktop(staged.document, folder, staged.folder)) {
        withdrawStagedDesktop(newCode, folder);
        refuseStaged(StageResult::NotAcceptable, kImportFailed, staged.base);
        return false;
    }
    mDesktopList.reorder();
    const QString selected = mDesktopList.mqsSelectedKey;
    setSelectedDesktop(newCode, false);
    renameOwnUserAndMaterial(staged.code, newCode);
    setSelectedDesktop(selected, false);
    mqsPreviousCode = staged.code;
    mqsNewCode = newCode;
    mqsLastChangeDesktopCode = newCode;
    emit xDesktopNames();
    if (untarDeletion)
        removeStagingRoot();
    return true;
}

// The new desktop folder is complete, "Desktop.xml" included, before the
// old desktop goes; a failure until then leaves the old desktop as it was
// and takes away what was copied. The new folder's name is free on disk as
// well: a folder the list does not hold (a desktop that did not load) is
// never written into, nor removed.
bool DesktopAdmin::importReplaceDesktop(QString importDesktopPath)
{
    StagedPackage staged;
    const StageResult result = stageDesktopPackage(importDesktopPath, PackageKind::Desktop, staged);
    if (result != StageResult::Staged) {
        refuseStaged(result, kReplaceFailed, staged.base);
        return false;
    }
    PresentationProperties* const old = mDesktopList.find(staged.code, true);
    const QString folder = newDesktopFolder(staged.base);
    if (old)
        prepareStagedDesktop(staged.document, folder, staged.code, int(old->getOrder()));
    if (!old || !writeStagedDesktop(staged.document, folder, staged.folder) || !removeDesktop(staged.code)) {
        if (old)
            RemoveTree(mqsDesktopRoot + QLatin1Char('/') + folder);
        refuseStaged(StageResult::NotAcceptable, kReplaceFailed, staged.base);
        return false;
    }
    if (!enterStagedDesktop(staged.document, folder)) {
        refuseStaged(StageResult::NotAcceptable, kReplaceFailed, staged.base);
        return false;
    }
    selectAroundImport(staged.code);
    mDesktopList.reorder();
    emit xDesktopNames();
    removeStagingRoot();
    return true;
}

DesktopAdmin::OvenImportResult DesktopAdmin::importUserAndDesktops(QString importUserDesktopPath)
{
    QString staging;
    if (!stagePackage(importUserDesktopPath, PackageKind::UserAndDesktops, staging) ||
        !stagedBaseAccepted(importUserDesktopPath))
        return OIR_Failed;
    const QStringList users = packageFiles(staging, QStringLiteral("*.2kxu"));
    if (users.isEmpty())
        report(true, kImportCode, __LINE__, userAndDesktopPath, kImportFailed + QFileInfo(staging).fileName());
    for (const QString& user : users) {
        if (!mpDataStore->importUserWithOptions(staging + QLatin1Char('/') + user, false, false)) {
            removeStagingRoot();
            return OIR_Failed;
        }
    }
    const QString userCode = mpDataStore->getLastUserCode();
    PresentationProperties* const entry = users.isEmpty() ? nullptr : mpDataStore->userList().find(userCode, true);
    if (!entry) {
        if (!users.isEmpty())
            mpDataStore->removeUser(userCode);
        removeStagingRoot();
        return OIR_Failed;
    }
    const QString userNode = entry->getNode();
    QStringList desktops = readUserDesktops(userNode);
    if (!importPackagedDesktops(staging, desktops)) {
        mpDataStore->removeUser(userCode);
        removeStagingRoot();
        return OIR_Failed;
    }
    writeUserDesktops(userCode, userNode, desktops);
    removeStagingRoot();
    return OIR_Success;
}

// Each desktop package of the staging folder; one whose code is taken comes
// under a free code, which replaces the first entry of desktops naming the
// code it had. False at the first desktop that fails.
bool DesktopAdmin::importPackagedDesktops(const QString& staging, QStringList& desktops)
{
    for (const QString& file : packageFiles(staging, QStringLiteral("*.2kxd"))) {
        const QString path = staging + QLatin1Char('/') + file;
        const OvenImportResult result = importDesktop(path, false);
        if (result == OIR_FileExists) {
            if (!importChangeNameDesktop(path, false))
                return false;
            const int index = desktops.indexOf(mqsPreviousCode);
            if (index >= 0)
                desktops[index] = mqsNewCode;
        } else if (result != OIR_Success) {
            return false;
        }
    }
    return true;
}

// The reports of a package that did not give a desktop: a refused or
// failed staging has reported and cleaned up already.
void DesktopAdmin::refuseStaged(StageResult result, const QString& hint, const QString& base)
{
    if (result != StageResult::NotAcceptable)
        return;
    report(true, kImportCode, __LINE__, userAndDesktopPath, hint + base);
    removeStagingRoot();
}

// The package document under its code and order in the new folder.
void DesktopAdmin::prepareStagedDesktop(QJsonObject& document, const QString& folder, const QString& code, int order)
{
    document[mqsContextFolder] = folder;
    QString node = folder;
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    desktop.setDesktopDescriptionIdentificationCode(code);
    desktop.setDesktopDescriptionPresentationOrder(order);
    desktop.setDesktop_Extended_ContextFile(mcqsWellKnownDesktopXml);
    desktop.setDesktop_Extended_ContextPath(mqsDesktopRoot + QLatin1Char('/') + folder + QLatin1Char('/') +
                                            mcqsWellKnownDesktopXml);
    desktop.boxOutOfClassMemberToDataObject();
}

// Program links into the desktop's own user and material follow its new
// code; a path whose first part is a desktop's code stays.
void DesktopAdmin::followChangedCode(QJsonObject& document, const QString& folder, const QString& newCode)
{
    QString node = folder;
    forEachLink(document, node, [&](AutoGenIf_Link& link) {
        const QStringList parts = link.getDesktopListLinkResourcePath().split(QLatin1Char('/'));
        if (isProgramLinkType(link.getDesktopListLinkResourceType()) && parts.size() == 3 &&
            !mDesktopList.find(parts.first(), true))
            link.setDesktopListLinkResourcePath(newCode + kOwnUser + QLatin1Char('/') + newCode + kOwnMaterial +
                                                QLatin1Char('/') + parts.at(2));
        link.boxOutOfClassMemberToDataObject();
    });
}

bool DesktopAdmin::enterStagedDesktop(QJsonObject& document, const QString& folder)
{
    mDesktops[folder] = document;
    emit xRootData();
    return addDesktopToList(mDesktopList, document, folder);
}

// The staged files into the new folder, existing files kept; then its
// "Desktop.xml" from the document.
bool DesktopAdmin::writeStagedDesktop(QJsonObject& document, const QString& folder, const QString& staging)
{
    if (!mpDataStore->getDataStoreArchive()->copyFolder(staging, mqsDesktopRoot + QLatin1Char('/') + folder, false))
        return false;
    QString node = folder;
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    return saveDesktop(desktop);
}

// A failed import takes away what it made: the new folder, which was free
// on disk, and the document and list entry of the new code. The list and
// the desktops root are as they were before the import.
void DesktopAdmin::withdrawStagedDesktop(const QString& code, const QString& folder)
{
    RemoveTree(mqsDesktopRoot + QLatin1Char('/') + folder);
    mDesktops.remove(folder);
    emit xRootData();
    const PresentationProperties* const entry = mDesktopList.find(code, true);
    if (entry && entry->getNode() == folder) {
        mDesktopList.remove(code, true, true);
        mLinkListMap.removeDesktopCode(code);
    }
}

// The imported desktop is entered once, then the selection goes back.
void DesktopAdmin::selectAroundImport(const QString& code)
{
    const QString selected = mDesktopList.mqsSelectedKey;
    setSelectedDesktop(code, false);
    setSelectedDesktop(selected, false);
}

void DesktopAdmin::renameOwnUserAndMaterial(const QString& code, const QString& newCode)
{
    if (!mbHasDesktopHierarchy)
        return;
    const QString user = code + kOwnUser;
    const QString material = code + kOwnMaterial;
    mpDataStore->setSelectedUser(user);
    mpDataStore->setSelectedMaterial(material);
    mpDataStore->renameMaterial(user, newCode + kOwnMaterial, material);
    mpDataStore->renameUser(newCode + kOwnUser, user);
    mpDataStore->setSelectedUser(QString());
    mpDataStore->setSelectedMaterial(QString());
}
