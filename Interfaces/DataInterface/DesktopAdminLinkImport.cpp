// The import of a link package (".2kxdl") into the selected desktop. The
// package is staged and parsed like a desktop package; its first link is
// appended to a copy of the selected desktop's document, or put in place of
// the link of its code, and the link's target comes along. The copy goes
// back into the desktops tree once the desktop's "Desktop.xml" is written.

#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopResourcePath.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/FileCopy.h"

#include <QDir>
#include <QFile>

namespace {

const QString kInvalid = QStringLiteral("invalid");
const int kInterfaceCode = 26;
const QString kUserSuffix = QStringLiteral("_user");
const QString kMaterialSuffix = QStringLiteral("_mat");
const QString kOutsideHint = QStringLiteral("resource path outside the desktop folder");

// The first file of the folder matching one of the patterns, in name
// order; the folder itself when there is none, so that the import that
// gets it fails.
QString firstPackageFile(const QString& folder, const QStringList& patterns)
{
    const QStringList files = QDir(folder).entryList(patterns, QDir::Files, QDir::Name);
    return files.isEmpty() ? folder : folder + QLatin1Char('/') + files.first();
}

} // namespace

// One link import: the staged package with its link, and the selected
// desktop's document with the package link placed in it.
struct DesktopAdmin::LinkImport
{
    QString base;
    QString staging;
    QJsonObject package;
    QString desktopCode;
    QString node;
    QString folder;
    QJsonObject target;
    QString linkCode;
    QString type;
    QString path;
    int index = -1;
    int count = 0;
};

DesktopAdmin::OvenImportResult DesktopAdmin::importDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath)
{
    LinkImport import;
    if (!beginLinkImport(qsDesktopCode, importDesktopLinkPath, import))
        return OIR_Failed;
    placePackageLink(import, -1);
    if (mDesktopLinkList.find(import.linkCode, true)) {
        removeStagingRoot();
        return OIR_FileExists;
    }
    QString newPath;
    if (!bringLinkTarget(import, newPath))
        return OIR_DesktopElementExists;
    if (import.type == linkTypeName(LT_User) || import.type == linkTypeName(LT_Material) ||
        isProgramLinkType(import.type))
        writeImportedLink(import, import.linkCode, import.count, newPath, import.type != linkTypeName(LT_User));
    return finishLinkImport(import, import.linkCode) ? OIR_Success : OIR_Failed;
}

bool DesktopAdmin::importChangeNameDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath,
                                               bool ignoreDesktopElementArtefakt, bool replaceDesktopElementArtefakt)
{
    LinkImport import;
    if (!beginLinkImport(qsDesktopCode, importDesktopLinkPath, import))
        return false;
    placePackageLink(import, -1);
    QString newPath;
    const bool brought = linkTargetIsResourceFile(import.type)
                             ? placeResourceFile(import, ignoreDesktopElementArtefakt, replaceDesktopElementArtefakt)
                             : bringLinkTarget(import, newPath);
    if (!brought)
        return false;
    QString code = import.linkCode;
    OZRIValidator::makeUniqueKey(mDesktopLinkList, code);
    writeImportedLink(import, code, import.count, newPath, false);
    return finishLinkImport(import, code);
}

bool DesktopAdmin::importReplaceDesktopLink(QString qsDesktopCode, QString importDesktopLinkPath,
                                            bool ignoreDesktopElementArtefakt, bool replaceDesktopElementArtefakt)
{
    LinkImport import;
    if (!beginLinkImport(qsDesktopCode, importDesktopLinkPath, import))
        return false;
    const PresentationProperties* const old = getDesktopLinkProperties(import.linkCode);
    if (!old) {
        report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("no Desktop Link to replace"));
        return false;
    }
    const int order = int(old->getOrder());
    const QString oldPath = old->getDlPath();
    placePackageLink(import, old->getLevelAIndex());
    if (!removeOldLinkTarget(import, oldPath, ignoreDesktopElementArtefakt, replaceDesktopElementArtefakt))
        return false;
    QString newPath;
    if (!linkTargetIsResourceFile(import.type))
        bringLinkTarget(import, newPath);
    writeImportedLink(import, import.linkCode, order, newPath, false);
    if (!removeDesktopLink(import.linkCode)) {
        report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("removing of old Desktoplink failed"));
        return false;
    }
    return finishLinkImport(import, import.linkCode);
}

bool DesktopAdmin::linkTargetIsResourceFile(const QString& type)
{
    return type != linkTypeName(LT_User) && type != linkTypeName(LT_Material) && !isProgramLinkType(type);
}

