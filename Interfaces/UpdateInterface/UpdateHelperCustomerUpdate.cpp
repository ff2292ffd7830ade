// The factory-user update at start-up: the repair of an interrupted
// replacement, the comparison of a delivered package "Ozri.2kxu" with the
// installed factory user, its replacement, and the copies of single
// materials and programs of the factory user into another user.
//
// The replacement keeps a saved copy of the installed factory user as
// "<user root>/Ozri_old.2kxu", outside the staging root that a failed import
// removes, and deletes it only after a successful import; the repair looks
// there.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/ImportLimits.h"
#include "Interfaces/DataInterface/OZRISortedList.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/ProgramCurveMembers.h"
#include "Interfaces/UpdateInterface/CustomerUpdateInfo.h"
#include "SystemAccess/FSLib/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString kSource = QStringLiteral("Interfaces/UpdateInterface/UpdateHelper");
constexpr int kReportCode = 27;
constexpr int kIdentifyLine = 597;

const QString kFactoryUser = QStringLiteral("OZRI");
const QString kFactoryUserOld = QStringLiteral("OZRI_old");
const QString kSavedCopyName = QStringLiteral("Ozri_old");
const QString kMaterialCollection = QStringLiteral("_MaterialCollection");

QString baseNameOf(const QString& path)
{
    return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
}

} // namespace

void UpdateHelper::recoverCustomerUpdate()
{
    OZRISortedList& users = m_dataStore->userList();
    const bool installed = users.find(kFactoryUser, false) != nullptr;
    const bool renamed = users.find(kFactoryUserOld, true) != nullptr;
    const QString savedCopy = savedFactoryUserPath();
    if (!installed && QFile::exists(savedCopy)) {
        if (renamed)
            m_dataStore->renameUser(kFactoryUser, kFactoryUserOld);
        else
            importSavedFactoryUser(savedCopy);
    }
    // A run stopped after its import leaves the saved copy behind.
    if (users.find(kFactoryUser, true))
        QFile::remove(savedCopy);
    m_dataStore->getDataStoreArchive()->clearUnTarUserDestination();
}

void UpdateHelper::checkCustomerUpdate()
{
    const QString package = m_dataStore->userFolder() + QLatin1Char('/') + USER_UPDATE_FILE;
    if (!QFileInfo::exists(package))
        return;
    if (identifyCustomerUpdate(package))
        replaceFactoryUser(package);
    QFile::remove(package);
}

bool UpdateHelper::identifyCustomerUpdate(const QString& packagePath)
{
    const QString rememberedUser = m_dataStore->getSelectedUser();
    if (!m_dataStore->stageUserPackage(packagePath)) {
        m_dataStore->eventLog()->addWarning(kReportCode, kSource, kIdentifyLine, packagePath,
                                            QStringLiteral("identify failed"));
        return false;
    }
    const QString base = baseNameOf(packagePath);
    QJsonObject staged;
    OZRISortedList stagedUsers(QStringLiteral("ul_temp"), m_dataStore->eventLog(), this);
    m_dataStore->parseUserFolders(staged, stagedUsers, DataStoreArchive::stagingRoot(), base, false);
    stagedUsers.reorder();
    const bool identified =
        stagedUsers.mqslOrder.size() == 1 && m_dataStore->validateUserTree(staged) && staged.contains(base);
    if (identified) {
        clearCustomerUpdateItems();
        m_dataStore->setSelectedUser(kFactoryUser);
        QJsonObject packageUser = staged.value(base).toObject();
        const int materials = packageUser.value(kMaterialCollection).toArray().size();
        for (int material = 0; material < materials; ++material)
            identifyMaterial(packageUser, base, material);
        emit customUpdateChangesChanged();
    }
    m_dataStore->setSelectedUser(rememberedUser);
    m_dataStore->getDataStoreArchive()->clearUnTarUserDestination();
    return identified;
}

bool UpdateHelper::applyNewMaterial(const QString& materialCode, const QString& choosenUser)
{
    return m_dataStore->copyMaterialToUserInternal(kFactoryUser, materialCode, choosenUser, materialCode, QString());
}

bool UpdateHelper::applyNewProgram(const QString& materialCode, const QString& programCode, const QString& choosenUser)
{
    return m_dataStore->copyProgramToUser(kFactoryUser, materialCode, programCode, choosenUser, materialCode,
                                          programCode, QString(), QString(), false);
}

bool UpdateHelper::replaceNewProgram(const QString& materialCode, const QString& programCode,
                                     const QString& choosenUser)
{
    return m_dataStore->copyProgramToUser(kFactoryUser, materialCode, programCode, choosenUser, materialCode,
                                          programCode, QString(), QString(), true);
}

// The installed factory user goes out as the saved copy, is renamed and
// removed, and the package comes in; a failed import brings the saved copy
// back and empties the change list.
void UpdateHelper::replaceFactoryUser(const QString& packagePath)
{
    if (m_dataStore->exportUser(m_dataStore->userFolder(), kFactoryUser, kSavedCopyName)) {
        m_dataStore->renameUser(kFactoryUserOld, kFactoryUser);
        if (!m_dataStore->removeUserForced(kFactoryUserOld, true)) {
            m_dataStore->renameUser(kFactoryUser, kFactoryUserOld);
        } else if (m_dataStore->importUserReplace(packagePath, true)) {
            QFile::remove(savedFactoryUserPath());
        } else {
            recoverCustomerUpdate();
            clearCustomerUpdateItems();
            emit customUpdateChangesChanged();
        }
    }
    m_dataStore->getDataStoreArchive()->clearUnTarUserDestination();
}

