// The imports of exchange files: user packages staged below the staging
// root, material files and program files. Everything read here comes from
// outside (USB sticks, other panels): a package must hold flat files only
// and stay within the limits, files must stay within theirs, and an import
// that fails leaves the data root, the lists and the user root as they were.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/ImportLimits.h"
#include "Interfaces/DataInterface/PackageCopy.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/ProgramCurveMembers.h"
#include "SystemAccess/FSLib/ArchiveListing.h"
#include "SystemAccess/FSLib/PlainName.h"
#include "SystemAccess/FSLib/RegularFileRead.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QDir>
#include <QFileInfo>
#include <QRegExp>

#include <array>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");
constexpr int kUserImportCode = 27;
constexpr int kFileCode = 28;

const QString kUserPackageSuffix = QStringLiteral("2kxu");
const QString kMaterialFileSuffix = QStringLiteral("2kxm");

QString suffixOf(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QJsonObject elementAt(const QJsonObject& object, const QString& collection, int index)
{
    return object.value(collection).toArray().at(index).toObject();
}

// A user package holds only regular files under one plain name each: no
// folder part, no link of either kind, no folder or special entry. Gives
// the first entry that is none; empty when all are.
QString firstForeignEntry(const ArchiveListing& listing)
{
    for (const ArchiveListing::Entry& entry : listing.entries()) {
        if (entry.kind != ArchiveListing::Kind::File || !isPlainName(entry.path))
            return entry.path.isEmpty() ? QStringLiteral("?") : entry.path;
    }
    return QString();
}

} // namespace

// --- User packages -------------------------------------------------------------------

bool DataStoreParser::importUser(QString importUserPath)
{
    return importUserInternal(importUserPath, mqsUserFolder, false, true);
}

bool DataStoreParser::importUserReplace(const QString& path, bool replace)
{
    return importUserInternal(path, mqsUserFolder, replace, true);
}

bool DataStoreParser::importUserWithOptions(const QString& path, bool replace, bool cleanup)
{
    return importUserInternal(path, mqsUserFolder, replace, cleanup);
}

bool DataStoreParser::importUserInternal(const QString& path, const QString& userRoot, bool replace, bool cleanup)
{
    if (!stageUserPackage(path)) {
        reportImport(false, kUserImportCode, __LINE__, path, QStringLiteral("import failed - not able to import file"));
        return false;
    }
    const QString base = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    if (base.isEmpty()) {
        reportImport(false, kUserImportCode, __LINE__, DataStoreArchive::unTarUserDestination,
                     QStringLiteral("import failed - empty user node"));
        mArchive.clearUnTarUserDestination();
        return false;
    }
    if (!replace && base.compare(OZRIValidator::mqsFolderOZRI, Qt::CaseInsensitive) == 0) {
        reportImport(false, kUserImportCode, __LINE__, base, QStringLiteral("import (for user) not allowed"));
        if (cleanup)
            mArchive.clearUnTarUserDestination();
        return false;
    }
    QString code;
    if (!takeStagedUser(base, userRoot, replace, code)) {
        reportImport(true, kUserImportCode, __LINE__, DataStoreArchive::unTarUserDestination,
                     QStringLiteral("import failed ") + base);
        mArchive.clearUnTarUserDestination();
        return false;
    }
    mUserList.reorder();
    mqsLastImportedUserCode = code;
    emit xUserNames();
    if (cleanup)
        mArchive.clearUnTarUserDestination();
    return true;
}

// The package is copied in once, from one descriptor, and the copy is
// surveyed and extracted, so that what was surveyed is what is extracted.
// A package of another suffix goes to the archive as it is, which refuses
// it by its suffix without opening it.
bool DataStoreParser::stageUserPackage(const QString& path)
{
    if (suffixOf(QFileInfo(path).fileName()) != kUserPackageSuffix)
        return mArchive.handleUserImport(path, false, QString(), false, false, false);
    const PackageCopy copy(path,
                           PackageCopy::fileLimit(ImportLimits::mciPackageBytes, ImportLimits::mciPackageEntries));
    return acceptablePackage(copy.path(), path) &&
           mArchive.handleUserImport(copy.path(), false, QString(), false, false, false);
}

