// The exchange packages: a whole desktop, one link of a desktop with what it
// points to, and a user with the user's desktops. The archive service writes
// every package; the link and user packages are put together in a staging
// folder below the staging root first.

#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopResourcePath.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/FileCopy.h"
#include "SystemAccess/FSLib/PlainName.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QDir>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DesktopAdmin");
const int kDesktopCode = 36;
const int kInterfaceCode = 26;
const QString kList = QStringLiteral("List");
const QString kLink = QStringLiteral("Link");
const QString kDesktopSuffix = QStringLiteral(".2kxd");
const QString kDesktop2Suffix = QStringLiteral(".2kxd2");
const QString kDesktopLinkSuffix = QStringLiteral(".2kxdl");
const QString kUserAndDesktopsSuffix = QStringLiteral(".2kxud");
const QString kDesktopLinkStaging = QStringLiteral("DesktopLinkToExport");
const QString kExportedLinkDesktopCode = QStringLiteral("ExportToDesktopLink");

// An empty folder at path, made with its parents. Whatever stood there goes
// first: a folder with its content, or a file or symbolic link itself, so
// that no file of an earlier export joins the package.
bool freshFolder(const QString& path)
{
    return RemoveTree(path) && QDir().mkpath(path);
}

} // namespace

bool DesktopAdmin::exportDesktop(QString qsRootFolder, QString qsDesktopCode, QString qsExportName)
{
    return exportDesktopPackage(qsRootFolder, qsDesktopCode, qsExportName, kDesktopSuffix);
}

bool DesktopAdmin::exportDesktop2(QString qsRootFolder, QString qsDesktopCode, QString qsExportName)
{
    return exportDesktopPackage(qsRootFolder, qsDesktopCode, qsExportName, kDesktop2Suffix);
}

// The top-level entries of the desktop's folder, named after that folder
// unless a name is given.
bool DesktopAdmin::exportDesktopPackage(const QString& rootFolder, const QString& desktopCode,
                                        const QString& exportName, const QString& suffix)
{
    if (!exportNameAccepted(exportName))
        return false;
    const PresentationProperties* const entry = mDesktopList.find(desktopCode, false);
    if (!entry)
        return false;
    const QString name = exportName.isEmpty() ? entry->getNode() : exportName;
    return mpDataStore->getDataStoreArchive()->exportFolder(rootFolder + QLatin1Char('/') + name + suffix, QString(),
                                                            true, mqsDesktopRoot + QLatin1Char('/') + entry->getNode());
}

// The link is taken from the selected desktop's list only: its index
// addresses the document of that desktop and of no other.
bool DesktopAdmin::exportDesktopLink(QString qsRootFolder, QString qsDesktopCode, QString qsDesktopLinkCode,
                                     QString qsExportName)
{
    if (qsDesktopLinkCode.isEmpty()) {
        report(true, kInterfaceCode, __LINE__, QStringLiteral("invalid"), QStringLiteral("DesktopLink code is empty"));
        return false;
    }
    const QString name = qsExportName.isEmpty() ? qsDesktopLinkCode : qsExportName;
    if (!exportNameAccepted(name))
        return false;
    const PresentationProperties* const desktopEntry = mDesktopList.find(qsDesktopCode, false);
    if (!desktopEntry) {
        report(true, kInterfaceCode, __LINE__, qsDesktopCode, QStringLiteral("missed desktop code key"));
        return false;
    }
    const PresentationProperties* linkEntry = mDesktopLinkList.find(qsDesktopLinkCode, false);
    if (qsDesktopCode != mDesktopList.mqsSelectedKey)
        linkEntry = nullptr;
    if (!linkEntry) {
        report(true, kInterfaceCode, __LINE__, qsDesktopCode, QStringLiteral("missed desktoplink code key"));
        return false;
    }
    if (!mDesktops.contains(desktopEntry->getNode())) {
        removeStagingRoot();
        return false;
    }
    const QString staging = DataStoreArchive::stagingRoot() + QLatin1Char('/') + kDesktopLinkStaging;
    if (!freshFolder(staging)) {
        report(true, kDesktopCode, __LINE__, staging,
               QStringLiteral("serious interface error, folder does not exist!"));
        return false;
    }
    const bool exported = stageDesktopLink(staging, desktopEntry->getNode(), linkEntry->getLevelAIndex()) &&
                          mpDataStore->getDataStoreArchive()->exportFolder(
                              qsRootFolder + QLatin1Char('/') + name + kDesktopLinkSuffix, QString(), true, staging);
    removeStagingRoot();
    return exported;
}

