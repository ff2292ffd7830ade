/*
 * Converts an old user, material and program export into the current JSON layout. The constructor
 * loads the old translation catalogues and fills the icon and background tables, and translate
 * resolves '#' keys with English as fallback. convert imports the XML raw through the engine and
 * then runs two recursive passes. flattenClassTree removes data_class and root wrappers and lifts
 * name/value entries into members; renameClassMembers then moves a class's list or data member
 * under its class name. Both passes stop at maximumDepth and report faults to the event log under
 * a dotted path of visited keys.
 */
#include "Interfaces/DataInterface/BackwardsCompatibilityImport.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/GenericParser.h"
#include "panel/DebugHelper.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QtDebug>

#include <boost/property_tree/xml_parser.hpp>

#include <fstream>

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/BackwardsCompatibilityImport");
// Error code that reportFault attaches to every conversion fault.
const int kConversionCode = 31;
const QString kConversionFailed = QStringLiteral("import conversion failed");
// Followed by the member name that a name/value entry would duplicate.
const QString kConversionFailedAt = QStringLiteral("import conversion failed at ");
// Catalogue files are named language plus extension, e.g. de.tr in the mapped folder.
const QString kTranslationExtension = QStringLiteral(".tr");

// The catalogue languages in catalogue order.
const char* const kLanguages[] = {"de", "da", "en", "es", "fi", "fr", "hr", "hu", "it",
                                  "nl", "pt", "ru", "pl", "cs", "sr", "sv", "tr", "bg"};

// Old icon types firstType to lastType take the icon; their backgrounds
// count up from firstBackground, or are all "0" when it is 0.
struct IconRow
{
    int firstType;
    int lastType;
    const char* icon;
    int firstBackground;
};

// Example: row {226, 230, "3", 1} gives type 228 icon "3" and background 1 + 228 - 226 = 3; row
// {7, 7, "21", 0} gives type 7 icon "21" and background "0".
const IconRow kIconRows[] = {
    {1, 1, "22", 0},    {2, 2, "14", 0},    {3, 3, "8", 0},     {4, 4, "9", 0},     {5, 5, "11", 0},
    {6, 6, "12", 0},    {7, 7, "21", 0},    {8, 8, "13", 0},    {9, 9, "18", 0},    {10, 10, "16", 0},
    {11, 11, "17", 0},  {12, 12, "10", 0},  {13, 13, "20", 0},  {29, 29, "19", 0},  {30, 30, "15", 0},
    {31, 31, "19", 0},  {100, 104, "0", 1}, {109, 113, "1", 1}, {118, 122, "2", 1}, {226, 230, "3", 1},
    {280, 284, "4", 1}, {235, 239, "5", 1}, {217, 221, "6", 1}, {127, 131, "7", 1},
};

// The program kinds by old curve type.
const char* const kProgramKinds[] = {"Single", "Press", "Double", "Dry", "Sinter"};

// Copies the texts, booleans and numbers of object into scratch.
void collectPlainValues(const QJsonObject& object, QJsonObject& scratch)
{
    // Objects, arrays and nulls are left out; keys already in scratch, possibly from outer levels,
    // are overwritten.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString() || it.value().isBool() || it.value().isDouble())
            scratch.insert(it.key(), it.value());
}

bool holdsExactly(const QJsonObject& scratch, const QString& first, const QString& second)
{
    // True only when these two keys are the sole plain values collected; {name, size} qualifies,
    // {name, size, type} does not.
    return scratch.size() == 2 && scratch.contains(first) && scratch.contains(second);
}

// One entry as an object, several as an array, none as nothing.
void storeEntries(QJsonObject& rebuilt, const QString& key, const QJsonArray& entries)
{
    if (entries.size() == 1)
        rebuilt.insert(key, entries.first().toObject());
    else if (!entries.isEmpty())
        rebuilt.insert(key, entries);
}

} // namespace