// Steps common to the three imports: the selected desktop, the staged and
// accepted package, the target copy and the package link's values.
bool DesktopAdmin::beginLinkImport(const QString& desktopCode, const QString& path, LinkImport& import)
{
    if (desktopCode.isEmpty()) {
        report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("qsDesktopCode is empty"));
        return false;
    }
    if (desktopCode != mDesktopList.mqsSelectedKey) {
        report(true, kInterfaceCode, __LINE__, desktopCode, QStringLiteral("can proceed only for a selected desktop"));
        return false;
    }
    if (!stageLinkPackage(path, import))
        return false;
    import.desktopCode = desktopCode;
    import.node = mDesktopList.mqsSelectedNode;
    import.folder = mqsDesktopRoot + QLatin1Char('/') + import.node;
    if (!mDesktops.contains(import.node)) {
        removeStagingRoot();
        return false;
    }
    import.target = mDesktops.value(import.node).toObject();
    int index = 0;
    AutoGenIf_Link link(&import.package, mpDataStore->engine(), mpEventLog, &import.base, &index, nullptr, false, 0);
    link.boxIntoClassMemberFromDataObject();
    import.linkCode = link.getDesktopListLinkDescriptionIdentificationCode();
    import.type = link.getDesktopListLinkResourceType();
    import.path = link.getDesktopListLinkResourcePath();
    return resourcePathsAccepted(import);
}

// A resource file's Path is judged in the staging folder and in the
// desktop's folder before anything is copied or deleted.
bool DesktopAdmin::resourcePathsAccepted(const LinkImport& import)
{
    if (!linkTargetIsResourceFile(import.type))
        return true;
    QString file;
    if (resolveResourcePath(import.staging, import.path, file) != ResourcePathVerdict::Refused &&
        resolveResourcePath(import.folder, import.path, file) != ResourcePathVerdict::Refused)
        return true;
    report(true, kInterfaceCode, __LINE__, import.path, kOutsideHint);
    removeStagingRoot();
    return false;
}

// The package link element appended to the target copy's links (index
// below 0) or put in place of the element at index.
void DesktopAdmin::placePackageLink(LinkImport& import, int index)
{
    QJsonArray packageLinks;
    QJsonArray links;
    {
        int first = 0;
        AutoGenIf_Link reader(&import.package, mpDataStore->engine(), mpEventLog, &import.base, &first, nullptr, false,
                              0);
        readDesktopLinkArray(reader, packageLinks);
    }
    {
        int none = -1;
        AutoGenIf_Link reader(&import.target, mpDataStore->engine(), mpEventLog, &import.node, &none, nullptr, false,
                              0);
        readDesktopLinkArray(reader, links);
    }
    if (index < 0 || index >= links.size()) {
        import.index = links.size();
        links.append(packageLinks.first());
    } else {
        import.index = index;
        links[index] = packageLinks.first();
    }
    import.count = links.size();
    const QJsonValue last = links.takeAt(links.size() - 1);
    appendLink(import.target, links, last);
}

// The target of the link (step T). A user comes into the selected desktop
// and the link then names the code it got; a material or program comes into
// the desktop's own user and material, which the data store takes only
// while they are its selection; a failed import gives the empty new Path.
// False only when a resource file could not be copied.
bool DesktopAdmin::bringLinkTarget(LinkImport& import, QString& newPath)
{
    const QString ownUser = import.desktopCode + kUserSuffix;
    const QString ownMaterial = import.desktopCode + kMaterialSuffix;
    if (import.type == linkTypeName(LT_User)) {
        if (importUser(firstPackageFile(import.staging, {QStringLiteral("*.2kxu")})))
            newPath = mpDataStore->getLastUserCode();
        return true;
    }
    if (import.type == linkTypeName(LT_Material)) {
        if (mpDataStore->importMaterial(firstPackageFile(import.staging, {QStringLiteral("*.2kxm")}), ownUser))
            newPath = ownUser + QLatin1Char('/') + mpDataStore->getLastMaterialCode();
        return true;
    }
    if (isProgramLinkType(import.type)) {
        const QStringList patterns{QStringLiteral("*.2kxp"), QStringLiteral("*.2kxp2"), QStringLiteral("*.2kxpp"),
                                   QStringLiteral("*.2kxps"), QStringLiteral("*.2kxpz")};
        if (mpDataStore->importProgram(firstPackageFile(import.staging, patterns), ownUser, ownMaterial))
            newPath = ownUser + QLatin1Char('/') + ownMaterial + QLatin1Char('/') + mpDataStore->getLastProgramCode();
        return true;
    }
    return placeResourceFile(import, false, false);
}