// The copy of the package at path is surveyed before anything is extracted:
// only flat regular files, within the limits. Without a copy (the package
// is no regular file within the limit) it cannot be read.
bool DataStoreParser::acceptablePackage(const QString& copy, const QString& path)
{
    ArchiveListing listing;
    QString refusal;
    QString foreign;
    if (copy.isEmpty() || !listing.read(copy, ImportLimits::mciPackageEntries))
        refusal = QStringLiteral("package cannot be read");
    else if (!(foreign = firstForeignEntry(listing)).isEmpty())
        refusal = QStringLiteral("package entry is no plain file: ") + foreign;
    else if (listing.entries().size() > ImportLimits::mciPackageEntries)
        refusal = QStringLiteral("package holds more than %1 entries").arg(ImportLimits::mciPackageEntries);
    else if (listing.totalSize() > ImportLimits::mciPackageBytes)
        refusal = QStringLiteral("package holds more than %1 bytes").arg(ImportLimits::mciPackageBytes);
    if (refusal.isEmpty())
        return true;
    reportImport(true, kUserImportCode, __LINE__, path, refusal);
    RemoveTree(DataStoreArchive::stagingRoot() + QLatin1Char('/') +
               QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0));
    return false;
}

// Reads the staged folder base, makes its folder name and code unique
// (unless replace) and enters the user; code is the code it got.
bool DataStoreParser::takeStagedUser(const QString& base, const QString& userRoot, bool replace, QString& code)
{
    if (!acceptPathName(DataStoreArchive::stagingRoot(), base))
        return false;
    QJsonObject staged;
    OZRISortedList stagedList(QStringLiteral("ul_temp"), mpEventLog, this);
    parseUserFolders(staged, stagedList, DataStoreArchive::stagingRoot(), base, false);
    stagedList.reorder();
    if (stagedList.mqslOrder.size() != 1 || !validateUserTree(staged) || !staged.contains(base))
        return false;
    const QString packedCode = stagedList.mqslOrder.first();
    QString node = base;
    code = packedCode;
    if (!replace) {
        OZRIValidator::makeUniqueNodeKey(mUserList, node);
        OZRIValidator::makeUniqueKey(mUserList, code);
    }
    QJsonObject userDoc = staged.value(base).toObject();
    if (enterImportedUser(userDoc, node, code, userRoot))
        return true;
    report(true, __LINE__, base, QStringLiteral("missed to add ") + packedCode);
    return false;
}

// Enters the user into the data root and "ul" and writes its files; a user
// root other than the store's makes a user of the selected desktop. A
// failure puts back what was there before: the member it replaced, the
// list without an entry this call added, no folder this call made.
bool DataStoreParser::enterImportedUser(QJsonObject& userDoc, const QString& node, const QString& code,
                                        const QString& userRoot)
{
    QJsonObject holder{{node, userDoc}};
    {
        QString nodeRef = node;
        AutoGenIf_User user(&holder, this, mpEventLog, &nodeRef, nullptr, true, 1);
        user.boxIntoClassMemberFromDataObject();
        const QString fileName = QFileInfo(user.getUser_Extended_ContextPath()).fileName();
        user.setUser_Extended_ContextPath(userRoot + QLatin1Char('/') + node + QLatin1Char('/') + fileName);
        user.setUserIdentificationCode(code);
        user.setUserPresentationOrder(mUserList.mqslOrder.size() + 1);
        user.boxOutOfClassMemberToDataObject();
    }
    const bool hadMember = mRootData.contains(node);
    const QJsonValue before = mRootData.value(node);
    const bool hadEntry = mUserList.find(code, true) != nullptr;
    const QString folder = userRoot + QLatin1Char('/') + node;
    const bool hadFolder = QFileInfo::exists(folder);
    QJsonObject entered = holder.value(node).toObject();
    if (userRoot != mqsUserFolder)
        entered[mqsContextDesktop] = true;
    mRootData[node] = entered;
    const bool added = addUserToList(mUserList, mRootData.value(node).toObject(), node);
    if (added && exportUserInternal(userRoot, code, mRootData, mUserList, false, false, QString()))
        return true;
    if (hadMember)
        mRootData[node] = before;
    else
        mRootData.remove(node);
    if (added && !hadEntry)
        mUserList.remove(code, true, true);
    if (!hadFolder)
        RemoveTree(folder);
    return false;
}

void DataStoreParser::reportImport(bool error, int code, int line, const QString& key, const QString& hint)
{
    if (error)
        mpEventLog->addError(code, kSource, line, key, hint);
    else
        mpEventLog->addWarning(code, kSource, line, key, hint);
}

// --- Material files ---------------------------------------------------------------