const QString BackwardsCompatibilityImport::mcqsOldUserModel = QStringLiteral("Cusermodel");
const QString BackwardsCompatibilityImport::mcqsOldUsersBranch = QStringLiteral("users");
const QString BackwardsCompatibilityImport::mcqsOldUser = QStringLiteral("Cuser");
const QString BackwardsCompatibilityImport::mcqsOldMaterialsBranch = QStringLiteral("materials");
const QString BackwardsCompatibilityImport::mcqsOldMaterial = QStringLiteral("Cmaterial");
const QString BackwardsCompatibilityImport::mcqsOldProgramBranch = QStringLiteral("programs");
const QString BackwardsCompatibilityImport::mcqsOldProgram = QStringLiteral("Cprogram");
const QString BackwardsCompatibilityImport::mcqsOldDualHeat = QStringLiteral("Cdualheatprogram");
const QString BackwardsCompatibilityImport::mcqsOldSinter = QStringLiteral("Csinterprogram");
const QString BackwardsCompatibilityImport::mcqsOldPress = QStringLiteral("Cpressprogram");
const QString BackwardsCompatibilityImport::mcqsOldDry = QStringLiteral("Csprintprogram");
const QString BackwardsCompatibilityImport::mcqsOldDataClass = QStringLiteral("data_class");
const QString BackwardsCompatibilityImport::mcqsOldDataList = QStringLiteral("data_list");
const QString BackwardsCompatibilityImport::mcqsOldNameKey = QStringLiteral("name");
const QString BackwardsCompatibilityImport::mcqsOldValueKey = QStringLiteral("value");
const QString BackwardsCompatibilityImport::mcqsOldDataKey = QStringLiteral("data");
const QString BackwardsCompatibilityImport::mcqsOldSizeKey = QStringLiteral("size");
const QString BackwardsCompatibilityImport::mcqsOldTypeKey = QStringLiteral("type");
const QString BackwardsCompatibilityImport::mcqsOldIconTypeKey = QStringLiteral("icon_type");
const QString BackwardsCompatibilityImport::mcqsOldRootKey = QStringLiteral("root");
const QString BackwardsCompatibilityImport::mcqsOldBackgroundKey = QStringLiteral("background");
const QString BackwardsCompatibilityImport::mcqsOldPasswordKey = QStringLiteral("pwd");
const QString BackwardsCompatibilityImport::oldTranslationsPath = QStringLiteral("/usr/share/ozri/localisation_old/");

BackwardsCompatibilityImport::BackwardsCompatibilityImport(DataStoreParser* parser, GenericParser* engine,
                                                           EventLog* eventLog)
    : mpParser(parser)
    , mpEngine(engine)
    , mpEventLog(eventLog)
{
    loadTranslations();
    fillIconTables();
}

BackwardsCompatibilityImport::~BackwardsCompatibilityImport() = default;

// A catalogue that is not a regular file, or that cannot be read or parsed,
// stays an empty tree, as a missing one does. The reader neither resolves
// external entities nor expands entities of a document type declaration: it
// skips the declaration and leaves such references as written.
void BackwardsCompatibilityImport::loadTranslations()
{
    if (DebugHelper::instance()->isDebuggingActivated())
        qDebug("loading translation files for importUserOld");
    for (const char* language : kLanguages)
        mqslLanguages.append(QString::fromLatin1(language));
    const QString folder = platform::SystemPaths::map(oldTranslationsPath);
    // at() needs mqslLanguages to hold at least languageCount names; tree i belongs to the
    // language at catalogue index i.
    for (std::size_t i = 0; i < languageCount; ++i) {
        const QString path = folder + mqslLanguages.at(int(i)) + kTranslationExtension;
        if (!QFileInfo(path).isFile())
            continue;
        std::ifstream stream(QFile::encodeName(path).toStdString());
        try {
            boost::property_tree::read_xml(stream, mTranslationTrees[i]);
        } catch (const boost::property_tree::ptree_error&) {
            mTranslationTrees[i].clear();
        }
    }
}