// The saved copy is imported from a copy of it named like the package, so
// that the saved copy stays until the factory user is back. The staging
// root starts empty: a failed import may have left its files there. Only a
// regular file within the package limit is copied: anything else in the
// saved copy's place is never waited for.
void UpdateHelper::importSavedFactoryUser(const QString& savedCopy)
{
    const QString staged = DataStoreArchive::stagingRoot() + QLatin1Char('/') + USER_UPDATE_FILE;
    m_dataStore->getDataStoreArchive()->clearUnTarUserDestination();
    QDir().mkpath(DataStoreArchive::stagingRoot());
    if (copyToNewFile(savedCopy, staged, ImportLimits::mciPackageBytes))
        m_dataStore->importUserReplace(staged, true);
}

QString UpdateHelper::savedFactoryUserPath() const
{
    return m_dataStore->userFolder() + QLatin1Char('/') + kSavedCopyName + QStringLiteral(".2kxu");
}

void UpdateHelper::clearCustomerUpdateItems()
{
    qDeleteAll(m_customerUpdateItems);
    m_customerUpdateItems.clear();
}

void UpdateHelper::addCustomerUpdateItem(CustomerUpdateInfo::CustomerUpdateType type, const QString& materialCode,
                                         const QString& programCode, bool modified)
{
    auto* item = new CustomerUpdateInfo(this);
    item->setUpateType(type);
    item->setMaterialCode(materialCode);
    item->setProgramCode(programCode);
    item->setModified(modified);
    m_customerUpdateItems.append(item);
}

// Material [index] of the package user: new as a whole, or compared program
// by program with the installed material of its code.
void UpdateHelper::identifyMaterial(QJsonObject& packageUser, const QString& node, int index)
{
    QString nodeRef = node;
    int materialIndex = index;
    AutoGenIf_Material material(&packageUser, m_dataStore->engine(), m_dataStore->eventLog(), &nodeRef, &materialIndex,
                                nullptr, false, 0);
    material.boxIntoClassMemberFromDataObject();
    const QString materialCode = material.getMaterialDescriptionIdentificationCode();
    if (!m_dataStore->materialList().find(materialCode, true)) {
        addCustomerUpdateItem(CustomerUpdateInfo::CUT_Material, materialCode, QString(), false);
        return;
    }
    m_dataStore->setSelectedMaterial(materialCode);
    const int programs = material.getMaterialListProgramCount();
    for (int program = 0; program < programs; ++program)
        identifyProgram(packageUser, node, index, program, materialCode);
}

void UpdateHelper::identifyProgram(QJsonObject& packageUser, const QString& node, int materialIndex, int programIndex,
                                   const QString& materialCode)
{
    QString nodeRef = node;
    int material = materialIndex;
    int program = programIndex;
    AutoGenIf_Program newProgram(&packageUser, m_dataStore->engine(), m_dataStore->eventLog(), &nodeRef, &material,
                                 &program, nullptr, false, 0);
    newProgram.boxIntoClassMemberFromDataObject();
    const QString programCode = ProgramCurveMembers(newProgram).code();
    const PresentationProperties* entry = m_dataStore->programList().find(programCode, true);
    if (!entry) {
        addCustomerUpdateItem(CustomerUpdateInfo::CUT_Program, materialCode, programCode, false);
        return;
    }
    QJsonObject installedUser = m_dataStore->userDocument(entry->getNode());
    QString installedNode = entry->getNode();
    int installedMaterial = entry->getLevelAIndex();
    int installedProgram = entry->getLevelBIndex();
    AutoGenIf_Program installed(&installedUser, m_dataStore->engine(), m_dataStore->eventLog(), &installedNode,
                                &installedMaterial, &installedProgram, nullptr, false, 0);
    installed.boxIntoClassMemberFromDataObject();
    if (programsDiffer(newProgram, installed))
        addCustomerUpdateItem(CustomerUpdateInfo::CUT_Program, materialCode, programCode, true);
}

// A program whose installed counterpart has another kind counts as changed.
bool UpdateHelper::programsDiffer(AutoGenIf_Program& newProgram, AutoGenIf_Program& installed)
{
    if (newProgram.getCurveKind() != installed.getCurveKind())
        return true;
    switch (newProgram.getCurveKind()) {
    case ENUM_LIST_PROGRAM_Double:
        return compareDoublePrograms(newProgram.curveDouble(), installed.curveDouble());
    case ENUM_LIST_PROGRAM_Dry:
        return compareDryPrograms(newProgram.curveDry(), installed.curveDry());
    case ENUM_LIST_PROGRAM_Press:
        return comparePressPrograms(newProgram.curvePress(), installed.curvePress());
    case ENUM_LIST_PROGRAM_Single:
        return compareSinglePrograms(newProgram.curveSingle(), installed.curveSingle());
    case ENUM_LIST_PROGRAM_Sinter:
        return compareSinterPrograms(newProgram.curveSinter(), installed.curveSinter());
    default:
        return true;
    }
}
