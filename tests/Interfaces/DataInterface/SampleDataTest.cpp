// The panel's sample data (data/touchpanel/) against the generated schema
// set: every file is read by the data engine without a report, written back
// by the engine's writer to the same bytes and accepted by xmllint; the
// settings, users and thresholds hold the sample's values and the thresholds
// reader answers the sample's limits; and the build put "Thresholds.xml" and
// the factory user archive "@recovery.tar", which GNU tar lists and unpacks
// and the store's archive object restores, beside the set; the sample
// desktops link resources that exist, and the build stages them with their
// generated picture and PDF and packs the factory desktop archive
// "@desktopRecovery.tar" beside the set.

#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Settings.h"
#include "Interfaces/DataInterface/ThreshholdHandler.h"
#include "tests/Interfaces/DataInterface/GeneratedSetEngine.h"
#include "tests/Interfaces/DataInterface/XmllintBatch.h"
#include "tests/support/GatheringImportRule.h"
#include "tests/support/ModelNode.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <climits>

namespace {

using datamodeltest::GeneratedSetEngine;

// Sample files are addressed as kSample + "/" + a path relative to it, for example
// "system/settings/Settings.xml"; the folder comes from a build-defined macro, as do the schema
// set and the staged desktops.
const QString kSample = QStringLiteral(KILN_SAMPLE_DATA_DIR);
// The build's schema set. The engine's writer names its absolute path as the schema location,
// which the write-back test swaps for kInstalledSchemaSet. The thresholds reader and the archive
// checks look here for Thresholds.xml, "@recovery.tar" and "@desktopRecovery.tar".
const QString kSchemaSet = QStringLiteral(KILN_SCHEMA_SET_DIR);
// The schema folder the panel is installed with; the sample files name it
// as their schema location, as the panel's writer does.
const QString kInstalledSchemaSet = QStringLiteral("/usr/share/ozri/user/model/schemes");

// Every sample file below data/touchpanel/ with its document root.
struct SampleFile
{
    // Relative to kSample. The table together with kSampleResources must name exactly the files
    // below system/, schemes/ and desktop/, or TheTableNamesEverySampleFile fails.
    QString path;
    // The top-level key of the tree the engine reads. It is passed to validateKey and
    // iterateSerialise, and it groups the files so that xmllint checks them against that root's
    // schema.
    QString root;
};

// Two or more files may share a root: three files have "User", five have "Material". The xmllint
// test batches them per root. Entry order only decides the order in which files are checked.
const QVector<SampleFile> kSampleFiles = {
    {QStringLiteral("system/settings/Settings.xml"), QStringLiteral("Settings")},
    {QStringLiteral("system/user/Labor/User.xml"), QStringLiteral("User")},
    {QStringLiteral("system/user/Labor/Layering.xml"), QStringLiteral("Material")},
    {QStringLiteral("system/user/Labor/Zirconia.xml"), QStringLiteral("Material")},
    {QStringLiteral("system/user/Ozri/User.xml"), QStringLiteral("User")},
    {QStringLiteral("system/user/Ozri/Ceramic.xml"), QStringLiteral("Material")},
    {QStringLiteral("system/user/Ozri/Metal.xml"), QStringLiteral("Material")},
    {QStringLiteral("system/user/Ozri/Veneer.xml"), QStringLiteral("MaterialTemplate")},
    {QStringLiteral("schemes/Thresholds.xml"), QStringLiteral("Threshholds")},
    {QStringLiteral("desktop/DesktopCollection.xml"), QStringLiteral("DesktopCollection")},
    {QStringLiteral("desktop/Lab/Desktop.xml"), QStringLiteral("Desktop")},
    {QStringLiteral("desktop/Lab/Lab_user/User.xml"), QStringLiteral("User")},
    {QStringLiteral("desktop/Lab/Lab_user/Lab_mat.xml"), QStringLiteral("Material")},
    {QStringLiteral("desktop/Start/Desktop.xml"), QStringLiteral("Desktop")},
};

// The sample's other files: the desktop "Start"'s HTML page. Its picture and
// PDF are made by the build (tools/gen_sample_resources.py).
const QStringList kSampleResources = {QStringLiteral("desktop/Start/Help.html")};
// Relative to the staged desktop folder, so without the "desktop/" prefix. These files exist only
// in the staged copy, so the staging test adds them to the sample desktop files to form the
// expected listing.
const QStringList kGeneratedResources = {QStringLiteral("Start/Kiln.png"), QStringLiteral("Start/Manual.pdf")};
// The sample desktops as the build stages them, with the generated files.
const QString kStagedDesktops = QStringLiteral(KILN_STAGED_DESKTOP_DIR);

// Joins each entry's text with a trailing newline, so a failed expectation prints every report at
// once. An empty log yields an empty string.
QString logText(const EventLog& log)
{
    QString text;
    for (const EventLogEntry* entry : log.entries())
        text += entry->text() + QLatin1Char('\n');
    return text;
}

// Gives an empty array when the file cannot be opened, so callers compare bytes without a separate
// open check.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below folder, relative to it, sorted; folders end in '/' when
// withFolders is set.
QStringList filesBelow(const QString& folder, bool withFolders)
{
    // Folders come back relative to the one given. With withFolders they carry a trailing '/', the
    // form in which "tar --list" prints directory members, so the result compares directly with an
    // archive listing.
    QStringList names;
    // Hidden entries are included so that stray dot-files also show up as differences.
    // NoDotAndDotDot leaves out "." and "..". Subdirectories makes the walk recursive.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // For example, <folder>/Labor/User.xml becomes "Labor/User.xml".
        const QString name = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (withFolders)
                names.append(name + QLatin1Char('/'));
        } else {
            names.append(name);
        }
    }
    // The iterator's order is unspecified, so sorting makes the result stable and comparable with
    // sorted tables and tar listings.
    names.sort();
    return names;
}

