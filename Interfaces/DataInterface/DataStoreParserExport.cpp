// The exchange files of users, materials and programs, and the one writer
// of a user's files that saving and exporting share.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"
#include "SystemAccess/FSLib/FileCopy.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <array>

namespace {

// The program file of each kind: the kind's element name and the file's
// extension.
struct ProgramFileKind
{
    const char* kindName;
    const char* extension;
};

// Each program kind has its own file extension; exportProgram looks up the entry whose name
// matches the single key that names a program's kind.
const std::array<ProgramFileKind, 5> kProgramFileKinds = {{
    {"Double", ".2kxp2"},
    {"Dry", ".2kxps"},
    {"Press", ".2kxpp"},
    {"Single", ".2kxp"},
    {"Sinter", ".2kxpz"},
}};

// Walks the table in order and compares names case-sensitively, returning the first match or
// nullptr; for example "Press" gives ".2kxpp", while "press" or an unlisted kind gives nullptr,
// which exportProgram reports as a serious error.
const char* programFileExtension(const QString& kindName)
{
    for (const ProgramFileKind& kind : kProgramFileKinds) {
        if (kindName == QLatin1String(kind.kindName))
            return kind.extension;
    }
    return nullptr;
}

const QString kUserPackageExtension = QStringLiteral(".2kxu");
const QString kMaterialFileExtension = QStringLiteral(".2kxm");

} // namespace

// --- The writer of a user's files ------------------------------------------------

bool DataStoreParser::exportUserInternal(const QString& rootFolder, const QString& userCode, QJsonObject& data,
                                         OZRISortedList& list, bool userFileOnly, bool exportArchive,
                                         const QString& exportName)
{
    if (mbDebug)
        qDebug("Export user: %s", qUtf8Printable(userCode));
    // Named, so it lives until the function returns and spans every branch below.
    PerformanceDumper timer("@@@ exportUserInternal");
    const PresentationProperties* entry = list.find(userCode, false);
    bool written = false;
    // When exportArchive is set, the package is packed from the folder on disk, so data and
    // userFileOnly are not consulted at all.
    if (entry && exportArchive) {
        written = exportUserPackage(rootFolder, *entry, exportName);
    } else if (entry && data.contains(entry->getNode()) && writeUserFile(rootFolder, *entry, data)) {
        const QString node = entry->getNode();
        const QJsonObject user = data.value(node).toObject();
        // With userFileOnly the user file alone counts as success; otherwise both saveCollection
        // calls must succeed, and the second is skipped when the first fails.
        written = userFileOnly ||
                  (saveCollection(rootFolder, node, user, true) && saveCollection(rootFolder, node, user, false));
    }
    // One report covers every cause: an unknown code, a node missing from data, or any failed
    // write.
    if (!written)
        report(false, __LINE__, userCode, QStringLiteral("serialise failed"));
    return written;
}

// The file carries the order that the list shows. With a root the user's
// folder below it is made when missing (the root itself never is); without
// one the file goes where its context path points.
bool DataStoreParser::writeUserFile(const QString& rootFolder, const PresentationProperties& entry, QJsonObject& data)
{
    QString node = entry.getNode();
    // Both the file name and the fallback path come from the entry's context path; the full path
    // is used only when rootFolder is empty.
    const QString fileName = QFileInfo(entry.getContextPath()).fileName();
    QString path = QFileInfo(entry.getContextPath()).absoluteFilePath();
    if (!rootFolder.isEmpty()) {
        // Node and file name are checked before they are joined under the root into a path.
        if (!plainNames({node, fileName}))
            return false;
        const QString folder = userFolderPath(rootFolder, node);
        // QDir::mkdir makes a single level, so a missing root makes this fail instead of being
        // created.
        if (!QFileInfo(folder).isDir() && !QDir(rootFolder).mkdir(node))
            return false;
        path = folder + QLatin1Char('/') + fileName;
    }
    {
        // The block ends the wrapper's life before data is read below, so the order written back
        // by boxOutOfClassMemberToDataObject is already in data when it is serialised.
        AutoGenIf_User user(&data, this, mpEventLog, &node, nullptr, true, 1);
        user.boxIntoClassMemberFromDataObject();
        user.setUserPresentationOrder(static_cast<int>(entry.getOrder()));
        user.boxOutOfClassMemberToDataObject();
    }
    QString text;
    // An empty serialisation counts as failure, so an empty file is never written.
    if (!iterateSerialise(text, data.value(node).toObject(), mqsWellKnownUserNode) || text.isEmpty())
        return false;
    if (mbDebug)
        qDebug("\t@ %s", qUtf8Printable(path));
    // Only a result of 0 from the save helper counts as written.
    return SaveTextAtomicHelper(path, text, false) == 0;
}

