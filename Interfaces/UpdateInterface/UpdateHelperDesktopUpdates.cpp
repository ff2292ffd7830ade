// The desktop packages waiting in the desktop-update folder. Each is read
// as the desktop imports read a package (the package check, its own emptied
// staging folder, its "Desktop.xml" validated), and each one that gives a
// valid desktop is listed for QML with its desktop's code, its path and
// whether that code is installed. Nothing is imported or deleted here but
// the staging root, after the last package.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/UpdateInterface/CustomerDesktopUpdateInfo.h"
#include "SystemAccess/FSLib/TreeRemoval.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSource = QStringLiteral("Interfaces/UpdateInterface/UpdateHelper");
const QString kPackagePattern = QStringLiteral("*.2kxd");

} // namespace

// A package's failure does not stop the others; the result says whether
// the folder was there.
bool UpdateHelper::checkForDesktopUpdates()
{
    clearDesktopUpdateItems();
    const QDir folder(platform::SystemPaths::map(DESKTOP_UPDATE_DIRECTORY));
    const bool found = folder.exists();
    if (found) {
        for (const QString& name : folder.entryList({kPackagePattern}, QDir::Files, QDir::Name | QDir::IgnoreCase))
            checkDesktopUpdateFile(folder.filePath(name));
    }
    m_dataStore->getDataStoreArchive()->clearUnTarUserDestination();
    emit customDesktopUpdateChangesChanged();
    return found;
}

// A folder given as a symbolic link loses the link alone, never what it
// points to.
bool UpdateHelper::removeDesktopUpdates()
{
    const QString path = platform::SystemPaths::map(DESKTOP_UPDATE_DIRECTORY);
    const QFileInfo folder(path);
    if (!folder.exists() && !folder.isSymLink())
        return false;
    const bool removed = RemoveTree(path);
    clearDesktopUpdateItems();
    emit customDesktopUpdateChangesChanged();
    return removed;
}

// The desktop administration reads the package and reports under this
// service's name; the staged folder stays for the caller to remove.
bool UpdateHelper::checkDesktopUpdateFile(const QString& packagePath)
{
    const QString code = m_desktopAdmin->readDesktopPackage(packagePath, kSource);
    if (code.isEmpty())
        return false;
    CustomerDesktopUpdateInfo* item = new CustomerDesktopUpdateInfo(this);
    item->setDesktopCode(code);
    item->setImportPath(packagePath);
    item->setRemovingOld(m_desktopAdmin->desktopList().find(code, true) != nullptr);
    m_desktopUpdateItems.append(item);
    return true;
}

// QML may still hold an item of the old list until it has read the list
// anew, so each goes from the event loop.
void UpdateHelper::clearDesktopUpdateItems()
{
    for (CustomerDesktopUpdateInfo* item : m_desktopUpdateItems)
        item->deleteLater();
    m_desktopUpdateItems.clear();
}