// Every leaf path of a data tree ("Settings/Current/GuiType/@"), context
// members left out.
void collectLeaves(QSet<QString>& out, const QJsonObject& object, const QString& path)
{
    // Recurses into objects, adding one entry per non-object value; an array counts as a single
    // leaf.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Keys that start with '@' are context members and are skipped, except the bare "@". That
        // key holds an element's own value and stays a leaf, as in "Settings/Current/GuiType/@".
        if (it.key().startsWith(QLatin1Char('@')) && it.key() != QLatin1String("@"))
            continue;
        // The top key starts the path; each level below adds "/" + key.
        const QString child = path.isEmpty() ? it.key() : path + QLatin1Char('/') + it.key();
        if (it.value().isObject())
            collectLeaves(out, it.value().toObject(), child);
        else
            out.insert(child);
    }
}

// Every localised-name list of a tree as its language codes, by where it is.
void collectNames(QMap<QString, QStringList>& out, const QJsonValue& value, const QString& path)
{
    // Array items recurse with their index, for example "Ozri/_MaterialCollection[0]/…". This
    // keeps entries distinct when several materials hold names at the same relative path.
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (int index = 0; index < array.size(); ++index)
            collectNames(out, array.at(index), path + QStringLiteral("[%1]").arg(index));
        return;
    }
    // A scalar gives an empty object here, so it adds nothing.
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Every key except "Loc" is walked further. A "Loc" array is one localised-name list,
        // recorded under the path of the object that holds it.
        if (it.key() != QLatin1String("Loc")) {
            collectNames(out, it.value(), path + QLatin1Char('/') + it.key());
            continue;
        }
        QStringList languages;
        for (const QJsonValue& name : it.value().toArray()) {
            // Only names with non-empty text count, so a language present with an empty Name is
            // left out of the list.
            if (!name.toObject().value(QStringLiteral("Name")).toString().isEmpty())
                languages.append(name.toObject().value(QStringLiteral("Lang")).toString());
        }
        // Sorted, so a complete pair always compares as ["de", "en"] whatever the file order.
        languages.sort();
        out.insert(path, languages);
    }
}

// Every "RelatedValue" of a thresholds file wherever it stands, as the
// thresholds reader takes them: key to [Minimum, Maximum] as written; a key
// written twice is recorded in twice.
QMap<QString, QPair<QString, QString>> thresholdEntries(const QString& path, QStringList& twice, QString& error)
{
    QMap<QString, QPair<QString, QString>> entries;
    QFile file(path);
    // On an open failure the message goes to error and the map stays empty; the callers assert
    // error is empty before using the map.
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return entries;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        // Matches RelatedValue elements at any depth, not only under a particular parent.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("RelatedValue")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString key = attributes.value(QLatin1String("Key")).toString();
            // A repeated key is noted in twice. The insert below then overwrites it, so the later
            // entry's limits are the ones kept.
            if (entries.contains(key))
                twice.append(key);
            // Kept as text. A missing attribute gives an empty string, which the limits test then
            // rejects through toInt's ok flag.
            entries.insert(key, {attributes.value(QLatin1String("Minimum")).toString(),
                                 attributes.value(QLatin1String("Maximum")).toString()});
        }
    }
    // A parse error is reported through error; the entries read before it are still returned.
    if (reader.hasError())
        error = reader.errorString();
    return entries;
}

class SampleDataTest : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp ends the test before its body runs, so no test uses an engine whose
    // schema set failed to load.
    void SetUp() override { ASSERT_TRUE(mEngine.loaded); }

    // The document read by the engine, with the reports of its reading.
    QJsonObject read(const QString& relative, XConstraintRule& rule)
    {
        // importXmlFile takes the folder and the file name separately.
        const QFileInfo file(kSample + QLatin1Char('/') + relative);
        QJsonObject target;
        // Reports of the reading land in mEngine.log; callers check it and clear it between steps.
        mEngine.parser.importXmlFile(target, file.absolutePath(), file.fileName(), rule, QString());
        return target;
    }

    // The folder of one sample user (below data/touchpanel/) read as the
    // store reads it: materials and templates gathered into their
    // collections.
    QJsonObject readUserFolder(const QString& path)
    {
        // Every imported file whose root is Material is gathered under "_MaterialCollection", and
        // every MaterialTemplate under "_TemplateCollection", so one user tree holds all of a
        // folder's documents.
        testsupport::GatheringImportRule rule(
            {{QStringLiteral("Material"), QStringLiteral("_MaterialCollection")},
             {QStringLiteral("MaterialTemplate"), QStringLiteral("_TemplateCollection")}});
        QJsonObject user;
        // Files are read in name order, so the collections follow it: in Ozri, Ceramic comes
        // before Metal.
        for (const QString& name : QDir(kSample + QLatin1Char('/') + path).entryList(QDir::Files, QDir::Name)) {
            const QFileInfo file(kSample + QLatin1Char('/') + path + QLatin1Char('/') + name);
            mEngine.parser.importXmlFile(user, file.absolutePath(), file.fileName(), rule, QString());
        }
        // Called once, after every file of the folder has been imported into the same tree.
        rule.finish(user);
        return user;
    }

    // Reads a slash-separated path from the tree through the engine's parser, the way the store
    // reads values.
    QVariant value(const QJsonObject& tree, const QString& path)
    {
        QVariant out;
        mEngine.parser.getValue(out, tree, path);
        return out;
    }

    // Recreated for each test with the fixture, so the log and parser state never carry over
    // between tests.
    GeneratedSetEngine mEngine;
};