// "Desktop.xml" of a desktop that holds the one link, beside the link's
// target. The desktop's own values go back to their presets.
bool DesktopAdmin::stageDesktopLink(const QString& staging, QString node, int index)
{
    QJsonObject document = mDesktops.value(node).toObject();
    AutoGenIf_Desktop desktop(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    desktop.resetJson();
    desktop.setDesktop_Extended_ContextFile(mcqsWellKnownDesktopXml);
    desktop.setDesktop_Extended_ContextPath(staging + QLatin1Char('/') + mcqsWellKnownDesktopXml);
    desktop.setDesktopDescriptionAccessHideEnable(true);
    desktop.setDesktopDescriptionAccessReadOnly(false);
    desktop.setDesktopDescriptionAccessVisible(true);
    desktop.setDesktopDescriptionIdentificationCode(kExportedLinkDesktopCode);
    desktop.boxOutOfClassMemberToDataObject();
    QString type;
    QString path;
    QJsonArray links;
    {
        AutoGenIf_Link link(&document, mpDataStore->engine(), mpEventLog, &node, &index, nullptr, false, 0);
        link.boxIntoClassMemberFromDataObject();
        type = link.getDesktopListLinkResourceType();
        path = link.getDesktopListLinkResourcePath();
        readDesktopLinkArray(link, links);
    }
    if (index < 0 || index >= links.size())
        return false;
    QJsonObject desktopNode = document.value(mqsWellKnownDesktopNode).toObject();
    desktopNode[kList] = QJsonObject{{kLink, QJsonArray{links.at(index)}}};
    document[mqsWellKnownDesktopNode] = desktopNode;
    return stageLinkTarget(staging, node, type, path) && saveDesktop(desktop);
}

// Users, materials and programs come as the data store exports them, and
// their failures leave the package without them; a file comes from the
// desktop's folder.
bool DesktopAdmin::stageLinkTarget(const QString& staging, const QString& node, const QString& type,
                                   const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (type == linkTypeName(LT_User)) {
        mpDataStore->exportUser(staging, path, QString());
        return true;
    }
    if (type == linkTypeName(LT_Material)) {
        if (parts.size() == 2)
            mpDataStore->exportMaterial(staging, parts.at(0), parts.at(1), QString());
        return true;
    }
    if (isProgramLinkType(type)) {
        if (parts.size() == 3)
            mpDataStore->exportProgram(staging + QLatin1Char('/'), parts.at(0), parts.at(1), parts.at(2), QString());
        return true;
    }
    return stageResourceFile(staging, node, path);
}

// The file goes under its Path into the staging folder, which has no
// sub-folders: a Path with a folder part fails the copy.
bool DesktopAdmin::stageResourceFile(const QString& staging, const QString& node, const QString& path)
{
    QString file;
    switch (resolveResourcePath(mqsDesktopRoot + QLatin1Char('/') + node, path, file)) {
    case ResourcePathVerdict::Usable:
        return copyToNewFile(file, staging + QLatin1Char('/') + path);
    case ResourcePathVerdict::Missing:
        return true;
    case ResourcePathVerdict::Refused:
        break;
    }
    report(false, kInterfaceCode, __LINE__, path, QStringLiteral("resource path outside the desktop folder"));
    return true;
}

// The user's package, then one desktop package per entry of the user's
// desktop list, in list order.
bool DesktopAdmin::exportUserAndDesktops(QString qsRootFolder, QString qsUserCode, QString qsExportName)
{
    if (!exportNameAccepted(qsExportName))
        return false;
    const PresentationProperties* const entry = mpDataStore->userList().find(qsUserCode, false);
    if (!entry) {
        removeStagingRoot();
        return false;
    }
    QString node = entry->getNode();
    const QString name = qsExportName.isEmpty() ? node : qsExportName;
    const QString staging = DataStoreArchive::stagingRoot() + QLatin1Char('/') + name;
    if (!freshFolder(staging))
        return false;
    QStringList desktops;
    {
        QJsonObject document = mpDataStore->userDocument(node);
        AutoGenIf_User user(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
        user.boxIntoClassMemberFromDataObject();
        desktops = user.getUserCondDesktop();
    }
    bool exported = mpDataStore->exportUser(staging, qsUserCode, QString());
    for (int i = 0; exported && i < desktops.size(); ++i)
        exported = exportDesktop(staging, desktops.at(i), QString());
    exported =
        exported && mpDataStore->getDataStoreArchive()->exportFolder(
                        qsRootFolder + QLatin1Char('/') + name + kUserAndDesktopsSuffix, QString(), true, staging);
    removeStagingRoot();
    return exported;
}

// A package name from QML is one plain path component; the empty text
// stands for the default name.
bool DesktopAdmin::exportNameAccepted(const QString& name)
{
    if (name.isEmpty() || isPlainName(name))
        return true;
    report(true, kInterfaceCode, __LINE__, name, QStringLiteral("invalid file or folder name"));
    return false;
}

void DesktopAdmin::removeStagingRoot()
{
    mpDataStore->getDataStoreArchive()->clearUnTarUserDestination();
}