// The flat files of the user's folder, from the selected desktop's folder
// for a user of a desktop.
bool DataStoreParser::exportUserPackage(const QString& rootFolder, const PresentationProperties& entry,
                                        const QString& exportName)
{
    // An empty exportName falls back to the node; for example node "u1" and root "/media/x" give
    // "/media/x/u1.2kxu".
    const QString name = exportName.isEmpty() ? entry.getNode() : exportName;
    if (!plainNames({name, entry.getNode()}))
        return false;
    QString source = mqsUserFolder;
    // Only a desktop user, with an upper admin present, is packed from the selected desktop's
    // folder; when that lookup fails it is reported and the store's own user folder is used.
    if (mpUpperAdmin && entry.getFromDesktop() && !mpUpperAdmin->getSelectedDesktopPath(source)) {
        report(true, __LINE__, entry.getCode(), QStringLiteral("something went wrong!?"));
        // Undoes whatever the failed lookup left in source.
        source = mqsUserFolder;
    }
    return mArchive.exportFolder(rootFolder + QLatin1Char('/') + name + kUserPackageExtension, entry.getNode(), false,
                                 source);
}

// --- Exchange files ------------------------------------------------------------------

bool DataStoreParser::exportUser(QString qsRootFolder, QString qsUserCode, QString qsExportName)
{
    // Always the archive form; userFileOnly has no effect once exportArchive is true.
    return exportUserInternal(qsRootFolder, qsUserCode, mRootData, mUserList, false, true, qsExportName);
}

bool DataStoreParser::exportUserList(QString qsRootFolder)
{
    bool all = true;
    // The loop runs over a copy of the list's order.
    const QStringList codes = mUserList.mqslOrder;
    for (const QString& code : codes)
        all = exportUser(qsRootFolder, code) && all;
    return all;
}

// A byte copy of the material's file; an existing target, a link of any
// kind among them, is never replaced or written through.
bool DataStoreParser::exportMaterial(QString qsRootFolder, QString qsUserCode, QString qsMaterialCode,
                                     QString qsExportFileName)
{
    if (qsMaterialCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("Materialcode is empty"));
        return false;
    }
    const PresentationProperties* entry = mUserList.find(qsUserCode, true);
    if (!entry) {
        report(true, __LINE__, qsUserCode, QStringLiteral("missed user code key"));
        return false;
    }
    if (!mRootData.contains(entry->getNode())) {
        report(true, __LINE__, qsMaterialCode, QStringLiteral("material export failed"));
        return false;
    }
    const QString name = qsExportFileName.isEmpty() ? qsMaterialCode : qsExportFileName;
    // The export name is checked before it is joined into the target path.
    if (!plainNames({name}))
        return false;
    const QJsonArray materials = mRootData.value(entry->getNode()).toObject().value(mqsMaterialCollection).toArray();
    for (const QJsonValue& material : materials) {
        const QJsonObject element = material.toObject();
        // The first element whose code matches decides the result; a failed copy returns at once
        // and later elements are not tried.
        if (elementCode(element, true) != qsMaterialCode)
            continue;
        const QString source = element.value(mqsContextPath).toString();
        if (copyToNewFile(source, qsRootFolder + QLatin1Char('/') + name + kMaterialFileExtension))
            return true;
        report(true, __LINE__, QStringLiteral("copy Failed"), QStringLiteral("could not copy Material File"));
        return false;
    }
    // No element carries the code: false, with no report.
    return false;
}