// The resource file of the staging folder into the desktop's folder under
// its Path, never over a file there unless replace deletes that first. A
// package without the file copies nothing. Both paths passed the rule.
bool DesktopAdmin::placeResourceFile(const LinkImport& import, bool ignore, bool replace)
{
    if (ignore)
        return true;
    QString existing;
    if (replace && resolveResourcePath(import.folder, import.path, existing) == ResourcePathVerdict::Usable)
        QFile::remove(existing);
    QString source;
    if (resolveResourcePath(import.staging, import.path, source) != ResourcePathVerdict::Usable)
        return true;
    if (copyToNewFile(source, import.folder + QLatin1Char('/') + import.path))
        return true;
    removeStagingRoot();
    return false;
}

// What the replaced link pointed to goes first. Only an item of the
// selected desktop goes: a user that is one of its desktop users, a material
// of the data store's selected user, a program of its selected material,
// each as the old Path names it.
bool DesktopAdmin::removeOldLinkTarget(const LinkImport& import, const QString& oldPath, bool ignore, bool replace)
{
    if (linkTargetIsResourceFile(import.type))
        return placeResourceFile(import, ignore, replace);
    const QStringList parts = oldPath.split(QLatin1Char('/'));
    if (import.type == linkTypeName(LT_User)) {
        const PresentationProperties* const user = mpDataStore->userList().find(oldPath, true);
        if (user && user->getFromDesktop() && mpDataStore->removeUser(oldPath))
            return true;
        report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("removing of old User failed"));
        return false;
    }
    if (import.type == linkTypeName(LT_Material)) {
        if (parts.size() != 2) {
            report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("material Path has no valid structure"));
            return false;
        }
        if (mpDataStore->getSelectedUser() != parts.at(0) || !mpDataStore->removeMaterial(parts.at(1))) {
            report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("removing of old Material failed"));
            return false;
        }
        mpDataStore->saveUserMaterials(parts.at(0));
        return true;
    }
    if (parts.size() != 3) {
        report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("program Path has no valid structure"));
        return false;
    }
    if (mpDataStore->getSelectedUser() != parts.at(0) || mpDataStore->getSelectedMaterial() != parts.at(1) ||
        !mpDataStore->removeProgram(parts.at(2))) {
        report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("removing of old Program failed"));
        return false;
    }
    mpDataStore->saveMaterial(parts.at(1));
    return true;
}

// Code, order and, when there is one (or emptyPathToo), the new Path of the
// placed link.
void DesktopAdmin::writeImportedLink(LinkImport& import, const QString& code, int order, const QString& newPath,
                                     bool emptyPathToo)
{
    AutoGenIf_Link link(&import.target, mpDataStore->engine(), mpEventLog, &import.node, &import.index, nullptr, false,
                        0);
    link.boxIntoClassMemberFromDataObject();
    link.setDesktopListLinkDescriptionIdentificationCode(code);
    link.setDesktopListLinkDescriptionPresentationOrder(order);
    if (emptyPathToo || !newPath.isEmpty())
        link.setDesktopListLinkResourcePath(newPath);
    link.boxOutOfClassMemberToDataObject();
}

// The desktop's "Desktop.xml" from the target copy, then the copy into the
// tree and the placed link into "dll" and the link-list map.
bool DesktopAdmin::finishLinkImport(LinkImport& import, const QString& linkCode)
{
    AutoGenIf_Desktop desktop(&import.target, mpDataStore->engine(), mpEventLog, &import.node, nullptr, false, 0);
    desktop.boxIntoClassMemberFromDataObject();
    if (!saveDesktop(desktop)) {
        removeStagingRoot();
        return false;
    }
    mDesktops[import.node] = import.target;
    if (!addDesktopLinkToList(mDesktopLinkList, import.target, import.node, import.desktopCode, import.index)) {
        report(true, kInterfaceCode, __LINE__, linkCode, QStringLiteral("missed to add Program"));
        return false;
    }
    mDesktopLinkList.reorder();
    mDesktopLinkList.mbReorderPending = false;
    emit xDesktopLinkNames();
    removeStagingRoot();
    return true;
}

// L3: the package staged and parsed; accepted when its desktop holds a
// link.
bool DesktopAdmin::stageLinkPackage(const QString& path, LinkImport& import)
{
    StagedPackage staged;
    const StageResult result = stageDesktopPackage(path, PackageKind::DesktopLink, staged);
    if (result == StageResult::Failed)
        return false;
    import.base = staged.base;
    import.staging = staged.folder;
    import.package = staged.document;
    QJsonArray links;
    if (result == StageResult::Staged) {
        int first = 0;
        AutoGenIf_Link reader(&import.package, mpDataStore->engine(), mpEventLog, &import.base, &first, nullptr, false,
                              0);
        readDesktopLinkArray(reader, links);
    }
    if (!links.isEmpty())
        return true;
    report(true, kInterfaceCode, __LINE__, kInvalid, QStringLiteral("import of new Desktoplink failed"));
    removeStagingRoot();
    return false;
}
