/*
 * Tests the old-format import object on its own, below a temporary system root. Translation
 * catalogues are written into that root's catalogue folder before the object is made, and then
 * looked up by language index with an English fallback. The icon and background tables and the
 * static mapping functions are checked across their ranges. Old sample files, re-encoded from ISO
 * 8859-1 to UTF-8, are converted to JSON trees and compared member by member. Each fault the
 * conversion finds goes to the fixture's event log with code 31, and the tests compare that log
 * entry by entry.
 */
#include "Interfaces/DataInterface/BackwardsCompatibilityImport.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using platform::SystemPaths;
using testsupport::ExpectedEntry;
using testsupport::TempDir;

namespace {

// Source of every conversion report; conversionFault pairs it with code 31.
const QString kSource = QStringLiteral("Interfaces/DataInterface/BackwardsCompatibilityImport");
// Relative to the system root; the fixture creates it, and tests write catalogues into it before
// calling makeImport.
const QString kCatalogueFolder = QStringLiteral("usr/share/ozri/localisation_old/");

QByteArray sampleFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array. A missing golden file is then caught by
    // the isEmpty assert, and a missing sample converts to a tree without its members.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray sampleCatalogue(const QString& name)
{
    return sampleFile(QStringLiteral(KILN_SAMPLE_DATA_DIR "/localisation_old/") + name);
}

// An old-format sample file as the intake hands it on: ISO 8859-1 made UTF-8.
QByteArray reencodedOldFile(const QString& name)
{
    // Each Latin-1 byte becomes one character and then its UTF-8 bytes, so the byte 0xFC becomes
    // C3 BC.
    return QString::fromLatin1(sampleFile(QStringLiteral(KILN_OLD_FORMAT_DIR "/") + name)).toUtf8();
}

// The system root below a temporary folder, with the catalogue folder in it.
class OldFormatTest : public ::testing::Test
{
protected:
    // The previous root is read in the initialiser list, before the body points the system root at
    // the temporary folder. The destructor restores it so later tests see the old root.
    OldFormatTest()
        : mPreviousRoot(SystemPaths::root())
    {
        SystemPaths::setRoot(mRoot.path());
        QDir().mkpath(mRoot.filePath(kCatalogueFolder));
    }
    ~OldFormatTest() override { SystemPaths::setRoot(mPreviousRoot); }

    void installSampleCatalogues()
    {
        for (const char* name : {"de.tr", "en.tr"})
            ASSERT_TRUE(writeCatalogue(QString::fromLatin1(name), sampleCatalogue(QString::fromLatin1(name))));
    }
    bool writeCatalogue(const QString& name, const QByteArray& content)
    {
        return mRoot.write(kCatalogueFolder + name, content);
    }
    std::unique_ptr<BackwardsCompatibilityImport> makeImport()
    {
        // Each call makes a new object, so catalogues written after one call are only seen by
        // objects made later.
        return std::make_unique<BackwardsCompatibilityImport>(nullptr, &mParser, &mLog);
    }
    // The converted tree of an old sample file.
    QJsonObject convertSample(const QString& name)
    {
        // The file name is kept, so the extension the sample carries (.kxu, .kxp2, …) reaches
        // convert unchanged.
        EXPECT_TRUE(mFiles.write(name, reencodedOldFile(name))) << name.toStdString();
        return makeImport()->convert(mFiles.filePath(name));
    }
    QJsonObject convertText(const QByteArray& text)
    {
        // Every text conversion writes the same file name, replacing the previous one.
        EXPECT_TRUE(mFiles.write(QStringLiteral("old.kxu"), text));
        return makeImport()->convert(mFiles.filePath(QStringLiteral("old.kxu")));
    }