void BackwardsCompatibilityImport::fillIconTables()
{
    for (const IconRow& row : kIconRows)
        for (int type = row.firstType; type <= row.lastType; ++type) {
            mqhIcon.insert(type, QString::fromLatin1(row.icon));
            const int background = row.firstBackground == 0 ? 0 : row.firstBackground + type - row.firstType;
            mqhBackground.insert(type, QString::number(background));
        }
}

QString BackwardsCompatibilityImport::translate(unsigned language, const QString& key) const
{
    if (!key.startsWith(QLatin1Char('#')))
        return key;
    const QString name = key.mid(1);
    // Example: "#Start" is looked up as "Start" in the given catalogue, then in English, and
    // otherwise returned as "Start"; an index of languageCount or above goes straight to English.
    QString text = language < languageCount ? lookUp(language, name) : QString();
    if (text.isEmpty())
        text = lookUp(englishIndex, name);
    return text.isEmpty() ? name : text;
}

// The text of the last "string" entry of that name; empty when none.
QString BackwardsCompatibilityImport::lookUp(std::size_t language, const QString& name) const
{
    QString text;
    // Only children of the translation element are searched; a tree that was never loaded has
    // none.
    const auto catalogue = mTranslationTrees[language].get_child_optional("translation");
    if (!catalogue)
        return text;
    const std::string wanted = name.toStdString();
    for (const auto& entry : *catalogue) {
        if (entry.first != "string")
            continue;
        const auto entryName = entry.second.get_optional<std::string>("<xmlattr>.name");
        // The loop does not stop at a match, so a later entry of the same name overrides an
        // earlier one.
        if (entryName && *entryName == wanted)
            text = QString::fromStdString(entry.second.data());
    }
    return text;
}

QJsonObject BackwardsCompatibilityImport::convert(const QString& path)
{
    QJsonObject tree;
    // The raw import's events are dumped and cleared before the passes, which add their own faults
    // through reportFault.
    mpEngine->importXmlFileRaw(tree, path);
    mpEventLog->dump();
    mpEventLog->clear();
    QJsonObject scratch;
    // The order matters: renameClassMembers reads the type members that flattening lifts out of
    // name/value entries.
    flattenClassTree(tree, scratch, QString(), 0);
    renameClassMembers(tree, scratch, QString(), 0);
    return tree;
}

QString BackwardsCompatibilityImport::coolingModeName(bool mode1, bool mode2, bool mode3)
{
    // Mode 1 takes precedence over mode 2, and mode 2 over mode 3; with none set the name is
    // "none".
    if (mode1)
        return QStringLiteral("ModeA");
    if (mode2)
        return QStringLiteral("ModeB");
    return mode3 ? QStringLiteral("ModeC") : QStringLiteral("none");
}

QString BackwardsCompatibilityImport::pressureLevelName(int level)
{
    // Any level other than 2, including 0 or negative ones, maps to Level1.
    return level == 2 ? QStringLiteral("Level2") : QStringLiteral("Level1");
}

QString BackwardsCompatibilityImport::programKindName(int curveType)
{
    const int count = int(sizeof(kProgramKinds) / sizeof(kProgramKinds[0]));
    // Example: curve type 3 gives "Dry"; a negative type or one of 5 or above gives an empty
    // string.
    return curveType >= 0 && curveType < count ? QString::fromLatin1(kProgramKinds[curveType]) : QString();
}

// First pass: the document element and every single-entry "data_class" are
// stepped through, a "data_list" becomes {"size", <list name>: entries},
// and "data" entries of a name and a value become members of their level.
void BackwardsCompatibilityImport::flattenClassTree(QJsonObject& object, QJsonObject& scratch, const QString& path,
                                                    int depth)
{
    if (!withinDepth(path, depth))
        return;
    const QString classPath = path + QLatin1Char('.') + mcqsOldDataClass;
    if (object.contains(mcqsOldRootKey)) {
        // The document element replaces the object itself, and any siblings of it are dropped.
        object = object.value(mcqsOldRootKey).toObject();
        flattenClassTree(object, scratch, classPath, depth + 1);
        return;
    }
    // scratch is handed on through wrappers, so it gathers the plain values of every level stepped
    // through until a list or member level is reached.
    collectPlainValues(object, scratch);
    if (object.contains(mcqsOldDataClass))
        flattenDataClass(object, scratch, classPath, depth);
    else
        object = flattenMembers(object, path, depth);
}

