#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/PresentationProperties.h"

// Users, materials and programs of desktops. The desktop operations bring
// them into the selected desktop's folder, which the data store takes as
// the user root; a desktop's users go with its folder when it is copied,
// exported or removed. The plain operations act on the data store's
// selection, which holds the selected desktop's users like any other.

bool DesktopAdmin::createUserCurrentDesktop(QString qsNewUserCode)
{
    QString folder;
    return getSelectedDesktopPath(folder) && mpDataStore->createUserInFolder(qsNewUserCode, qsNewUserCode, folder);
}

bool DesktopAdmin::copyUserToCurrentDesktop(QString qsNewUserCode, QString qsExistingUserCode)
{
    QString folder;
    return getSelectedDesktopPath(folder) && mpDataStore->copyUserToFolder(qsNewUserCode, qsExistingUserCode, folder);
}

bool DesktopAdmin::removeUser(QString qsUserCode)
{
    return mpDataStore->removeUser(qsUserCode);
}

bool DesktopAdmin::createMaterial(QString qsDesktopUserCode, QString qsMaterialCode)
{
    return mpDataStore->createMaterial(qsDesktopUserCode, qsMaterialCode);
}

bool DesktopAdmin::copyMaterialToCurrentDesktop(QString qsUserCode, QString qsMaterialCode, QString qsDesktopUserCode,
                                                QString qsNewMaterialCode)
{
    QString folder;
    return getSelectedDesktopPath(folder) &&
           mpDataStore->copyMaterialToUserInternal(qsUserCode, qsMaterialCode, qsDesktopUserCode, qsNewMaterialCode,
                                                   folder);
}

bool DesktopAdmin::removeMaterial(QString qsMaterialCode)
{
    return mpDataStore->removeMaterial(qsMaterialCode);
}

// A source desktop that "dl" does not hold gives no folder to read the
// source user from; passing none would let the data store take a program
// of the same codes from one of its own users, so nothing is copied.
bool DesktopAdmin::copyProgramToCurrentDesktop(QString qsUserCode, QString qsMaterialCode, QString qsProgramCode,
                                               QString qsDesktopUserCode, QString qsDesktopMaterialCode,
                                               QString qsNewProgramCode, QString sourceDesktopOfProgram)
{
    QString folder;
    if (!getSelectedDesktopPath(folder))
        return false;
    QString sourceFolder;
    if (!sourceDesktopOfProgram.isEmpty()) {
        PresentationProperties* const source = mDesktopList.find(sourceDesktopOfProgram, false);
        if (!source)
            return false;
        sourceFolder = mqsDesktopRoot + QLatin1Char('/') + source->getNode();
    }
    return mpDataStore->copyProgramToUser(qsUserCode, qsMaterialCode, qsProgramCode, qsDesktopUserCode,
                                          qsDesktopMaterialCode, qsNewProgramCode, folder, sourceFolder, false);
}

bool DesktopAdmin::removeProgram(QString qsProgramCode)
{
    return mpDataStore->removeProgram(qsProgramCode);
}

bool DesktopAdmin::importOld(QString qsOldXmlFile)
{
    QString folder;
    return getSelectedDesktopPath(folder) && mpDataStore->importOldInternal(qsOldXmlFile, folder);
}

bool DesktopAdmin::importUser(QString importUserPath)
{
    QString folder;
    return getSelectedDesktopPath(folder) && mpDataStore->importUserInternal(importUserPath, folder, false, true);
}
