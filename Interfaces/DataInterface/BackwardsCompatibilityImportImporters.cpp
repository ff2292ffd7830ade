// The importers of converted old trees: a new user with its materials and
// programs, a material with its programs, a program. They write through
// temporary generated objects into the user's JSON object and enter the new
// entries into the store's lists; the program kinds' values follow the
// rows of the old program kind table. Compiled with the store, whose data
// root, lists and files they change.

#include "Interfaces/DataInterface/BackwardsCompatibilityImport.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/OZRISortedList.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/OldProgramKindTable.h"
#include "Interfaces/DataInterface/ProgramCurveMembers.h"
#include "SystemAccess/FSLib/PlainName.h"

#include <QDir>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <cmath>

namespace {

// Every import fault is logged under this source and kImportCode. The caller's __LINE__ goes with
// it, so each entry points at the check that failed.
const QString kSource = QStringLiteral("Interfaces/DataInterface/BackwardsCompatibilityImport");
constexpr int kImportCode = 28;
const QString kImportFailed = QStringLiteral("import failed");
// Used by entriesOf when an old list's entry count does not match its size member.
const QString kSizeMismatch = QStringLiteral("import failed size mismatch");
// Used when one of the store's lists refuses a new entry.
const QString kDuplicate = QStringLiteral("import failed due to a duplicate");

// The program kinds by old class.
struct OldClass
{
    // The old program's type member is compared with this name exactly and case-sensitively.
    const char* oldClass;
    // Names the curve that loadCurve loads. It is also the part of the member prefix that follows
    // "materialListProgram".
    const char* kind;
};

// A program whose type is not in this table fails in writeNewProgram, and no curve is loaded for
// it.
const OldClass kOldClasses[] = {
    {"Csinterprogram", "Sinter"}, {"Cprogram", "Single"},       {"Cpressprogram", "Press"},
    {"Cdualheatprogram", "Double"}, {"Csprintprogram", "Dry"},
};

// A whole number, else 0.
int oldInteger(const QJsonObject& object, const QString& name)
{
    // A missing member or a text gives the default 0.5, whose floor differs from it, so the result
    // is 0. So 4 gives 4, and both 3.7 and "4" give 0.
    const double number = object.value(name).toDouble(0.5);
    return std::floor(number) == number ? int(number) : 0;
}

// A text; the conversion makes numbers of texts that look like them.
QString oldText(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    // The 17 significant digits give 12 as "12" and 1.5 as "1.5". A value that is neither a number
    // nor a text gives an empty string.
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 17) : value.toString();
}

// The member of a key of the kind's object: "Process/Heat/Lift" of Dry is
// "materialListProgramDryProcessHeatLift".
QByteArray memberOf(const QByteArray& prefix, const char* key)
{
    // Only the slashes are dropped and the key's case is kept, so the key must already be spelled
    // as the member is.
    return prefix + QByteArray(key).replace('/', QByteArray());
}

// A limit getter of the kind's object ("get" + member + "_Min"); the
// limits of some members are fractional.
double limitOf(QObject& curve, const QByteArray& member, const char* suffix)
{
    // The first letter of the member is raised. So "materialListProgramDryX" with "_Min" gives
    // "getMaterialListProgramDryX_Min".
    const QByteArray getter = "get" + member.left(1).toUpper() + member.mid(1) + suffix;
    // indexOfMethod needs the normalised signature with its "()". A curve without the getter gives
    // the limit 0.
    const int index = curve.metaObject()->indexOfMethod(getter + "()");
    if (index < 0)
        return 0;
    const QMetaMethod method = curve.metaObject()->method(index);
    // Q_RETURN_ARG must name the getter's own return type, so a double getter is read as double
    // and every other getter as int.
    if (method.returnType() == QMetaType::Double) {
        double value = 0;
        method.invoke(&curve, Qt::DirectConnection, Q_RETURN_ARG(double, value));
        return value;
    }
    int value = 0;
    method.invoke(&curve, Qt::DirectConnection, Q_RETURN_ARG(int, value));
    return value;
}

} // namespace

QString BackwardsCompatibilityImport::cleanName(const QString& oldName)
{
    QString name;
    // Each byte of the local encoding is handled alone. With a UTF-8 locale a two-byte letter such
    // as "ä" becomes "xx".
    for (const char byte : QTextCodec::codecForLocale()->fromUnicode(oldName))
        name.append(byte & 0x80 ? QLatin1Char('x') : QLatin1Char(byte));
    // The class keeps white space, so tabs and line breaks survive. Only spaces are removed next:
    // "A-1 b" becomes "A1 b" and then "A1b".
    static const QRegularExpression others(QStringLiteral("[^a-zA-Z\\d\\s]"));
    return name.remove(others).remove(QLatin1Char(' '));
}