    TempDir mRoot;
    TempDir mFiles;
    const QString mPreviousRoot;
    // Declared before the validator and parser, which take its address; members are built in
    // declaration order, so the log exists first.
    EventLog mLog{false};
    testsupport::TestValidator mValidator{&mLog};
    testsupport::TestParser mParser{&mLog, &mValidator};
};

ExpectedEntry conversionFault(const QString& key, const QString& hint)
{
    return {'E', 31, kSource, key, hint};
}

// Translation catalogues

struct TranslateCase
{
    // Test-name suffix given to the instantiation below.
    const char* name;
    // Catalogue index: 0 German, 2 English, 5 French, as the sample comment gives them; other
    // values test the fallback.
    unsigned language;
    const char* key;
    const char* expected;
};

class TranslateTest : public OldFormatTest, public ::testing::WithParamInterface<TranslateCase>
{
};

// The sample catalogues: German (index 0) lacks the press names, English
// (index 2) holds "PRG_SINTER" twice, French (index 5) has no catalogue.
TEST_P(TranslateTest, LooksUpTheLanguageThenEnglishThenTheBareName)
{
    installSampleCatalogues();
    const auto import = makeImport();
    // An empty log afterwards shows that lookups report nothing, even when they fall back.
    EXPECT_EQ(import->translate(GetParam().language, QString::fromUtf8(GetParam().key)),
              QString::fromUtf8(GetParam().expected));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

// Worked cases: a key without '#' comes back as it is. "#MAT_PRESS" in German is missing, so
// English gives "Press ceramic". Index 18 and 4000000000 find no catalogue and take English. An
// unknown "#MAT_UNKNOWN" gives "MAT_UNKNOWN" with the '#' dropped. "#mat_ceramic" does not match
// the upper-case key.
const TranslateCase kTranslateCases[] = {
    {"KeyWithoutHashUnchanged", 0, "MAT_CERAMIC", "MAT_CERAMIC"},
    {"PlainTextUnchanged", 2, "Wash & Dentin", "Wash & Dentin"},
    {"GermanText", 0, "#MAT_CERAMIC", "Verblendkeramik"},
    {"GermanTextInUtf8", 0, "#PRG_SINTER", "Sinterung f\xc3\xbcr Zirkonoxid"},
    {"GermanFallsBackToEnglish", 0, "#MAT_PRESS", "Press ceramic"},
    {"MissingCatalogueFallsBackToEnglish", 5, "#PRG_PRESS", "Press firing"},
    {"IndexEighteenGoesToEnglish", 18, "#MAT_CERAMIC", "Veneering ceramic"},
    {"LargeIndexGoesToEnglish", 4000000000u, "#PRG_GLAZE_FIRING", "Glaze firing"},
    {"LastDuplicateWins", 2, "#PRG_SINTER", "Zirconia sintering"},
    {"UnknownNameGivesTheBareName", 0, "#MAT_UNKNOWN", "MAT_UNKNOWN"},
    {"NamesAreCaseSensitive", 2, "#mat_ceramic", "mat_ceramic"},
};

// The lambda names each instantiation by the case's name field, so failures show which case broke.
INSTANTIATE_TEST_SUITE_P(Cases, TranslateTest, ::testing::ValuesIn(kTranslateCases),
                         [](const ::testing::TestParamInfo<TranslateCase>& info) { return info.param.name; });

// Every "#" name of the old sample files has an English text.
TEST_F(OldFormatTest, SampleCataloguesHoldEveryNameOfTheOldSampleFiles)
{
    installSampleCatalogues();
    const auto import = makeImport();
    // Captures every attribute value that starts with '#', with the '#' kept, so key.mid(1) is the
    // bare name that translate returns on a miss.
    const QRegularExpression hashName(QStringLiteral("value=\"(#[^\"]*)\""));
    int names = 0;
    for (const QString& file : QDir(QStringLiteral(KILN_OLD_FORMAT_DIR)).entryList({QStringLiteral("*.kx*")})) {
        const QString text = QString::fromLatin1(sampleFile(QStringLiteral(KILN_OLD_FORMAT_DIR "/") + file));
        // names grows once per match, so the final check proves the pattern found at least one
        // name and the loop was not empty.
        for (auto it = hashName.globalMatch(text); it.hasNext(); ++names) {
            const QString key = it.next().captured(1);
            // Returning the bare name is a miss, so every key must translate to something else in
            // English.
            EXPECT_NE(import->translate(BackwardsCompatibilityImport::englishIndex, key), key.mid(1))
                << file.toStdString() << ' ' << key.toStdString();
        }
    }
    EXPECT_GT(names, 0);
}

TEST_F(OldFormatTest, WithoutCataloguesEveryKeyIsItsBareNameAndNothingIsReported)
{
    const auto import = makeImport();
    // With the catalogue folder empty, German and English lookups both give the bare name.
    EXPECT_EQ(import->translate(0, QStringLiteral("#MAT_CERAMIC")), QStringLiteral("MAT_CERAMIC"));
    EXPECT_EQ(import->translate(2, QStringLiteral("#PRG_SINTER")), QStringLiteral("PRG_SINTER"));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

// A catalogue that cannot be parsed counts as missing; the others serve.
TEST_F(OldFormatTest, UnreadableCatalogueCountsAsMissing)
{
    // The English catalogue is cut off inside an element, so it cannot be parsed; the French one
    // is not XML at all.
    ASSERT_TRUE(writeCatalogue(QStringLiteral("en.tr"), "<translation><string name=\"MAT_CERAMIC\">Veneer"));
    ASSERT_TRUE(writeCatalogue(QStringLiteral("de.tr"), sampleCatalogue(QStringLiteral("de.tr"))));
    ASSERT_TRUE(writeCatalogue(QStringLiteral("fr.tr"), "not xml at all <<"));
    const auto import = makeImport();
    // Worked: German still answers from its own catalogue. English (2) and French (5), whose
    // fallback is the unreadable English, both give "MAT_CERAMIC".
    EXPECT_EQ(import->translate(0, QStringLiteral("#MAT_CERAMIC")), QStringLiteral("Verblendkeramik"));
    EXPECT_EQ(import->translate(2, QStringLiteral("#MAT_CERAMIC")), QStringLiteral("MAT_CERAMIC"));
    EXPECT_EQ(import->translate(5, QStringLiteral("#MAT_CERAMIC")), QStringLiteral("MAT_CERAMIC"));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

// A pipe in a catalogue's place would hold the intake for good; it and a
// folder are passed over. The object is made in a child, which must end.
TEST_F(OldFormatTest, PipeOrFolderInACataloguesPlaceIsNotRead)
{
    // Opening a FIFO for reading waits for a writer, so a catalogue reader that opened it would
    // block.
    ASSERT_EQ(::mkfifo(mRoot.localPath(kCatalogueFolder + QStringLiteral("en.tr")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(mRoot.filePath(kCatalogueFolder + QStringLiteral("de.tr"))));
    // The child runs under the hang bound, so a blocked read shows as a timeout instead of
    // stopping the whole run.
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [this]() {
            const auto import = makeImport();
            // The exit code is the check: 0 when the pipe and the folder are both passed over and
            // German, with no English, gives the bare name.
            return import->translate(0, QStringLiteral("#MAT_CERAMIC")) == QStringLiteral("MAT_CERAMIC") ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(result.succeeded()) << (result.timedOut ? "timed out" : "failed");
}

// Hostile catalogues: entities of a document type declaration are neither
// expanded without limit nor resolved from outside.

QByteArray entityBomb(const QByteArray& use)
{
    // lol0 is "lol". Each further level holds ten references to the one below, so lol9 would
    // expand to 10^9 copies of "lol", three thousand million characters.
    QByteArray declarations = "<!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level < 10; ++level) {
        QByteArray text;
        for (int copy = 0; copy < 10; ++copy)
            text += "&lol" + QByteArray::number(level - 1) + ';';
        declarations += "<!ENTITY lol" + QByteArray::number(level) + " \"" + text + "\">\n";
    }
    // The declarations go in an internal DOCTYPE subset ahead of the catalogue text passed in.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE translation [\n" + declarations + "]>\n" + use;
}

QByteArray externalEntity(const QString& outsidePath, const QByteArray& use)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE translation [\n<!ENTITY secret SYSTEM \"file://" + outsidePath.toUtf8() +
           "\">\n]>\n" + use;
}

// Text written to the outside file; its presence in a translation would show that the entity was
// resolved.
const QByteArray kSecret = "outside-secret-text";

TEST_F(OldFormatTest, CatalogueEntityBombIsNotExpanded)
{
    // A plain string follows the bomb in the same catalogue, so the file is otherwise well formed.
    ASSERT_TRUE(writeCatalogue(QStringLiteral("en.tr"), entityBomb("<translation><string name=\"BOMB\">&lol9;</string>"
                                                                   "<string name=\"PLAIN\">Plain</string>"
                                                                   "</translation>")));
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [this]() {
            const auto import = makeImport();
            const QString text = import->translate(2, QStringLiteral("#BOMB"));
            // Success needs a short result without two joined copies of "lol". An expansion even
            // one level deep (ten copies, 30 characters) contains "lollol".
            return text.size() < 64 && !text.contains(QStringLiteral("lollol")) ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(result.succeeded()) << (result.timedOut ? "timed out" : "expanded");
}

TEST_F(OldFormatTest, CatalogueExternalEntityIsNotResolved)
{
    ASSERT_TRUE(mFiles.write(QStringLiteral("outside.txt"), kSecret));
    ASSERT_TRUE(writeCatalogue(QStringLiteral("en.tr"),
                               externalEntity(mFiles.filePath(QStringLiteral("outside.txt")),
                                              "<translation><string name=\"LEAK\">&secret;</string></translation>")));
    const auto import = makeImport();
    // Only the absence of the file's text is checked; what the entry becomes instead is left open.
    EXPECT_FALSE(import->translate(2, QStringLiteral("#LEAK")).contains(QString::fromLatin1(kSecret)));
}

// Icon tables and mapping functions

// The icon tables as the old generation's documentation gives them.
struct IconRange
{
    int first;
    int last;
    const char* icon;
    // True for ranges whose background counts positions within the range; false ranges give
    // background "0".
    bool countedBackground;
};

const IconRange kIconRanges[] = {
    {1, 1, "22", false},   {2, 2, "14", false},   {3, 3, "8", false},    {4, 4, "9", false},    {5, 5, "11", false},
    {6, 6, "12", false},   {7, 7, "21", false},   {8, 8, "13", false},   {9, 9, "18", false},   {10, 10, "16", false},
    {11, 11, "17", false}, {12, 12, "10", false}, {13, 13, "20", false}, {29, 29, "19", false}, {30, 30, "15", false},
    {31, 31, "19", false}, {100, 104, "0", true}, {109, 113, "1", true}, {118, 122, "2", true}, {226, 230, "3", true},
    {280, 284, "4", true}, {235, 239, "5", true}, {217, 221, "6", true}, {127, 131, "7", true},
};

TEST_F(OldFormatTest, IconTablesHoldTheListedTypesAndNothingElse)
{
    const auto import = makeImport();
    // The sweep includes -1, 0 and the gaps between ranges, where both icon and background must be
    // empty strings.
    for (int type = -1; type <= 300; ++type) {
        QString icon;
        QString background;
        // Ranges do not overlap, so at most one sets the expected pair. They are listed in table
        // order, not by number.
        for (const IconRange& range : kIconRanges)
            if (type >= range.first && type <= range.last) {
                icon = QString::fromLatin1(range.icon);
                // Worked: type 102 lies in 100–104, so the background is 102 − 100 + 1 = 3, as
                // checked just below.
                background = range.countedBackground ? QString::number(type - range.first + 1) : QStringLiteral("0");
            }
        EXPECT_EQ(import->icon(type), icon) << type;
        EXPECT_EQ(import->background(type), background) << type;
    }
    EXPECT_EQ(import->icon(102), QStringLiteral("0"));
    EXPECT_EQ(import->background(102), QStringLiteral("3"));
    // Type 14 falls between 13 and 29, outside every range, so both results are empty.
    EXPECT_EQ(import->icon(14), QString());
    EXPECT_EQ(import->background(14), QString());
}

TEST(OldFormatMappingTest, CoolingModeTakesTheFirstModeSet)
{
    struct Row
    {
        bool mode1, mode2, mode3;
        const char* expected;
    };
    // The first true flag decides, whatever follows. With none set, the name is "none".
    const Row rows[] = {{true, true, true, "ModeA"},   {true, false, false, "ModeA"}, {false, true, true, "ModeB"},
                        {false, true, false, "ModeB"}, {false, false, true, "ModeC"}, {false, false, false, "none"}};
    for (const Row& row : rows)
        EXPECT_EQ(BackwardsCompatibilityImport::coolingModeName(row.mode1, row.mode2, row.mode3),
                  QString::fromLatin1(row.expected))
            << row.mode1 << row.mode2 << row.mode3;
}

TEST(OldFormatMappingTest, PressureLevelTwoElseOne)
{
    // Only 2 gives Level2; 0, 1, 3 and the negative -2 all give Level1.
    const std::pair<int, const char*> rows[] = {
        {2, "Level2"}, {1, "Level1"}, {0, "Level1"}, {3, "Level1"}, {-2, "Level1"}};
    for (const auto& row : rows)
        EXPECT_EQ(BackwardsCompatibilityImport::pressureLevelName(row.first), QString::fromLatin1(row.second))
            << row.first;
}

TEST(OldFormatMappingTest, ProgramKindByCurveType)
{
    // Curve types 0 to 4 each name a kind; 5, 7 and -1 give an empty name.
    const std::pair<int, const char*> rows[] = {{0, "Single"}, {1, "Press"}, {2, "Double"}, {3, "Dry"},
                                                {4, "Sinter"}, {5, ""},      {7, ""},       {-1, ""}};
    for (const auto& row : rows)
        EXPECT_EQ(BackwardsCompatibilityImport::programKindName(row.first), QString::fromLatin1(row.second))
            << row.first;
}

// Conversion

TEST_F(OldFormatTest, WorkedExampleConvertsToItsGoldenTree)
{
    const QJsonObject converted = convertSample(QStringLiteral("worked-example.kxu"));
    const QJsonObject golden =
        QJsonDocument::fromJson(sampleFile(QStringLiteral(KILN_OLD_FORMAT_DIR "/worked-example.json"))).object();
    ASSERT_FALSE(golden.isEmpty());
    // The converted tree is printed when it differs, to show where it departs from the golden
    // file.
    EXPECT_EQ(converted, golden) << QJsonDocument(converted).toJson().toStdString();
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

// The sample user export: a list of three materials, one of one program and
// one of three; the user's name holds a letter outside ASCII.
TEST_F(OldFormatTest, ListsOfOneAndOfThreeEntries)
{
    const QJsonObject user = convertSample(QStringLiteral("user-export.kxu"));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    // The name stays as written: the Latin-1 ü survives re-encoding and is not cleaned here.
    EXPECT_EQ(user.value(QStringLiteral("name")), QJsonValue(QStringLiteral("J\u00fcrgen Ost")));
    const QJsonObject list = user.value(QStringLiteral("Cuser")).toObject();
    // The list's size attribute becomes a number member next to the list.
    EXPECT_EQ(list.value(QStringLiteral("size")), QJsonValue(3));
    const QJsonArray materials = list.value(QStringLiteral("materials")).toArray();
    ASSERT_EQ(materials.size(), 3);
    // A list of one entry converts to the entry object itself, not to an array of one.
    const QJsonObject one = materials.at(1).toObject().value(QStringLiteral("Cmaterial")).toObject();
    EXPECT_EQ(one.value(QStringLiteral("size")), QJsonValue(1));
    EXPECT_EQ(one.value(QStringLiteral("programs")).toObject().value(QStringLiteral("type")),
              QJsonValue(QStringLiteral("Cpressprogram")));
    const QJsonObject three = materials.at(2).toObject().value(QStringLiteral("Cmaterial")).toObject();
    EXPECT_EQ(three.value(QStringLiteral("size")), QJsonValue(3));
    const QJsonArray programs = three.value(QStringLiteral("programs")).toArray();
    ASSERT_EQ(programs.size(), 3);
    EXPECT_EQ(programs.at(0).toObject().value(QStringLiteral("name")), QJsonValue(QStringLiteral("Quick dry")));
    // Programs keep only the values they were written with, so the second has enable_predry and
    // the third does not.
    EXPECT_TRUE(programs.at(1).toObject().contains(QStringLiteral("enable_predry")));
    EXPECT_FALSE(programs.at(2).toObject().contains(QStringLiteral("enable_predry")));
}

// Each program keeps its name, its class and every named value it was
// written with (counts of the sample file, by program name).
TEST_F(OldFormatTest, EveryNamedValueOfTheUserExportBecomesAMember)
{
    // Counts of named values per program name, taken from the sample file.
    const QHash<QString, int> namedValues{
        {QStringLiteral("#PRG_GLAZE_FIRING"), 18}, {QStringLiteral("Wash & Dentin"), 26},
        {QStringLiteral("#PRG_PRESS"), 13},        {QStringLiteral("Quick dry"), 9},
        {QStringLiteral("#PRG_SINTER"), 36},       {QStringLiteral("Zirkon Speed"), 35}};
    const QJsonObject user = convertSample(QStringLiteral("user-export.kxu"));
    int programs = 0;
    for (const QJsonValue& material :
         user.value(QStringLiteral("Cuser")).toObject().value(QStringLiteral("materials")).toArray()) {
        const QJsonValue list =
            material.toObject().value(QStringLiteral("Cmaterial")).toObject().value(QStringLiteral("programs"));
        // A single program arrives as an object, so it is wrapped to be walked like a list.
        const QJsonArray entries = list.isArray() ? list.toArray() : QJsonArray{list};
        for (const QJsonValue& entry : entries) {
            const QJsonObject program = entry.toObject();
            const QString name = program.value(QStringLiteral("name")).toString();
            // Each program holds its named values plus two members, its name and its class type.
            EXPECT_EQ(program.size(), namedValues.value(name) + 2) << name.toStdString();
            ++programs;
        }
    }
    // Counting programs against the six names shows every listed program was seen once.
    EXPECT_EQ(programs, namedValues.size());
}

// A named value "type" holds an icon number at the user and material levels
// and becomes "icon_type"; the class name "type" of a program stays, that of
// a user or material is taken by the class member.
TEST_F(OldFormatTest, TypeAsIconNumberAgainstClassName)
{
    const QJsonObject user = convertSample(QStringLiteral("user-export.kxu"));
    // The user's named "type" value, 7, moved to icon_type; its own type key is gone.
    EXPECT_EQ(user.value(QStringLiteral("icon_type")), QJsonValue(7));
    EXPECT_FALSE(user.contains(QStringLiteral("type")));
    const QJsonObject material =
        user.value(QStringLiteral("Cuser")).toObject().value(QStringLiteral("materials")).toArray().at(0).toObject();
    // The material's icon number 102 moved the same way, while curve_type stays a plain member.
    EXPECT_EQ(material.value(QStringLiteral("icon_type")), QJsonValue(102));
    EXPECT_EQ(material.value(QStringLiteral("curve_type")), QJsonValue(0));
    EXPECT_FALSE(material.contains(QStringLiteral("type")));
    const QJsonObject program = material.value(QStringLiteral("Cmaterial"))
                                    .toObject()
                                    .value(QStringLiteral("programs"))
                                    .toArray()
                                    .at(0)
                                    .toObject();
    EXPECT_EQ(program.value(QStringLiteral("type")), QJsonValue(QStringLiteral("Cprogram")));
    EXPECT_FALSE(program.contains(QStringLiteral("icon_type")));
    // 18 named values of a single program, its name and its class.
    EXPECT_EQ(program.size(), 20) << QJsonDocument(program).toJson().toStdString();
    // Named values become JSON numbers, not strings.
    EXPECT_EQ(program.value(QStringLiteral("vac_temp")), QJsonValue(920));
}

TEST_F(OldFormatTest, MaterialFileConvertsToTheMaterial)
{
    const QJsonObject material = convertSample(QStringLiteral("material.kxm"));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    // The '#' name is kept untranslated by conversion; translation is left to the import.
    EXPECT_EQ(material.value(QStringLiteral("name")), QJsonValue(QStringLiteral("#MAT_CERAMIC")));
    EXPECT_EQ(material.value(QStringLiteral("icon_type")), QJsonValue(3));
    EXPECT_EQ(material.value(QStringLiteral("curve_type")), QJsonValue(2));
    const QJsonObject list = material.value(QStringLiteral("Cmaterial")).toObject();
    // The material's single program is an object, as with lists of one in the user export.
    EXPECT_EQ(list.value(QStringLiteral("size")), QJsonValue(1));
    EXPECT_EQ(list.value(QStringLiteral("programs")).toObject().value(QStringLiteral("type")),
              QJsonValue(QStringLiteral("Cdualheatprogram")));
}

TEST_F(OldFormatTest, EachProgramFileConvertsToItsProgram)
{
    // Each extension's sample names its class in the converted type member.
    const std::pair<const char*, const char*> files[] = {{"program.kxp", "Cprogram"},
                                                         {"program.kxp2", "Cdualheatprogram"},
                                                         {"program.kxpp", "Cpressprogram"},
                                                         {"program.kxps", "Csprintprogram"},
                                                         {"program.kxpz", "Csinterprogram"}};
    for (const auto& file : files) {
        const QJsonObject program = convertSample(QString::fromLatin1(file.first));
        EXPECT_EQ(program.value(QStringLiteral("type")), QJsonValue(QString::fromLatin1(file.second))) << file.first;
        EXPECT_TRUE(program.value(QStringLiteral("name")).isString()) << file.first;
        // Either key is accepted, since the program classes differ in which burn time they carry.
        EXPECT_TRUE(program.value(QStringLiteral("burn_time")).isDouble() ||
                    program.value(QStringLiteral("burn_time1")).isDouble())
            << file.first;
    }
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

// Broken variants. The conversion reports its own faults (31) and leaves the
// others to the importers, which find the shape they refuse.

TEST_F(OldFormatTest, DuplicateNamedValueKeepsTheFirstAndReportsTheSecond)
{
    const QJsonObject program = convertSample(QStringLiteral("broken-duplicate-value.kxp"));
    // One report, at the path of the second data element, names the duplicated value in its hint.
    EXPECT_TRUE(
        testsupport::entriesMatch(mLog, {conversionFault(QStringLiteral(".data_class.data_class.data"),
                                                         QStringLiteral("import conversion failed at burn_temp"))}));
    EXPECT_EQ(program.value(QStringLiteral("burn_temp")), QJsonValue(930));
    // The second value stays a named-value entry, which then takes the
    // class's place: the importer finds no program type.
    const QJsonObject left{{QStringLiteral("name"), QStringLiteral("burn_temp")}, {QStringLiteral("value"), 950}};
    EXPECT_EQ(program.value(QStringLiteral("Cprogram")), QJsonValue(left));
    EXPECT_FALSE(program.contains(QStringLiteral("type")));
}

TEST_F(OldFormatTest, TwoClassesInOneLevelAreReportedAndLeftAsTheyWere)
{
    // Two classes at one level stay as an array of two under data_class, with one report for that
    // level.
    const QJsonObject converted = convertSample(QStringLiteral("broken-two-classes.kxp"));
    EXPECT_TRUE(testsupport::entriesMatch(
        mLog, {conversionFault(QStringLiteral(".data_class.data_class"), QStringLiteral("import conversion failed"))}));
    EXPECT_EQ(converted.value(QStringLiteral("data_class")).toArray().size(), 2);
}

TEST_F(OldFormatTest, ClassMemberThatIsNeitherObjectNorArrayIsReported)
{
    // The data_class attribute makes a string member where a class object is expected; it is
    // reported and left as the string.
    const QJsonObject converted = convertText("<root><data_class data_class=\"none\"/></root>");
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {conversionFault(QStringLiteral(".data_class.data_class.data_class"),
                                                                 QStringLiteral("import conversion failed"))}));
    EXPECT_EQ(converted.value(QStringLiteral("data_class")), QJsonValue(QStringLiteral("none")));
}

TEST_F(OldFormatTest, SizeMismatchConvertsAsWritten)
{
    // Conversion does not check size against entries, so nothing is reported; refusing the
    // mismatch is left to the importer.
    const QJsonObject user = convertSample(QStringLiteral("broken-size-mismatch.kxu"));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    const QJsonObject list = user.value(QStringLiteral("Cuser")).toObject();
    EXPECT_EQ(list.value(QStringLiteral("size")), QJsonValue(3));
    EXPECT_EQ(list.value(QStringLiteral("materials")).toArray().size(), 2);
}

TEST_F(OldFormatTest, UnknownClassKeepsItsTypeAndValues)
{
    // An unknown class is converted like a known one and not reported; the importer refuses it
    // later.
    const QJsonObject program = convertSample(QStringLiteral("broken-unknown-class.kxp"));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    EXPECT_EQ(program.value(QStringLiteral("type")), QJsonValue(QStringLiteral("Cglazeprogram")));
    EXPECT_EQ(program.value(QStringLiteral("burn_temp")), QJsonValue(930));
}

TEST_F(OldFormatTest, EmptyProgramListGivesNoPrograms)
{
    // An empty list gives size 0 and no programs member at all.
    const QJsonObject material = convertSample(QStringLiteral("broken-empty-list.kxm"));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    const QJsonObject list = material.value(QStringLiteral("Cmaterial")).toObject();
    EXPECT_EQ(list.value(QStringLiteral("size")), QJsonValue(0));
    EXPECT_FALSE(list.contains(QStringLiteral("programs")));
}

// Deeper than 64 levels each pass stops with one report at the path where
// it stopped, whose 64 steps the key names.
TEST_F(OldFormatTest, ConversionStopsAtNestingDepthSixtyFour)
{
    // One hundred nested elements inside a user class, well past the 64-level limit.
    QByteArray text = "<root><data_class type=\"Cuser\">";
    for (int level = 0; level < 100; ++level)
        text += "<n>";
    for (int level = 0; level < 100; ++level)
        text += "</n>";
    convertText(text + "</data_class></root>");
    ASSERT_FALSE(mLog.entries().isEmpty());
    for (const EventLogEntry* entry : mLog.entries()) {
        EXPECT_EQ(entry->code(), 31);
        EXPECT_EQ(entry->hint(), QStringLiteral("import conversion failed"));
        // Each report's key has 64 dot-separated steps, so the path stops exactly at the limit.
        EXPECT_EQ(entry->key().count(QLatin1Char('.')), 64) << entry->key().toStdString();
    }
}

// What the engine's reader cannot read gives a tree without the expected
// members; its diagnostics are printed and cleared.
TEST_F(OldFormatTest, UnreadableFileGivesAnEmptyTreeAndNoReport)
{
    // The class element is never closed, so the reader fails and no report is logged.
    const QJsonObject converted = convertText("<root><data_class type=\"Cuser\">");
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    EXPECT_FALSE(converted.contains(QStringLiteral("Cuser")));
    EXPECT_FALSE(converted.contains(QStringLiteral("name")));
}

} // namespace