// The program inside a copy of its material whose list holds that program
// alone, as the kind's program file.
bool DataStoreParser::exportProgram(QString qsRootFolder, QString qsUserCode, QString qsMaterialCode,
                                    QString qsProgramCode, QString qsExportFileName)
{
    if (qsProgramCode.isEmpty()) {
        report(true, __LINE__, QStringLiteral("invalid"), QStringLiteral("programcode is empty"));
        return false;
    }
    const PresentationProperties* userEntry = mUserList.find(qsUserCode, true);
    if (!userEntry || !mRootData.contains(userEntry->getNode())) {
        report(true, __LINE__, qsUserCode, QStringLiteral("missed user code key"));
        return false;
    }
    const QString node = userEntry->getNode();
    const QJsonObject user = mRootData.value(node).toObject();
    // A temporary list of every material lets the code be resolved to the material's index in the
    // array.
    OZRISortedList materials(QStringLiteral("Mat_temp"), mpEventLog, nullptr);
    const int count = user.value(mqsMaterialCollection).toArray().size();
    for (int index = 0; index < count; ++index) {
        // A failed add is reported and the loop goes on, but that material can then not be found
        // by its code.
        if (!addMaterialToList(materials, user, node, index))
            report(true, __LINE__, qsUserCode, QStringLiteral("missed to add material"));
    }
    const PresentationProperties* materialEntry = materials.find(qsMaterialCode, true);
    if (!materialEntry) {
        report(true, __LINE__, qsMaterialCode, QStringLiteral("missed material code key"));
        return false;
    }
    const QJsonObject material =
        user.value(mqsMaterialCollection).toArray().at(materialEntry->getLevelAIndex()).toObject();
    const QJsonArray programs =
        material.value(mqsWellKnownProgramListNode).toObject().value(mqsWellKnownProgramNode).toArray();
    const QString name = qsExportFileName.isEmpty() ? qsProgramCode : qsExportFileName;
    for (const QJsonValue& value : programs) {
        const QJsonObject program = value.toObject();
        if (program.isEmpty())
            continue;
        // Each program object is taken to hold one member: its key is the kind name and its value
        // is the curve; only the first member is read.
        const QString kindName = program.constBegin().key();
        const QJsonObject curve = program.constBegin().value().toObject();
        // Entries marked as removed are skipped, as are curves whose Identification Code differs.
        if (curve.value(mqsWellKnownArrayEntryRemoved).toBool() ||
            curve.value(QStringLiteral("Identification")).toObject().value(QStringLiteral("Code")).toString() !=
                qsProgramCode)
            continue;
        const char* extension = programFileExtension(kindName);
        // A matching program of an unknown kind ends the export; later programs are not tried.
        if (!extension) {
            report(true, __LINE__, node, QStringLiteral("serious error!"));
            return false;
        }
        if (!plainNames({name}))
            return false;
        // The name is appended to qsRootFolder with no separator added; for example root
        // "/media/x/", name "p1" and kind "Dry" give "/media/x/p1.2kxps".
        return writeProgramFile(qsRootFolder + name + QLatin1String(extension), material, program);
    }
    // No live program with the code: false, with no report.
    return false;
}

// A copy of the material with the one program as its list.
bool DataStoreParser::writeProgramFile(const QString& path, const QJsonObject& material, const QJsonObject& program)
{
    // Edits a copy, so the material in the data root keeps its full program list.
    QJsonObject target = material;
    // The program list is replaced by an object holding only this program in its array.
    target[mqsWellKnownProgramListNode] = QJsonObject{{mqsWellKnownProgramNode, QJsonArray{program}}};
    // Wrapped under the material node, the file takes the shape of a material file, which is the
    // shape readImportedMaterial expects when a program file is imported.
    const QJsonObject holder{{mqsWellKnownMaterialNode, target}};
    QString text;
    // As for user files, an empty serialisation is refused before anything is written.
    if (!iterateSerialise(text, holder, mqsWellKnownMaterialNode) || text.isEmpty())
        return false;
    return SaveTextAtomicHelper(path, text, false) == 0;
}