// --- Users -------------------------------------------------------------------------

// The new user alone is written below userRoot; a root other than the
// store's user root makes a user of the selected desktop.
bool BackwardsCompatibilityImport::importUser(const QString& userRoot, const QJsonObject& oldUser)
{
    // A name equal to the store's own folder name, in any case, skips the user without an entry in
    // the log.
    const QString name = cleanName(oldText(oldUser, mcqsOldNameKey));
    if (name.compare(OZRIValidator::mqsFolderOZRI, Qt::CaseInsensitive) == 0)
        return false;
    // The name becomes the user's folder.
    if (!isPlainName(name)) {
        reportImport(__LINE__, mcqsOldNameKey, kImportFailed);
        return false;
    }
    // The node is made unique among the users' node keys, and the code separately among their
    // codes. So the folder name and the code can differ.
    OZRISortedList& users = mpParser->mUserList;
    QString node = name;
    OZRIValidator::makeUniqueNodeKey(users, node);
    QString code = name;
    OZRIValidator::normaliseColourText(code);
    OZRIValidator::makeUniqueKey(users, code);
    // The user is built in a local object. If the user or its material list fails, nothing has yet
    // reached the store's data root.
    QJsonObject userObject;
    if (!writeNewUser(userObject, node, code, userRoot, oldUser) ||
        !importMaterials(userObject, userRoot, node, oldUser))
        return false;
    // A user imported below another root is marked as one of the selected desktop.
    if (userRoot != mpParser->mqsUserFolder)
        userObject[mqsContextDesktop] = true;
    // The user must be in the data root under its node before addUserToList reads it there and the
    // export saves it.
    mpParser->mRootData[node] = userObject;
    if (!mpParser->addUserToList(users, userObject, node)) {
        reportImport(__LINE__, node, kDuplicate);
        return false;
    }
    users.reorder();
    emit mpParser->xUserNames();
    // The import's result is the result of saving the user's file.
    return mpParser->exportUserInternal(userRoot, code, mpParser->mRootData, users, false, false, QString());
}

bool BackwardsCompatibilityImport::writeNewUser(QJsonObject& userObject, QString node, const QString& code,
                                                const QString& userRoot, const QJsonObject& oldUser)
{
    // The file is named by the code and lies at userRoot/node/file.
    const QString file = code + OZRISpecFixed::mqsWellKnownXmlExtension;
    // The generated user object addresses its user by node inside a containing object. The user is
    // therefore built in a one-member holder and taken out of it afterwards.
    QJsonObject holder{{node, QJsonObject()}};
    {
        // The scope ends the generated object before its log messages are written out and the
        // holder is read.
        AutoGenIf_User user(&holder, mpEngine, mpEventLog, &node, nullptr, true, 1);
        // The members must be boxed in from the fresh JSON before any setter. On failure
        // userObject is left unchanged.
        if (!user.resetJson() || !user.boxIntoClassMemberFromDataObject())
            return false;
        user.setUserIdentificationCode(code);
        user.setUser_Extended_ContextFile(file);
        user.setUser_Extended_ContextPath(userRoot + QLatin1Char('/') + node + QLatin1Char('/') + file);
        user.setUserAccessHideEnable(false);
        user.setUserAccessReadOnly(false);
        user.setUserAccessVisible(true);
        user.setUserAccessPassword(oldText(oldUser, mcqsOldPasswordKey));
        user.setUserPresentationBackground(QString());
        // The new icon is the old icon type less one, as text: type 3 gives "2", and a missing
        // type gives "-1".
        user.setUserPresentationIcon(QString::number(oldInteger(oldUser, mcqsOldIconTypeKey) - 1));
        // Every language gets the old name as it was, not the cleaned code.
        for (const QString& language : LocalisationMap::mqslEnum)
            user.setUserIdentificationLoc(language, oldText(oldUser, mcqsOldNameKey));
        if (!user.boxOutOfClassMemberToDataObject())
            return false;
    }
    // Writing out and clearing the log lets the next build start with an empty log.
    mpEventLog->dump();
    mpEventLog->clear();
    userObject = holder.value(node).toObject();
    return true;
}