bool DataStoreParser::importMaterial(QString pathToMaterialXml, QString qsUserCode)
{
    if (suffixOf(QFileInfo(pathToMaterialXml).fileName()) != kMaterialFileSuffix) {
        reportImport(true, kFileCode, __LINE__, pathToMaterialXml, QStringLiteral("no Material file"));
        return false;
    }
    if (qsUserCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("qsUserCode is empty"));
        return false;
    }
    if (qsUserCode != mUserList.mqsSelectedKey) {
        report(true, __LINE__, qsUserCode, QStringLiteral("can proceed only for a selected user"));
        return false;
    }
    QJsonObject material;
    if (!acceptableImportFile(pathToMaterialXml, kFileCode) ||
        !readImportedMaterial(pathToMaterialXml, material, QStringLiteral("import of new material failed")))
        return false;
    const PresentationProperties* entry = mUserList.find(qsUserCode, true);
    if (!entry || !mRootData.contains(entry->getNode())) {
        report(true, __LINE__, QStringLiteral("node"), QStringLiteral("failed to iterate the node"));
        return false;
    }
    QJsonObject user = mRootData.value(entry->getNode()).toObject();
    return appendImportedMaterial(user, *entry, material, QFileInfo(pathToMaterialXml).fileName());
}

// Anything but a regular file (after its links), and a file beyond the
// per-file limit, is refused before it is read: a pipe or device from a
// stick would hold the GUI thread or never end. A missing file is left to
// the read, which finds nothing.
bool DataStoreParser::acceptableImportFile(const QString& path, int code)
{
    switch (RegularFileRead::check(path, ImportLimits::mciFileBytes)) {
    case RegularFileRead::Folder:
    case RegularFileRead::NotRegularFile:
        reportImport(true, code, __LINE__, path, QStringLiteral("no regular file"));
        return false;
    case RegularFileRead::TooLarge:
        reportImport(true, code, __LINE__, path,
                     QStringLiteral("file larger than %1 bytes").arg(ImportLimits::mciFileBytes));
        return false;
    case RegularFileRead::Read:
    case RegularFileRead::CannotOpen:
    case RegularFileRead::ReadFailed:
        break;
    }
    return true;
}

// The file's "Material" member, when it passes the material check.
bool DataStoreParser::readImportedMaterial(const QString& path, QJsonObject& material, const QString& hint)
{
    const QFileInfo file(path);
    QJsonObject read;
    XConstraintRule rule;
    importXmlFile(read, file.absolutePath(), file.fileName(), rule, mqsMarkKey);
    if (!read.value(mqsWellKnownMaterialNode).isObject() ||
        !nodeCheck(read, mqsWellKnownMaterialNode, mqsMaterialCollection, true)) {
        report(true, __LINE__, QStringLiteral("invalid"), hint);
        return false;
    }
    material = read.value(mqsWellKnownMaterialNode).toObject();
    return true;
}

bool DataStoreParser::appendImportedMaterial(QJsonObject& user, const PresentationProperties& entry,
                                             const QJsonObject& material, const QString& fileName)
{
    const QString node = entry.getNode();
    QJsonArray materials = user.value(mqsMaterialCollection).toArray();
    const int index = materials.size();
    materials.append(material);
    user[mqsMaterialCollection] = materials;
    OZRISortedList existing(QStringLiteral("mat_temp"), mpEventLog, this);
    for (int i = 0; i < index; ++i) {
        if (!elementAt(user, mqsMaterialCollection, i).value(mqsContextFileRemoved).toBool() &&
            !addMaterialToList(existing, user, node, i))
            report(true, __LINE__, entry.getCode(), QStringLiteral("missed to add material"));
    }
    QString code;
    {
        QString nodeRef = node;
        int indexRef = index;
        AutoGenIf_Material imported(&user, this, mpEventLog, &nodeRef, &indexRef, nullptr, false, 0);
        imported.boxIntoClassMemberFromDataObject();
        code = imported.getMaterialDescriptionIdentificationCode();
    }
    OZRIValidator::makeUniqueKey(existing, code);
    const QString root = materialSaveRoot(&entry, entry.getCode());
    const QString folder = userFolderPath(root, node);
    QString base = fileName;
    base.remove(QStringLiteral(".") + kMaterialFileSuffix);
    // A name that would be hidden (or is none) is lost at the next start.
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base = code;
    if (!acceptPathName(folder, base + mqsWellKnownXmlExtension))
        return false;
    OZRIValidator::makeUniqueFileName(QDir(folder), base);
    const QString file = base + mqsWellKnownXmlExtension;
    if (!placeMaterial(user, node, index, code, index + 1, file, folder + QLatin1Char('/') + file) ||
        !saveMaterialObject(root, node, elementAt(user, mqsMaterialCollection, index)))
        return false;
    mRootData[node] = user;
    if (!addMaterialToList(mMaterialList, user, node, index)) {
        report(true, __LINE__, code, QStringLiteral("missed to add material"));
        return false;
    }
    mqsLastImportedMaterialCode = code;
    mMaterialList.reorder();
    emit xMaterialNames();
    return true;
}