// The sample tables stay in step with the sample folder: a file added or removed on either side
// makes this test fail.
TEST_F(SampleDataTest, TheTableNamesEverySampleFile)
{
    QStringList listed;
    for (const SampleFile& file : kSampleFiles)
        listed.append(file.path);
    // The HTML page is not a data document, so it is listed separately but still counts as a
    // sample file.
    listed += kSampleResources;
    listed.sort();
    QStringList found;
    // Only these three top folders are scanned; files elsewhere below data/touchpanel/ are not
    // compared.
    for (const QString& folder : {QStringLiteral("system"), QStringLiteral("schemes"), QStringLiteral("desktop")}) {
        for (const QString& name : filesBelow(kSample + QLatin1Char('/') + folder, false))
            found.append(folder + QLatin1Char('/') + name);
    }
    found.sort();
    // Both sides are sorted, so any missing or unlisted file shows up as a difference and ordering
    // does not.
    EXPECT_EQ(found, listed);
}

// Read without a report, valid against the model, and written back by the
// engine's writer byte for byte, the schema location being the installed
// schema folder's.
TEST_F(SampleDataTest, EveryFileReadsWithoutReportAndWritesBackUnchanged)
{
    for (const SampleFile& file : kSampleFiles) {
        SCOPED_TRACE(file.path.toStdString());
        XConstraintRule rule;
        const QJsonObject tree = read(file.path, rule);
        // The log is checked after reading and then cleared, so the validation step below is
        // judged on its own reports only.
        EXPECT_TRUE(mEngine.log.entries().isEmpty()) << logText(mEngine.log).toStdString();
        mEngine.log.clear();
        // A failed ASSERT returns from the whole test, so the files after this one are not checked
        // in that run.
        ASSERT_TRUE(tree.value(file.root).isObject());
        EXPECT_TRUE(mEngine.parser.validateKey(tree, mEngine.validator.root(), file.root));
        EXPECT_TRUE(mEngine.log.entries().isEmpty()) << logText(mEngine.log).toStdString();
        mEngine.log.clear();

        QString written;
        // iterateSerialise writes the tree under the root key back into XML text.
        ASSERT_TRUE(mEngine.parser.iterateSerialise(written, tree, file.root));
        // The writer names the build's schema folder as "file:" + its absolute path + "/".
        // Replacing it with the installed folder gives the location the sample files carry, so
        // byte comparison is possible.
        written.replace(QStringLiteral(" file:") + QDir(kSchemaSet).absolutePath() + QLatin1Char('/'),
                        QStringLiteral(" file:") + kInstalledSchemaSet + QLatin1Char('/'));
        // The comparison is on UTF-8 bytes, so any change of whitespace, attribute order, quoting
        // or encoding counts as a difference.
        EXPECT_EQ(written.toUtf8().toStdString(), fileBytes(kSample + QLatin1Char('/') + file.path).toStdString());
    }
}

TEST_F(SampleDataTest, XmllintAcceptsEveryFileAgainstTheSchemaOfItsRoot)
{
    // A QMap keyed by root, so xmllint runs once per schema with all of its files. For example,
    // the three "User" files are checked in one batch against the User schema.
    QMap<QString, QStringList> filesByRoot;
    for (const SampleFile& file : kSampleFiles)
        filesByRoot[file.root].append(QDir(kSample).absoluteFilePath(file.path));
    for (auto it = filesByRoot.constBegin(); it != filesByRoot.constEnd(); ++it) {
        datamodeltest::XmllintBatch xmllint;
        // A run that fails to start or finish stops the test; the per-file verdicts are only read
        // after a successful run.
        ASSERT_TRUE(xmllint.run(GeneratedSetEngine::schemaFile(it.key()), it.value()))
            << xmllint.output().toStdString();
        for (const QString& file : it.value())
            EXPECT_TRUE(xmllint.accepted(file)) << xmllint.output().toStdString();
    }
}