bool BackwardsCompatibilityImport::importMaterials(QJsonObject& userObject, const QString& userRoot,
                                                   const QString& node, const QJsonObject& oldUser)
{
    // The materials sit below this member of the old user. Without it the whole user fails.
    if (!oldUser.contains(mcqsOldUser)) {
        reportImport(__LINE__, mcqsOldUser, kImportFailed);
        return false;
    }
    QJsonArray materials;
    if (!entriesOf(oldUser.value(mcqsOldUser).toObject(), mcqsOldMaterialsBranch, materials))
        return false;
    // A material that fails leaves nothing in the user, which is saved
    // whole.
    OZRISortedList list(QStringLiteral("empty"), mpEventLog, nullptr);
    for (int k = 0; k < materials.size(); ++k) {
        const QJsonObject material = materials.at(k).toObject();
        const QJsonObject before = userObject;
        if (!importMaterial(list, userObject, userRoot, node, material, list.mqslOrder.size())) {
            // A failed material restores the snapshot taken before it, is logged, and the loop
            // goes on.
            userObject = before;
            reportImport(__LINE__, oldText(material, mcqsOldNameKey), QStringLiteral("material import failed"));
        }
    }
    // The result is true even when every material failed.
    return true;
}

// The entries of an old list: one object when its size is 1, else an
// array; false, reported, when their count is not its positive size.
bool BackwardsCompatibilityImport::entriesOf(const QJsonObject& list, const QString& branch, QJsonArray& entries)
{
    if (!list.contains(branch)) {
        reportImport(__LINE__, branch, kImportFailed);
        return false;
    }
    // A size of 1 wraps the single value, which must be an object. Any other size needs an array
    // of exactly that many entries. A size of 0, a missing size or a fractional size becomes 0 and
    // fails, as does size 2 with a lone object (toArray gives no entries).
    const int size = oldInteger(list, mcqsOldSizeKey);
    entries = size == 1 ? QJsonArray{list.value(branch)} : list.value(branch).toArray();
    if (size > 0 && entries.size() == size && (size != 1 || entries.first().isObject()))
        return true;
    reportImport(__LINE__, branch, kSizeMismatch);
    return false;
}

// --- Materials ---------------------------------------------------------------------

bool BackwardsCompatibilityImport::importMaterial(OZRISortedList& list, QJsonObject& user, const QString& userRoot,
                                                  const QString& node, const QJsonObject& oldMaterial, int index)
{
    // The plain-name check comes after the unique form is made, because that form names the file.
    QString code = cleanName(oldText(oldMaterial, mcqsOldNameKey));
    OZRIValidator::normaliseColourText(code);
    OZRIValidator::makeUniqueKey(list, code);
    // The code names the material's file.
    if (!isPlainName(code)) {
        reportImport(__LINE__, mcqsOldNameKey, kImportFailed);
        return false;
    }
    // An index of -1 appends the material after the user's current material collection.
    if (index == -1)
        index = user.value(OZRISpecFixed::mqsMaterialCollection).toArray().size();
    // The programs are written into the material at the same index. On failure the caller restores
    // the user.
    if (!writeNewMaterial(user, node, index, code, userRoot, oldMaterial) || !importPrograms(user, node, index, oldMaterial))
        return false;
    if (!mpParser->addMaterialToList(list, user, node, index)) {
        reportImport(__LINE__, node, kDuplicate);
        return false;
    }
    list.reorder();
    emit mpParser->xMaterialNames();
    return true;
}

bool BackwardsCompatibilityImport::writeNewMaterial(QJsonObject& user, QString node, int index, const QString& code,
                                                    const QString& userRoot, const QJsonObject& oldMaterial)
{
    // The file name is made unique within the user's folder, so it can differ from the code.
    QString base = code;
    OZRIValidator::makeUniqueFileName(QDir(userRoot + QLatin1Char('/') + node + QLatin1Char('/')), base);
    const QString file = base + OZRISpecFixed::mqsWellKnownXmlExtension;
    const int iconType = oldInteger(oldMaterial, mcqsOldIconTypeKey);
    // A "#" name is resolved in the English catalogue, and a plain name stays as it is.
    const QString name = translate(englishIndex, oldText(oldMaterial, mcqsOldNameKey));
    {
        AutoGenIf_Material material(&user, mpEngine, mpEventLog, &node, &index, nullptr, false, 0);
        if (!material.resetJson() || !material.boxIntoClassMemberFromDataObject())
            return false;
        material.setMaterialDescriptionIdentificationCode(code);
        material.setMaterial_Extended_ContextFile(file);
        material.setMaterial_Extended_ContextPath(userRoot + QLatin1Char('/') + node + QLatin1Char('/') + file);
        material.setMaterialDescriptionPresentationIcon(icon(iconType));
        material.setMaterialDescriptionPresentationBackground(background(iconType));
        // The template comes from the old "curve_type". An unknown type leaves it empty.
        material.setMaterialDescriptionTemplateCode(programKindName(oldInteger(oldMaterial, QStringLiteral("curve_type"))));
        material.setMaterialDescriptionPresentationOrder(index);
        for (const QString& language : LocalisationMap::mqslEnum)
            material.setMaterialDescriptionIdentificationLoc(language, name);
        if (!material.boxOutOfClassMemberToDataObject())
            return false;
    }
    mpEventLog->dump();
    mpEventLog->clear();
    return true;
}