void BackwardsCompatibilityImport::flattenDataClass(QJsonObject& object, QJsonObject& scratch, const QString& classPath,
                                                    int depth)
{
    const QJsonValue dataClass = object.value(mcqsOldDataClass);
    // An object-valued data_class is a single wrapper and is stepped into with the same scratch.
    if (dataClass.isObject()) {
        object = dataClass.toObject();
        flattenClassTree(object, scratch, classPath, depth + 1);
        return;
    }
    const QJsonArray entries = dataClass.toArray();
    // An empty or non-array data_class is reported, and the level is left unchanged.
    if (!dataClass.isArray() || entries.isEmpty()) {
        reportFault(classPath, kConversionFailed);
        return;
    }
    // Example: {"name": "steps", "size": 3, "data_class": [a, b, c]} becomes {"size": 3, "steps":
    // [a, b, c]} and is flattened again with a fresh scratch, so its entries reach flattenMembers.
    // Because this test comes first, a one-entry list with a name and a size stays a list.
    if (holdsExactly(scratch, mcqsOldNameKey, mcqsOldSizeKey)) {
        object.remove(mcqsOldNameKey);
        object.remove(mcqsOldSizeKey);
        object.remove(mcqsOldDataClass);
        object.insert(mcqsOldSizeKey, scratch.value(mcqsOldSizeKey));
        object.insert(scratch.value(mcqsOldNameKey).toVariant().toString(), entries);
        QJsonObject listScratch;
        flattenClassTree(object, listScratch, classPath, depth + 1);
        return;
    }
    // Several entries without exactly a name and a size are reported, and the level is left
    // unchanged.
    if (entries.size() != 1) {
        reportFault(classPath, kConversionFailed);
        return;
    }
    // A single entry replaces the wrapper and keeps the gathered scratch.
    object = entries.first().toObject();
    flattenClassTree(object, scratch, classPath, depth + 1);
}

QJsonObject BackwardsCompatibilityImport::flattenMembers(const QJsonObject& object, const QString& path, int depth)
{
    QJsonObject rebuilt;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString memberPath = path + QLatin1Char('.') + it.key();
        // Member objects and array entries start with a fresh scratch, so their plain values do
        // not mix with this level's.
        if (it.value().isObject()) {
            QJsonObject member = it.value().toObject();
            QJsonObject scratch;
            flattenClassTree(member, scratch, memberPath, depth + 1);
            rebuilt.insert(it.key(), member);
        } else if (it.value().isArray()) {
            QJsonArray kept;
            for (const QJsonValue& value : it.value().toArray()) {
                if (!value.isObject())
                    continue;
                QJsonObject entry = value.toObject();
                QJsonObject scratch;
                flattenClassTree(entry, scratch, memberPath, depth + 1);
                // Example: the entry {"name": "temp", "value": 900} adds "temp": 900 to this level
                // and, once empty, is dropped from the list; if every entry is lifted, the array
                // key disappears.
                if (holdsExactly(scratch, mcqsOldNameKey, mcqsOldValueKey))
                    takeNamedValue(rebuilt, entry, scratch, memberPath);
                if (!entry.isEmpty())
                    kept.append(entry);
            }
            storeEntries(rebuilt, it.key(), kept);
        } else if (!it.value().isNull() && !it.value().isUndefined()) {
            rebuilt.insert(it.key(), it.value());
        }
    }
    return rebuilt;
}