// Every key the settings class writes is in the file, with the sample's
// values where they are set.
TEST_F(SampleDataTest, SettingsHoldEveryKeyAndTheSampleValues)
{
    XConstraintRule rule;
    const QJsonObject tree = read(QStringLiteral("system/settings/Settings.xml"), rule);

    QJsonObject presets;
    // Built over an empty presets object; resetJson then fills presets with every key the class
    // writes, each at its preset value.
    AutoGenIf_Settings settings(&presets, &mEngine.parser, &mEngine.log, nullptr, true, 0);
    ASSERT_TRUE(settings.resetJson());
    QSet<QString> everyKey, inFile;
    // Context members are dropped on both sides by collectLeaves, so only data leaves are
    // compared.
    collectLeaves(everyKey, presets, QString());
    collectLeaves(inFile, tree, QString());
    // For example, one leaf is "Settings/Current/GuiType/@"; the presets must produce exactly 171
    // such paths.
    EXPECT_EQ(everyKey.size(), 171); // the leaves below "Settings/Current"
    // Set equality: the sample file neither misses a key the class writes nor holds one it does
    // not.
    EXPECT_EQ(inFile, everyKey);

    // Paths ending in "/@" name an element's own value, the others a leaf element, as the engine's
    // getValue accepts them.
    const QVector<QPair<QString, QVariant>> values = {
        {QStringLiteral("Settings/Current/GuiType/@"), 1},
        {QStringLiteral("Settings/Current/DeviceType/@"), QStringLiteral("Prestiva")},
        {QStringLiteral("Settings/Current/PanelSerial/@"), QStringLiteral("0")},
        {QStringLiteral("Settings/Current/DefaultUser/@"), QStringLiteral("Labor")},
        {QStringLiteral("Settings/Current/Language"), QStringLiteral("en")},
        {QStringLiteral("Settings/Current/DisplayBrightness"), 100},
        {QStringLiteral("Settings/Current/SoundLevel"), 60},
    };
    for (const auto& expected : values)
        EXPECT_EQ(value(tree, expected.first), expected.second) << expected.first.toStdString();
    // The sample's SoundLevel differs from the class preset, so this check shows the value is
    // taken from the file and not filled in from presets.
    EXPECT_NE(value(tree, QStringLiteral("Settings/Current/SoundLevel")).toInt(),
              settings.getSettingsCurrentSoundLevel_Preset());
}