bool BackwardsCompatibilityImport::importPrograms(QJsonObject& user, const QString& node, int materialIndex,
                                                  const QJsonObject& oldMaterial)
{
    if (!oldMaterial.contains(mcqsOldMaterial)) {
        reportImport(__LINE__, mcqsOldMaterial, kImportFailed);
        return false;
    }
    QJsonArray programs;
    if (!entriesOf(oldMaterial.value(mcqsOldMaterial).toObject(), mcqsOldProgramBranch, programs))
        return false;
    // Programs follow the same scheme as materials: codes are unique per material, indices follow
    // the successful imports, and a failed program restores the user.
    OZRISortedList list(QStringLiteral("empty"), mpEventLog, nullptr);
    for (int k = 0; k < programs.size(); ++k) {
        const QJsonObject program = programs.at(k).toObject();
        const QJsonObject before = user;
        if (!importProgram(list, user, node, materialIndex, program, list.mqslOrder.size())) {
            user = before;
            reportImport(__LINE__, oldText(program, mcqsOldNameKey), QStringLiteral("program import failed"));
        }
    }
    return true;
}

// --- Programs ----------------------------------------------------------------------

bool BackwardsCompatibilityImport::importProgram(OZRISortedList& list, QJsonObject& user, const QString& node,
                                                 int materialIndex, const QJsonObject& oldProgram, int index)
{
    QString code = cleanName(oldText(oldProgram, mcqsOldNameKey));
    OZRIValidator::normaliseColourText(code);
    OZRIValidator::makeUniqueKey(list, code);
    // An index of -1 appends the program: its index is the material's current program count.
    if (index == -1) {
        QString nodeRef = node;
        AutoGenIf_Material material(&user, mpEngine, mpEventLog, &nodeRef, &materialIndex, nullptr, false, 0);
        index = material.getMaterialListProgramCount();
    }
    if (!writeNewProgram(user, node, materialIndex, index, code, oldProgram))
        return false;
    if (!mpParser->addProgramToList(list, user, node, materialIndex, index)) {
        reportImport(__LINE__, node, kDuplicate);
        return false;
    }
    list.reorder();
    emit mpParser->xProgramNames();
    return true;
}

bool BackwardsCompatibilityImport::writeNewProgram(QJsonObject& user, QString node, int materialIndex,
                                                   int programIndex, const QString& code,
                                                   const QJsonObject& oldProgram)
{
    const QString oldClass = oldProgram.value(mcqsOldTypeKey).toString();
    const auto known = std::find_if(std::begin(kOldClasses), std::end(kOldClasses),
                                    [&](const OldClass& entry) { return oldClass == QLatin1String(entry.oldClass); });
    if (known == std::end(kOldClasses)) {
        reportImport(__LINE__, QStringLiteral("unknown program type"), kImportFailed);
        return false;
    }
    const QString kind = QString::fromLatin1(known->kind);
    // Program names use the panel's current language, unlike material names, which use English.
    const QString name = translate(currentLanguageIndex(), oldText(oldProgram, mcqsOldNameKey));
    {
        AutoGenIf_Program program(&user, mpEngine, mpEventLog, &node, &materialIndex, &programIndex, nullptr, false, 0);
        // The curve of the kind must be loaded before it can be fetched, checked, and reset
        // together with the program.
        if (!program.loadCurve(kind)) {
            reportImport(__LINE__, QStringLiteral("allocateCurve"), kImportFailed);
            return false;
        }
        QObject* curve = ProgramCurveMembers(program).curve();
        if (!curve || program.getCurveName() != kind) {
            // The key names the kind, for example "getCurveSinter".
            reportImport(__LINE__, QStringLiteral("getCurve") + kind, kImportFailed);
            return false;
        }
        if (!program.resetJson())
            return false;
        ProgramCurveMembers members(program);
        members.setCode(code);
        members.setOrder(programIndex);
        for (const QString& language : LocalisationMap::mqslEnum)
            members.setName(language, name);
        // The kind's values go onto the curve before boxing out, which writes them into the user.
        writeKindValues(*curve, kind, oldProgram);
        if (!program.boxOutOfClassMemberToDataObject())
            return false;
    }
    mpEventLog->dump();
    mpEventLog->clear();
    return true;
}