// --- Program files ------------------------------------------------------------------

bool DataStoreParser::isProgramFile(const QString& name)
{
    static const std::array<QRegExp, 5> patterns = {{
        QRegExp(QStringLiteral("*.2kxp"), Qt::CaseSensitive, QRegExp::Wildcard),
        QRegExp(QStringLiteral("*.2kxp2"), Qt::CaseSensitive, QRegExp::Wildcard),
        QRegExp(QStringLiteral("*.2kxpp"), Qt::CaseSensitive, QRegExp::Wildcard),
        QRegExp(QStringLiteral("*.2kxps"), Qt::CaseSensitive, QRegExp::Wildcard),
        QRegExp(QStringLiteral("*.2kxpz"), Qt::CaseSensitive, QRegExp::Wildcard),
    }};
    for (const QRegExp& pattern : patterns) {
        if (pattern.exactMatch(name))
            return true;
    }
    return false;
}

bool DataStoreParser::importProgram(QString pathToProgram, QString qsUserCode, QString qsMaterialCode)
{
    if (!isProgramFile(pathToProgram)) {
        reportImport(true, kFileCode, __LINE__, pathToProgram, QStringLiteral("no Program file"));
        return false;
    }
    if (qsUserCode.isEmpty() || qsMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"),
               qsUserCode.isEmpty() ? QStringLiteral("qsUserCode is empty")
                                    : QStringLiteral("qsMaterialCode is empty"));
        return false;
    }
    PresentationProperties* userEntry = nullptr;
    int materialIndex = -1;
    const bool selected = selectedMaterialOf(qsUserCode, qsMaterialCode, userEntry, materialIndex);
    if (!selected && (!userEntry || materialIndex < 0))
        return false;
    QJsonObject material;
    if (!acceptableImportFile(pathToProgram, kFileCode) ||
        !readImportedMaterial(pathToProgram, material, QStringLiteral("import of new Program failed")))
        return false;
    if (!selected) {
        report(true, __LINE__, QStringLiteral("node"), QStringLiteral("failed to iterate the node"));
        return false;
    }
    const QJsonObject program =
        material.value(QStringLiteral("List")).toObject().value(QStringLiteral("Program")).toArray().at(0).toObject();
    QJsonObject user = mRootData.value(userEntry->getNode()).toObject();
    QString code;
    int programIndex = -1;
    if (!appendImportedProgram(user, userEntry->getNode(), materialIndex, program, code, programIndex) ||
        !storeNewProgram(user, *userEntry, materialIndex, programIndex, code, QStringLiteral("missed to add Program")))
        return false;
    mqsLastImportedProgramCode = code;
    return true;
}

// Appends the program to the material's list, with a code not taken in
// "pl" and its index as order.
bool DataStoreParser::appendImportedProgram(QJsonObject& user, QString node, int materialIndex,
                                            const QJsonObject& program, QString& code, int& programIndex)
{
    QJsonArray materials = user.value(mqsMaterialCollection).toArray();
    QJsonObject target = materials.at(materialIndex).toObject();
    QJsonObject list = target.value(QStringLiteral("List")).toObject();
    QJsonArray programs = list.value(QStringLiteral("Program")).toArray();
    programs.append(program);
    list[QStringLiteral("Program")] = programs;
    target[QStringLiteral("List")] = list;
    materials[materialIndex] = target;
    user[mqsMaterialCollection] = materials;
    {
        AutoGenIf_Material holder(&user, this, mpEventLog, &node, &materialIndex, nullptr, false, 0);
        programIndex = holder.getMaterialListProgramCount() - 1;
    }
    AutoGenIf_Program imported(&user, this, mpEventLog, &node, &materialIndex, &programIndex, nullptr, false, 0);
    imported.boxIntoClassMemberFromDataObject();
    ProgramCurveMembers members(imported);
    if (!members.valid()) {
        report(true, __LINE__, node, QStringLiteral("serious error!"));
        return false;
    }
    code = members.code();
    OZRIValidator::makeUniqueKey(mProgramList, code);
    members.setCode(code);
    members.setOrder(programIndex);
    return imported.boxOutOfClassMemberToDataObject();
}