// The two users: code, access, the program kinds of each material, the
// program choices of each template; names in English and German throughout.
TEST_F(SampleDataTest, UserFoldersHoldTheSampleUsers)
{
    struct SampleUser
    {
        QString folder;
        QString code;
        bool readOnly;
        // Each Program entry is an object keyed by its kind, so its keys give that entry's kind.
        // The entries are appended in array order, as in Ceramic's five kinds.
        QMap<QString, QStringList> materials; // code to program kinds in file order
        QMap<QString, QStringList> templates; // code to program-choice kinds
    };
    // Ozri is read-only and holds the only template; Labor is writable and has none.
    const QVector<SampleUser> users = {
        {QStringLiteral("Ozri"),
         QStringLiteral("OZRI"),
         true,
         {{QStringLiteral("Ceramic"),
           {QStringLiteral("Single"), QStringLiteral("Double"), QStringLiteral("Dry"), QStringLiteral("Press"),
            QStringLiteral("Sinter")}},
          {QStringLiteral("Metal"), {QStringLiteral("Single")}}},
         {{QStringLiteral("Veneer"), {QStringLiteral("Single")}}}},
        {QStringLiteral("Labor"),
         QStringLiteral("Labor"),
         false,
         {{QStringLiteral("Layering"), {QStringLiteral("Single"), QStringLiteral("Double")}},
          {QStringLiteral("Zirconia"), {QStringLiteral("Sinter")}}},
         {}},
    };
    // Exactly these two user folders exist, so the table covers every sample user.
    EXPECT_EQ(QDir(kSample + QStringLiteral("/system/user")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Labor"), QStringLiteral("Ozri")}));
    for (const SampleUser& expected : users) {
        SCOPED_TRACE(expected.folder.toStdString());
        const QJsonObject user = readUserFolder(QStringLiteral("system/user/") + expected.folder);
        EXPECT_TRUE(mEngine.log.entries().isEmpty()) << logText(mEngine.log).toStdString();
        mEngine.log.clear();
        EXPECT_EQ(value(user, QStringLiteral("User/Identification/Code")).toString(), expected.code);
        EXPECT_EQ(value(user, QStringLiteral("User/Access/ReadOnly")).toBool(), expected.readOnly);
        // HideEnable is expected to be the opposite of ReadOnly in both users.
        EXPECT_EQ(value(user, QStringLiteral("User/Access/HideEnable")).toBool(), !expected.readOnly);

        QMap<QString, QStringList> materials;
        for (const QJsonValue& material : user.value(QStringLiteral("_MaterialCollection")).toArray()) {
            QStringList kinds;
            const QJsonObject list = material.toObject().value(QStringLiteral("List")).toObject();
            for (const QJsonValue& program : list.value(QStringLiteral("Program")).toArray())
                kinds += program.toObject().keys();
            // Materials are keyed by their own code, not by file name.
            materials.insert(value(material.toObject(), QStringLiteral("Description/Identification/Code")).toString(),
                             kinds);
        }
        EXPECT_EQ(materials, expected.materials);

        QMap<QString, QStringList> templates;
        for (const QJsonValue& choices : user.value(QStringLiteral("_TemplateCollection")).toArray()) {
            QStringList kinds;
            for (const QJsonValue& choice : choices.toObject().value(QStringLiteral("ProgramChoice")).toArray())
                kinds += choice.toObject().keys();
            templates.insert(value(choices.toObject(), QStringLiteral("Identification/Code")).toString(), kinds);
        }
        EXPECT_EQ(templates, expected.templates);
        // Labor, which has no template file, must end up without a "_TemplateCollection" key at
        // all, not with an empty one.
        EXPECT_EQ(user.contains(QStringLiteral("_TemplateCollection")), !expected.templates.isEmpty());

        QMap<QString, QStringList> names;
        collectNames(names, user, expected.folder);
        // Each program kind listed is one program with its own name list. Ozri gives 1 + 2 + 1 +
        // (5 + 1 + 1) = 11 lists; Labor gives 1 + 2 + 0 + (2 + 1) = 6.
        int programs = 0;
        for (const QStringList& kinds : expected.materials)
            programs += kinds.size();
        for (const QStringList& kinds : expected.templates)
            programs += kinds.size();
        // The user, each material, template and program.
        EXPECT_EQ(names.size(), 1 + expected.materials.size() + expected.templates.size() + programs);
        // Every name list must be exactly German and English with non-empty names.
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            EXPECT_EQ(it.value(), (QStringList{QStringLiteral("de"), QStringLiteral("en")})) << it.key().toStdString();
    }
}

// An entry for every key the program checks ask for, each inside the
// compiled limits of the program value it narrows; some narrower.
TEST_F(SampleDataTest, ThresholdsNameEveryKeyInsideTheCompiledLimits)
{
    // Maps each threshold key to the program value it narrows, below "Material/List/Program/". Dry
    // has 1 key, Single 11 and Double 14, which gives the 26 entries the next test expects.
    const QMap<QString, QString> valueOfKey = {
        {QStringLiteral("dry/burn/duration"), QStringLiteral("Dry/Process/Burn/Duration")},
        {QStringLiteral("single/burn/temp"), QStringLiteral("Single/Process/Burn/Temp")},
        {QStringLiteral("single/burn/duration"), QStringLiteral("Single/Process/Burn/Duration")},
        {QStringLiteral("single/predry/temp"), QStringLiteral("Single/Process/PreDry/TempP1")},
        {QStringLiteral("single/predry/duration"), QStringLiteral("Single/Process/PreDry/Duration")},
        {QStringLiteral("single/prevacuum/temp"), QStringLiteral("Single/Process/PreDry/PreVacuum/Temp")},
        {QStringLiteral("single/prevacuum/duration"), QStringLiteral("Single/Process/PreDry/PreVacuum/Duration")},
        {QStringLiteral("single/heat/starttemp"), QStringLiteral("Single/Process/Heat/StartTemp")},
        {QStringLiteral("single/heat/duration"), QStringLiteral("Single/Process/Heat/Duration")},
        {QStringLiteral("single/cool/temp"), QStringLiteral("Single/Process/Cool/Temp")},
        {QStringLiteral("single/cool/duration"), QStringLiteral("Single/Process/Cool/Duration")},
        {QStringLiteral("single/cool/lift"), QStringLiteral("Single/Process/Cool/Lift")},
        {QStringLiteral("double/predry/temp"), QStringLiteral("Double/Process/PreDry/TempP1")},
        {QStringLiteral("double/predry/duration"), QStringLiteral("Double/Process/PreDry/Duration")},
        {QStringLiteral("double/prevacuum/temp"), QStringLiteral("Double/Process/PreDry/PreVacuum/Temp")},
        {QStringLiteral("double/prevacuum/duration"), QStringLiteral("Double/Process/PreDry/PreVacuum/Duration")},
        {QStringLiteral("double/heat/starttemp"), QStringLiteral("Double/Process/Heat/StartTemp")},
        {QStringLiteral("double/heat/duration"), QStringLiteral("Double/Process/Heat/Duration")},
        {QStringLiteral("double/burn/temp"), QStringLiteral("Double/Process/Burn/Temp")},
        {QStringLiteral("double/burn/duration"), QStringLiteral("Double/Process/Burn/Duration")},
        {QStringLiteral("double/heat2/duration"), QStringLiteral("Double/Process/Phase2/Heat/Duration")},
        {QStringLiteral("double/burn2/temp"), QStringLiteral("Double/Process/Phase2/Burn/Temp")},
        {QStringLiteral("double/burn2/duration"), QStringLiteral("Double/Process/Phase2/Burn/Duration")},
        {QStringLiteral("double/cool/temp"), QStringLiteral("Double/Process/Cool/Temp")},
        {QStringLiteral("double/cool/duration"), QStringLiteral("Double/Process/Cool/Duration")},
        {QStringLiteral("double/cool/lift"), QStringLiteral("Double/Process/Cool/Lift")},
    };

    QStringList twice;
    QString error;
    const auto entries = thresholdEntries(kSample + QStringLiteral("/schemes/Thresholds.xml"), twice, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // A key written twice fails here, since the reader would keep only one of its entries.
    EXPECT_TRUE(twice.isEmpty()) << twice.join(QLatin1Char(' ')).toStdString();
    // QMap keys come out sorted, so this is set equality between the file's keys and the table's.
    EXPECT_EQ(entries.keys(), valueOfKey.keys());

    int narrower = 0;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        bool minimumIsNumber = false, maximumIsNumber = false;
        // Parsed in base 10. An empty or non-numeric attribute clears the ok flag, and the assert
        // below stops the test.
        const int minimum = it.value().first.toInt(&minimumIsNumber, 10);
        const int maximum = it.value().second.toInt(&maximumIsNumber, 10);
        ASSERT_TRUE(minimumIsNumber && maximumIsNumber);
        // The validator node at the mapped path carries the program value's compiled limits.
        const ValidatorNode* node = testsupport::modelNode(mEngine.validator, QStringLiteral("Material/List/Program/") +
                                                                                  valueOfKey.value(it.key()));
        ASSERT_NE(node, nullptr);
        const XValueDescriptor& limits = node->mDescriptor;
        // INT_MIN and INT_MAX mark an unbounded side. Both bounds must be compiled for the
        // threshold to be compared with them.
        ASSERT_NE(limits.miMin, INT_MIN);
        ASSERT_NE(limits.miMax, INT_MAX);
        EXPECT_LE(limits.miMin, minimum);
        EXPECT_LE(minimum, maximum);
        EXPECT_LE(maximum, limits.miMax);
        // Counts an entry as narrower when either bound lies strictly inside the compiled range.
        if (limits.miMin < minimum || maximum < limits.miMax)
            ++narrower;
    }
    // At least three entries narrow the range, and at least one keeps both compiled bounds.
    EXPECT_GE(narrower, 3);
    EXPECT_LT(narrower, entries.size());
}

// The thresholds reader over the built schema folder answers the file's
// limits in GUI type 1 and the caller's defaults in GUI type 2.
TEST_F(SampleDataTest, ThresholdsReaderAnswersTheSampleLimitsInGuiTypeOne)
{
    QStringList twice;
    QString error;
    const auto entries = thresholdEntries(kSample + QStringLiteral("/schemes/Thresholds.xml"), twice, error);
    // The 26 keys of the sample file, read independently of the handler under test.
    ASSERT_EQ(entries.size(), 26);
    // Both handlers read Thresholds.xml from the built schema folder; the next test checks it
    // matches the sample byte for byte.
    const ThreshholdHandler guiTypeOne(1, kSchemaSet);
    const ThreshholdHandler guiTypeTwo(2, kSchemaSet);
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // True asks for the minimum and false for the maximum; -1 is the default returned when a
        // value is not answered.
        EXPECT_EQ(guiTypeOne.getThreshold(it.key(), -1, true), it.value().first.toInt()) << it.key().toStdString();
        EXPECT_EQ(guiTypeOne.getThreshold(it.key(), -1, false), it.value().second.toInt()) << it.key().toStdString();
        // In GUI type 2 the handler returns the caller's default instead of the file's minimum.
        EXPECT_EQ(guiTypeTwo.getThreshold(it.key(), -1, true), -1) << it.key().toStdString();
    }
}

// What the build put beside the schema set.
TEST_F(SampleDataTest, ThresholdsLieBesideTheSchemaSet)
{
    EXPECT_EQ(fileBytes(kSchemaSet + QStringLiteral("/Thresholds.xml")),
              fileBytes(kSample + QStringLiteral("/schemes/Thresholds.xml")));
}

TEST_F(SampleDataTest, FactoryUserArchiveHoldsExactlyTheSampleUserFolders)
{
    // findExecutable searches PATH; an empty result means no tar is available, and the test stops.
    const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    ASSERT_FALSE(tar.isEmpty());
    const QString archive = kSchemaSet + QStringLiteral("/@recovery.tar");
    const QString users = kSample + QStringLiteral("/system/user");

    QProcess list;
    // "--list" prints one member per line, with directories ending in '/'.
    list.start(tar, {QStringLiteral("--list"), QStringLiteral("--file=") + archive});
    ASSERT_TRUE(list.waitForFinished(60000));
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList entries =
        QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList sorted = entries;
    sorted.sort();
    // The members must already be stored in sorted order, not only form the right set.
    EXPECT_EQ(entries, sorted);
    // Folder members are expected too, relative to the user folder: "Labor/" and "Labor/User.xml",
    // not "user/Labor/…".
    EXPECT_EQ(entries, filesBelow(users, true));

    // The temporary folder is removed with the object at the end of the test.
    testsupport::TempDir unpacked;
    QProcess extract;
    extract.start(tar, {QStringLiteral("--extract"), QStringLiteral("--file=") + archive,
                        QStringLiteral("--directory=") + unpacked.path()});
    ASSERT_TRUE(extract.waitForFinished(60000));
    ASSERT_EQ(extract.exitCode(), 0) << extract.readAllStandardError().toStdString();
    // Every sample user file must come out of the archive with identical bytes.
    for (const QString& name : filesBelow(users, false))
        EXPECT_EQ(unpacked.read(name), fileBytes(users + QLatin1Char('/') + name)) << name.toStdString();
}

// The store's archive object puts the factory users back from the schema
// folder's archive, as restoring the base settings does.
TEST_F(SampleDataTest, ArchiveObjectRestoresTheFactoryUsersFromTheSchemaFolder)
{
    testsupport::TempDir root;
    const QString users = kSample + QStringLiteral("/system/user");
    // The restore target is created empty below a temporary root, so anything found afterwards
    // came from the archive.
    const QString userRoot = root.filePath(QStringLiteral("user"));
    // An empty second folder, passed by pointer like the user root. Both locals outlive the
    // archive object.
    const QString secondFolder;
    ASSERT_TRUE(QDir().mkpath(userRoot));
    EventLog log(false);
    DataStoreArchive archive(&log, QLatin1Char('/'), &userRoot, &secondFolder, nullptr);
    // Given the schema folder, where the build put "@recovery.tar".
    EXPECT_TRUE(archive.restoreUserFolder(kSchemaSet));
    EXPECT_TRUE(log.entries().isEmpty()) << logText(log).toStdString();
    // Folders are compared as well as files, so extra or missing empty folders also differ.
    EXPECT_EQ(filesBelow(userRoot, true), filesBelow(users, true));
    for (const QString& name : filesBelow(users, false))
        EXPECT_EQ(fileBytes(userRoot + QLatin1Char('/') + name), fileBytes(users + QLatin1Char('/') + name))
            << name.toStdString();
}

// What a sample desktop's link points to: a file of the desktop's folder,
// or a user, material or program given by codes, looked up in the
// desktop's own user folders first and then among the sample users.
class SampleDesktopTest : public SampleDataTest
{
protected:
    bool resolves(const QString& desktop, const QString& type, const QString& path)
    {
        const QStringList codes = path.split(QLatin1Char('/'));
        // A user path has one part, a material two (user/material), a program three
        // (user/material/program).
        const int expectedParts = type == QLatin1String("user") ? 1 : type == QLatin1String("material") ? 2 : 3;
        // File types are looked up in the staged desktops, because Kiln.png and Manual.pdf exist
        // only there.
        if (type == QLatin1String("pic") || type == QLatin1String("pdf") || type == QLatin1String("html"))
            return QFileInfo(kStagedDesktops + QLatin1Char('/') + desktop + QLatin1Char('/') + path).isFile();
        // A path with the wrong number of parts for its type never resolves; for example,
        // "Labor/Layering" given as a program.
        if (codes.size() != expectedParts)
            return false;
        // The desktop's own user folder is tried first ("Lab_user" under desktop/Lab), then the
        // sample users ("Labor" under system/user).
        QString folder = QStringLiteral("desktop/") + desktop + QLatin1Char('/') + codes.at(0);
        if (!QFileInfo(kSample + QLatin1Char('/') + folder).isDir())
            folder = QStringLiteral("system/user/") + codes.at(0);
        // Reading here adds to mEngine.log, which DesktopsLinkResourcesThatExist checks once at
        // its end.
        const QJsonObject user = readUserFolder(folder);
        // The folder name alone is not enough: the code read from User.xml must equal the first
        // part.
        if (value(user, QStringLiteral("User/Identification/Code")).toString() != codes.at(0))
            return false;
        if (codes.size() == 1)
            return true;
        for (const QJsonValue& material : user.value(QStringLiteral("_MaterialCollection")).toArray()) {
            const QJsonObject object = material.toObject();
            if (value(object, QStringLiteral("Description/Identification/Code")).toString() != codes.at(1))
                continue;
            if (codes.size() == 2)
                return true;
            // Each Program entry is an object keyed by kind. Every kind's Identification/Code is
            // compared with the third part, so the kind itself does not matter.
            for (const QJsonValue& program : object.value(QStringLiteral("List"))[QStringLiteral("Program")].toArray()) {
                const QJsonObject kind = program.toObject();
                for (auto it = kind.constBegin(); it != kind.constEnd(); ++it) {
                    if (it.value()[QStringLiteral("Identification")][QStringLiteral("Code")].toString() == codes.at(2))
                        return true;
                }
            }
        }
        return false;
    }
};

// The collection selects "Start"; "Start" links one resource of each of the
// six types, "Lab" the program of its own user; every link and every
// desktop's selection resolves, and every desktop and link is named in
// English and German.
TEST_F(SampleDesktopTest, DesktopsLinkResourcesThatExist)
{
    struct ExpectedLink
    {
        QString code;
        QString type;
        QString path;
    };
    // A QMap, so "Lab" is checked before "Start". The links of each desktop must appear in this
    // order in the file.
    const QMap<QString, QVector<ExpectedLink>> desktops = {
        {QStringLiteral("Start"),
         {{QStringLiteral("Picture"), QStringLiteral("pic"), QStringLiteral("Kiln.png")},
          {QStringLiteral("Manual"), QStringLiteral("pdf"), QStringLiteral("Manual.pdf")},
          {QStringLiteral("Help"), QStringLiteral("html"), QStringLiteral("Help.html")},
          {QStringLiteral("Labor"), QStringLiteral("user"), QStringLiteral("Labor")},
          {QStringLiteral("Layering"), QStringLiteral("material"), QStringLiteral("Labor/Layering")},
          {QStringLiteral("Wash"), QStringLiteral("program"), QStringLiteral("Labor/Layering/Wash")}}},
        {QStringLiteral("Lab"), {{QStringLiteral("P1"), QStringLiteral("program"), QStringLiteral("Lab_user/Lab_mat/P1")}}},
    };
    // One rule serves every read in this test.
    XConstraintRule rule;
    const QJsonObject collection = read(QStringLiteral("desktop/DesktopCollection.xml"), rule);
    EXPECT_EQ(value(collection, QStringLiteral("DesktopCollection/Selected/Desktop")).toString(),
              QStringLiteral("Start"));
    // Exactly two desktop folders exist, so the table covers every sample desktop.
    EXPECT_EQ(QDir(kSample + QStringLiteral("/desktop")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Lab"), QStringLiteral("Start")}));

    QSet<QString> types;
    for (auto desktop = desktops.constBegin(); desktop != desktops.constEnd(); ++desktop) {
        SCOPED_TRACE(desktop.key().toStdString());
        const QJsonObject tree = read(QStringLiteral("desktop/") + desktop.key() + QStringLiteral("/Desktop.xml"), rule);
        EXPECT_EQ(value(tree, QStringLiteral("Desktop/Description/Identification/Code")).toString(), desktop.key());
        // operator[] on a missing key yields undefined, so a missing list becomes an empty array
        // and fails the size assert below.
        const QJsonArray links = tree.value(QStringLiteral("Desktop"))[QStringLiteral("List")][QStringLiteral("Link")].toArray();
        ASSERT_EQ(links.size(), desktop.value().size());
        for (int index = 0; index < links.size(); ++index) {
            const ExpectedLink& expected = desktop.value().at(index);
            const QJsonValue link = links.at(index);
            EXPECT_EQ(link[QStringLiteral("Description")][QStringLiteral("Identification")][QStringLiteral("Code")].toString(),
                      expected.code);
            // Presentation/Order must count from 1 in file order: the third link has Order 3.
            EXPECT_EQ(link[QStringLiteral("Description")][QStringLiteral("Presentation")][QStringLiteral("Order")].toInt(),
                      index + 1);
            EXPECT_EQ(link[QStringLiteral("Resource")][QStringLiteral("Type")].toString(), expected.type);
            EXPECT_EQ(link[QStringLiteral("Resource")][QStringLiteral("Path")].toString(), expected.path);
            EXPECT_TRUE(resolves(desktop.key(), expected.type, expected.path)) << expected.path.toStdString();
            types.insert(expected.type);
        }
        // The selection is joined as "user/material/program" and resolved as a program link, so
        // all three parts must exist together.
        const QString selected =
            QStringList{value(tree, QStringLiteral("Desktop/Selected/User")).toString(),
                        value(tree, QStringLiteral("Desktop/Selected/Material")).toString(),
                        value(tree, QStringLiteral("Desktop/Selected/Program")).toString()}
                .join(QLatin1Char('/'));
        EXPECT_TRUE(resolves(desktop.key(), QStringLiteral("program"), selected)) << selected.toStdString();

        QMap<QString, QStringList> names;
        collectNames(names, tree, desktop.key());
        // One name list for the desktop and one per link: 7 for Start, 2 for Lab.
        EXPECT_EQ(names.size(), 1 + links.size());
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            EXPECT_EQ(it.value(), (QStringList{QStringLiteral("de"), QStringLiteral("en")})) << it.key().toStdString();
    }
    // Across both desktops every one of the six resource types must occur.
    EXPECT_EQ(types, (QSet<QString>{QStringLiteral("pic"), QStringLiteral("pdf"), QStringLiteral("html"),
                                     QStringLiteral("user"), QStringLiteral("material"), QStringLiteral("program")}));
    // Checked once at the end, covering the desktop reads and the user-folder reads made by
    // resolves.
    EXPECT_TRUE(mEngine.log.entries().isEmpty()) << logText(mEngine.log).toStdString();
}

// The build stages the sample desktops with a small PNG picture and a
// one-page PDF, and packs the staged desktop folders, without the
// collection file, into the factory desktop archive beside the schema set.
TEST_F(SampleDataTest, FactoryDesktopArchiveHoldsTheStagedDesktopFolders)
{
    const QString sampleDesktops = kSample + QStringLiteral("/desktop");
    // The sample's desktop files plus the two generated ones. With the sample's six desktop files
    // this gives eight staged paths, among them "Start/Kiln.png".
    QStringList staged = filesBelow(sampleDesktops, false) + kGeneratedResources;
    staged.sort();
    EXPECT_EQ(filesBelow(kStagedDesktops, false), staged);
    // Copied files must be unchanged; the generated two are checked only by their form below.
    for (const QString& name : filesBelow(sampleDesktops, false))
        EXPECT_EQ(fileBytes(kStagedDesktops + QLatin1Char('/') + name), fileBytes(sampleDesktops + QLatin1Char('/') + name))
            << name.toStdString();
    const QByteArray picture = fileBytes(kStagedDesktops + QStringLiteral("/Start/Kiln.png"));
    const QByteArray pdf = fileBytes(kStagedDesktops + QStringLiteral("/Start/Manual.pdf"));
    // The standard eight-byte PNG signature.
    EXPECT_TRUE(picture.startsWith("\x89PNG\r\n\x1a\n"));
    // A PDF must start with its version header and end with the end-of-file marker followed by a
    // newline.
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4\n") && pdf.endsWith("%%EOF\n"));
    // The two generated files together must stay below 4096 bytes.
    EXPECT_LT(picture.size() + pdf.size(), 4096);

    const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    ASSERT_FALSE(tar.isEmpty());
    QProcess list;
    list.start(tar, {QStringLiteral("--list"), QStringLiteral("--file=") + kSchemaSet + QStringLiteral("/@desktopRecovery.tar")});
    ASSERT_TRUE(list.waitForFinished(60000));
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    // The archive holds folder members with '/' as well as files, in sorted order, since the
    // listing is compared without sorting.
    QStringList expected = filesBelow(kStagedDesktops, true);
    // The collection file is staged but left out of the archive.
    expected.removeOne(QStringLiteral("DesktopCollection.xml"));
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

} // namespace