void BackwardsCompatibilityImport::writeKindValues(QObject& curve, const QString& kind,
                                                   const QJsonObject& oldProgram) const
{
    // For Dry the prefix is "materialListProgramDry".
    const QByteArray prefix = QByteArrayLiteral("materialListProgram") + kind.toLatin1();
    // Only the presence of "enable_predry" chooses the rows, not its value.
    const bool preDry = oldProgram.contains(QStringLiteral("enable_predry"));
    // A row is used only if it belongs to this kind. A WithPreDry row also needs "enable_predry"
    // and a WithoutPreDry row needs its absence; any other row always applies.
    for (std::size_t i = 0; i < kOldProgramKindRowCount; ++i) {
        const OldProgramKindRow& row = kOldProgramKindRows[i];
        if (kind != QLatin1String(row.kind) ||
            (row.when == OldProgramKindRow::When::WithPreDry && !preDry) ||
            (row.when == OldProgramKindRow::When::WithoutPreDry && preDry))
            continue;
        // setProperty is false when the curve declares no such property or the value does not fit
        // it. The row is then only warned about.
        if (!curve.setProperty(memberOf(prefix, row.key).constData(), kindValue(curve, prefix, row, oldProgram)))
            qWarning("%s: no member %s", row.kind, row.key);
    }
}

QVariant BackwardsCompatibilityImport::kindValue(QObject& curve, const QByteArray& prefix,
                                                 const OldProgramKindRow& row, const QJsonObject& oldProgram) const
{
    using Conversion = OldProgramKindRow::Conversion;
    // The row's old names are comma separated. A name that is not there gives the empty name, and
    // reading it gives 0.
    const QStringList names = QString::fromLatin1(row.oldNames).split(QLatin1Char(','));
    const int value = oldInteger(oldProgram, names.first());
    switch (row.conversion) {
    case Conversion::Copy:
        return value;
    case Conversion::Flag:
        return value != 0;
    case Conversion::Constant:
        return row.number;
    case Conversion::LargerOf:
        // With old values 5 and 8 the result is 8.
        return std::max(value, oldInteger(oldProgram, names.value(1)));
    case Conversion::PressureLevel:
        return pressureLevelName(value);
    case Conversion::CoolingMode:
        return coolingModeName(value != 0, oldInteger(oldProgram, names.value(1)) != 0,
                               oldInteger(oldProgram, names.value(2)) != 0);
    case Conversion::Clamped: {
        const QByteArray member = memberOf(prefix, row.key);
        // A value of 120 with limits 10 and 100 gives 100. When the getters are missing, both
        // limits are 0 and the result is always 0.
        return std::min(std::max(value, int(limitOf(curve, member, "_Min"))), int(limitOf(curve, member, "_Max")));
    }
    case Conversion::MinimumOf:
        // The result is the minimum of another member plus the row's number: a minimum of 5 and a
        // number of 2 give 7.
        return int(limitOf(curve, memberOf(prefix, row.limitKey), "_Min")) + row.number;
    case Conversion::GradientDuration: {
        const double gradient = limitOf(curve, memberOf(prefix, row.limitKey), "_Max");
        // A maximum gradient of 10 gives 900 / 5 = 180, and 7 gives 257 after truncation. A
        // gradient of 0, or a missing getter, gives 0.
        return gradient > 0 ? int(900 / (0.5 * gradient)) : 0;
    }
    }
    // This is reached only for a conversion outside the listed cases. The invalid QVariant then
    // fails setProperty.
    return QVariant();
}

// The panel's language in the catalogue list; English when it has none.
unsigned BackwardsCompatibilityImport::currentLanguageIndex() const
{
    // The current language setting is looked up in the catalogue list's language names. A setting
    // that is not found falls back to the English index.
    const int index = mqslLanguages.indexOf(mpParser->mSettings.getSettingsCurrentLanguage());
    return index < 0 ? englishIndex : unsigned(index);
}

void BackwardsCompatibilityImport::reportImport(int line, const QString& key, const QString& hint)
{
    // Each import fault is an error carrying the code, the source, the caller's line, the key and
    // the hint.
    mpEventLog->addError(kImportCode, kSource, line, key, hint);
}