// The entry's name and value become a member of the level, unless the level
// has a member of that name already; a value "type" that is no class name
// holds an icon number.
void BackwardsCompatibilityImport::takeNamedValue(QJsonObject& rebuilt, QJsonObject& entry, const QJsonObject& scratch,
                                                  const QString& path)
{
    QString name = scratch.value(mcqsOldNameKey).toVariant().toString();
    // Only members already placed in rebuilt are checked; on a clash the entry keeps its name and
    // value and so stays in the list.
    if (rebuilt.contains(name)) {
        reportFault(path, kConversionFailedAt + name);
        return;
    }
    entry.remove(mcqsOldNameKey);
    entry.remove(mcqsOldValueKey);
    const QJsonValue value = scratch.value(mcqsOldValueKey);
    // Only the class names Cuser and Cmaterial keep the key "type"; any other value, e.g. 5, is
    // stored as icon_type.
    if (name == mcqsOldTypeKey && value != QJsonValue(mcqsOldUser) && value != QJsonValue(mcqsOldMaterial))
        name = mcqsOldIconTypeKey;
    rebuilt.insert(name, value);
}

// Second pass: the list member of a user model, user or material and the
// value member of a program move under the name of their class.
void BackwardsCompatibilityImport::renameClassMembers(QJsonObject& object, QJsonObject& scratch, const QString& path,
                                                      int depth)
{
    if (!withinDepth(path, depth))
        return;
    collectPlainValues(object, scratch);
    // Example: {"type": "Cuser", "data_list": [...]} becomes {"Cuser": [...]}, and a program's
    // data member moves the same way. An unknown type or a plain member leaves the level as it is,
    // type included.
    if (scratch.contains(mcqsOldTypeKey)) {
        const QString type = scratch.value(mcqsOldTypeKey).toVariant().toString();
        QString member;
        if (type == mcqsOldUserModel || type == mcqsOldUser || type == mcqsOldMaterial)
            member = mcqsOldDataList;
        else if (type == mcqsOldProgram || type == mcqsOldDualHeat || type == mcqsOldSinter || type == mcqsOldPress ||
                 type == mcqsOldDry)
            member = mcqsOldDataKey;
        const QJsonValue value = object.value(member);
        if (!member.isEmpty() && (value.isObject() || value.isArray())) {
            object.remove(member);
            object.remove(mcqsOldTypeKey);
            object.insert(type, value);
        }
    }
    // Children are renamed afterwards, including a member just moved under its class name.
    object = renameMembers(object, path, depth);
}

QJsonObject BackwardsCompatibilityImport::renameMembers(const QJsonObject& object, const QString& path, int depth)
{
    QJsonObject rebuilt;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString memberPath = path + QLatin1Char('.') + it.key();
        if (it.value().isObject()) {
            QJsonObject member = it.value().toObject();
            QJsonObject scratch;
            renameClassMembers(member, scratch, memberPath, depth + 1);
            rebuilt.insert(it.key(), member);
        } else if (it.value().isArray()) {
            QJsonArray kept;
            for (const QJsonValue& value : it.value().toArray()) {
                if (!value.isObject())
                    continue;
                QJsonObject entry = value.toObject();
                QJsonObject scratch;
                renameClassMembers(entry, scratch, memberPath, depth + 1);
                // Entries that end up empty are dropped, and storeEntries collapses a one-entry
                // list to a single object.
                if (!entry.isEmpty())
                    kept.append(entry);
            }
            storeEntries(rebuilt, it.key(), kept);
        } else if (!it.value().isNull() && !it.value().isUndefined()) {
            rebuilt.insert(it.key(), it.value());
        }
    }
    return rebuilt;
}

// A level nested deeper than maximumDepth is left as it is.
bool BackwardsCompatibilityImport::withinDepth(const QString& path, int depth)
{
    // A deeper level is reported and returned untouched, together with everything below it.
    if (depth < maximumDepth)
        return true;
    reportFault(path, kConversionFailed);
    return false;
}

void BackwardsCompatibilityImport::reportFault(const QString& key, const QString& hint)
{
    // __LINE__ here is the same for every fault; the dotted path passed as key and the hint tell
    // the faults apart.
    mpEventLog->addError(kConversionCode, kSource, __LINE__, key, hint);
}
