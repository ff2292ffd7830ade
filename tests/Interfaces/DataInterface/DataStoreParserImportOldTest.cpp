// The intake of the previous generation's export files over the sample
// data: the sample user export becomes a user with every named value of its
// programs in the new program kinds (checked against the mapping written
// out here, value by value), which loads again after a restart; old
// materials and programs go into the selected user and material; the
// selection requirements and the desktop's folder.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"
#include "tests/Interfaces/DataInterface/HostileImportFiles.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/Interfaces/DataInterface/TreeEdit.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QQmlEngine>
#include <QTextCodec>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using datastoretest::HostileImportFile;
using datastoretest::SampleStore;
using datastoretest::StoreRoot;
using datastoretest::treeValue;
using testsupport::ExpectedEntry;

const QString kStoreSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");
const QString kImportSource = QStringLiteral("Interfaces/DataInterface/BackwardsCompatibilityImport");

QString oldFile(const QString& name)
{
    return QStringLiteral(KILN_OLD_FORMAT_DIR "/") + name;
}

// The desktop administration as the store sees it: the selected desktop's
// folder.
class FakeDesktops : public UpperAdminInterface
{
public:
    void notifyDataChanged(AutoGenCommonBase*, bool) override {}
    void validateDataObject(AutoGenCommonBase*) override {}
    bool getSelectedDesktopPath(QString& out) override
    {
        out = folder;
        return !folder.isEmpty();
    }

    QString folder;
};

// One value of an imported program: the program's code, its kind, the key
// below the kind and the value the old file gives it.
struct MappedValue
{
    const char* program;
    const char* kind;
    const char* key;
    QJsonValue value;
};

// The sample user export's programs, as the old-format import maps them:
// named values copied, flags made true or false, a value into several
// keys, the fixed lifts, the larger of two temperatures, the pressure
// levels, the cooling mode, the sinter values clamped into their limits and
// the pre-drying values of a sinter program without "enable_predry".
const MappedValue kMappedValues[] = {
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/LiftP1", 20},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/LiftP2", 40},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/LiftP3", 60},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/Duration", 180},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/TempP1", 450},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/TempP2", 450},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/TempP3", 450},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/PreVacuum/Temp", 450},
    {"PRGGLAZEFIRING", "Single", "Process/Heat/StartTemp", 450},
    {"PRGGLAZEFIRING", "Single", "Process/Burn/Temp", 930},
    {"PRGGLAZEFIRING", "Single", "Process/Burn/Duration", 60},
    {"PRGGLAZEFIRING", "Single", "Process/Cool/Enabled", true},
    {"PRGGLAZEFIRING", "Single", "Process/Cool/Lift", 35},
    {"PRGGLAZEFIRING", "Single", "Process/Cool/Temp", 650},
    {"PRGGLAZEFIRING", "Single", "Process/Cool/Duration", 240},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/PreVacuum/Duration", 30},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/PreVacuum/Pressure", 50},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/PreVacuum/Lift", 100},
    {"PRGGLAZEFIRING", "Single", "Process/Heat/Duration", 480},
    {"PRGGLAZEFIRING", "Single", "Process/Heat/Temp", 920},

    {"WashDentin", "Double", "Process/Phase2/Enabled", true},
    {"WashDentin", "Double", "Process/Cool/Enabled", false},
    {"WashDentin", "Double", "Process/PreDry/LiftP1", 25},
    {"WashDentin", "Double", "Process/PreDry/LiftP2", 45},
    {"WashDentin", "Double", "Process/PreDry/LiftP3", 65},
    {"WashDentin", "Double", "Process/PreDry/TempP1", 500},
    {"WashDentin", "Double", "Process/PreDry/TempP2", 500},
    {"WashDentin", "Double", "Process/PreDry/TempP3", 500},
    {"WashDentin", "Double", "Process/PreDry/PreVacuum/Temp", 500},
    {"WashDentin", "Double", "Process/Heat/StartTemp", 500},
    {"WashDentin", "Double", "Process/PreDry/Duration", 240},
    {"WashDentin", "Double", "Process/PreDry/PreVacuum/Duration", 45},
    {"WashDentin", "Double", "Process/PreDry/PreVacuum/Pressure", 60},
    {"WashDentin", "Double", "Process/PreDry/PreVacuum/Lift", 100},
    {"WashDentin", "Double", "Process/Heat/Duration", 360},
    {"WashDentin", "Double", "Process/Heat/Lift", 100},
    {"WashDentin", "Double", "Process/Heat/Pressure", 70},
    {"WashDentin", "Double", "Process/Heat/Temp", 700},
    {"WashDentin", "Double", "Process/Burn/Temp", 760},
    {"WashDentin", "Double", "Process/Burn/Duration", 30},
    {"WashDentin", "Double", "Process/Phase2/Heat/Duration", 200},
    {"WashDentin", "Double", "Process/Phase2/Heat/Lift", 100},
    {"WashDentin", "Double", "Process/Phase2/Heat/Pressure", 80},
    {"WashDentin", "Double", "Process/Phase2/Heat/Temp", 880},
    {"WashDentin", "Double", "Process/Phase2/Burn/Temp", 900},
    {"WashDentin", "Double", "Process/Phase2/Burn/Duration", 45},
    {"WashDentin", "Double", "Process/Cool/Lift", 30},
    {"WashDentin", "Double", "Process/Cool/Temp", 600},
    {"WashDentin", "Double", "Process/Cool/Duration", 300},

    {"PRGPRESS", "Press", "Process/Heat/StartTemp", 700},
    {"PRGPRESS", "Press", "Process/Heat/Duration", 420},
    {"PRGPRESS", "Press", "Process/Burn/Temp", 920},
    {"PRGPRESS", "Press", "Process/Burn/Duration", 1200},
    {"PRGPRESS", "Press", "Process/Press/PelletCount", 2},
    {"PRGPRESS", "Press", "Process/Cool/Enabled", true},
    {"PRGPRESS", "Press", "Process/Cool/Lift", 40},
    {"PRGPRESS", "Press", "Process/Cool/Temp", 550},
    {"PRGPRESS", "Press", "Process/Cool/Duration", 600},
    {"PRGPRESS", "Press", "Process/Press/PressureTime1", 300},
    {"PRGPRESS", "Press", "Process/Press/PressureTime2", 420},
    {"PRGPRESS", "Press", "Process/Press/Enabled", true},
    {"PRGPRESS", "Press", "Process/Press/PressureLevel1", "Level1"},
    {"PRGPRESS", "Press", "Process/Press/PressureLevel2", "Level2"},

    {"Quickdry", "Dry", "Process/PreDry/Temp", 400},
    {"Quickdry", "Dry", "Process/PreDry/Lift", 50},
    {"Quickdry", "Dry", "Process/Heat/Duration", 300},
    {"Quickdry", "Dry", "Process/Heat/Lift", 100},
    {"Quickdry", "Dry", "Process/Burn/Temp", 850},
    {"Quickdry", "Dry", "Process/Burn/Duration", 120},
    {"Quickdry", "Dry", "Process/Cool/Duration", 180},
    {"Quickdry", "Dry", "Process/Cool/Temp", 500},
    {"Quickdry", "Dry", "Process/Cool/Lift", 20},
    {"Quickdry", "Dry", "Process/Cool/Enabled", true},

    {"PRGSINTER", "Sinter", "Process/PreDryEnabled", true},
    {"PRGSINTER", "Sinter", "Process/Sinter", true},
    {"PRGSINTER", "Sinter", "Process/PreDry/StartTemp", 200},
    {"PRGSINTER", "Sinter", "Process/PreDry/StartPos", 0},
    {"PRGSINTER", "Sinter", "Process/PreDry/Lift", 30},
    {"PRGSINTER", "Sinter", "Process/PreDry/DryTemp", 230},
    {"PRGSINTER", "Sinter", "Process/PreDry/DryDuration", 600},
    {"PRGSINTER", "Sinter", "Process/PreDry/HeatingDuration", 900},
    {"PRGSINTER", "Sinter", "Process/Phase1/Enabled", true},
    {"PRGSINTER", "Sinter", "Process/Phase1/Heat/StartTemp", 200}, // 300 above the maximum
    {"PRGSINTER", "Sinter", "Process/Phase1/Heat/Duration", 3600},
    {"PRGSINTER", "Sinter", "Process/Phase1/Burn/Temp", 900},
    {"PRGSINTER", "Sinter", "Process/Phase1/Burn/Duration", 1800},
    {"PRGSINTER", "Sinter", "Process/Phase1/Heat/Lift", 100},
    {"PRGSINTER", "Sinter", "Process/Phase2/Heat/Duration", 2400},
    {"PRGSINTER", "Sinter", "Process/Phase2/Heat/Lift", 100},
    {"PRGSINTER", "Sinter", "Process/Phase2/Burn/Temp", 1450},
    {"PRGSINTER", "Sinter", "Process/Phase2/Burn/Duration", 7200},
    {"PRGSINTER", "Sinter", "Process/Phase3/Heat/Duration", 600},
    {"PRGSINTER", "Sinter", "Process/Phase3/Heat/Lift", 100},
    {"PRGSINTER", "Sinter", "Process/Phase3/Burn/Duration", 300},
    {"PRGSINTER", "Sinter", "Process/Phase3/Burn/Temp", 1500},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP1/Control", true},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP1/Duration", 1200},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP1/HoldTime", 60},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP1/Lift", 10},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP1/Temp", 1000},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP2/Control", false},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP2/Duration", 1500},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP2/HoldTime", 120},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP2/Lift", 40},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP2/Temp", 800},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP3/Control", true},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP3/Duration", 1800},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP3/HoldTime", 180},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP3/Lift", 80},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolP3/Temp", 400},
    {"PRGSINTER", "Sinter", "Process/Cooling/CoolingMode", "ModeB"},

    // Without "enable_predry" (its "enable_sinter" 0 is not read): the
    // minimum start temperature 60 of the sinter kind, 15 above it, the
    // minimum duration 5 and lift 0, and 900 / (0.5 * 40) for the maximum
    // gradient of 40.
    {"ZirkonSpeed", "Sinter", "Process/Sinter", true},
    {"ZirkonSpeed", "Sinter", "Process/PreDryEnabled", false},
    {"ZirkonSpeed", "Sinter", "Process/PreDry/StartTemp", 60},
    {"ZirkonSpeed", "Sinter", "Process/PreDry/DryTemp", 75},
    {"ZirkonSpeed", "Sinter", "Process/PreDry/DryDuration", 5},
    {"ZirkonSpeed", "Sinter", "Process/PreDry/StartPos", 0},
    {"ZirkonSpeed", "Sinter", "Process/PreDry/Lift", 0},
    {"ZirkonSpeed", "Sinter", "Process/PreDry/HeatingDuration", 45},
    {"ZirkonSpeed", "Sinter", "Process/Phase1/Heat/StartTemp", 200},
    {"ZirkonSpeed", "Sinter", "Process/Phase3/Burn/Temp", 1500},
    {"ZirkonSpeed", "Sinter", "Process/Cooling/CoolingMode", "ModeB"},
};

// Keys that the import writes and the precalculation of the program kind
// then derives from the others (the pre-drying steps' and the vacuum
// durations): the imported program holds a number there.
const MappedValue kDerivedValues[] = {
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/DurationP1", 0},
    {"PRGGLAZEFIRING", "Single", "Process/PreDry/DurationP2", 0},
    {"PRGGLAZEFIRING", "Single", "Process/Heat/VacDuration", 0},
    {"WashDentin", "Double", "Process/PreDry/DurationP1", 0},
    {"WashDentin", "Double", "Process/PreDry/DurationP2", 0},
    {"WashDentin", "Double", "Process/Heat/VacDuration", 0},
    {"WashDentin", "Double", "Process/Phase2/Heat/VacDuration", 0},
};

class DataStoreParserImportOldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        for (const char* language : {"en.tr", "de.tr"}) {
            QFile catalogue(QStringLiteral(KILN_SAMPLE_DATA_DIR "/localisation_old/") + language);
            ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
            ASSERT_TRUE(
                sample.root.write(QStringLiteral("usr/share/ozri/localisation_old/") + language, catalogue.readAll()));
        }
        ASSERT_TRUE(sample.load());
    }

    DataStoreParser& store() { return sample.store(); }

    // The program of the code in a user's materials, by kind.
    QJsonValue program(const QJsonObject& user, const QString& code, const QString& kind)
    {
        const QJsonArray materials = user.value("_MaterialCollection").toArray();
        for (const QJsonValue& material : materials) {
            for (const QJsonValue& entry : treeValue(material, {"List", "Program"}).toArray()) {
                if (treeValue(entry, {kind, "Identification", "Code"}).toString() == code)
                    return entry.toObject().value(kind);
            }
        }
        return QJsonValue();
    }

    // The users and their materials of a fresh start-up.
    QStringList loadedAfterRestart()
    {
        QQmlEngine other;
        DataStoreAccess access(&other);
        EXPECT_TRUE(sample.root.init(access));
        DataStoreParser& fresh = *access.getDataStoreParser();
        QStringList loaded;
        for (const QString& code : fresh.getUserNames()) {
            fresh.setSelectedUser(code);
            loaded.append(code + QLatin1Char(':') + fresh.getMaterialNames().join(QLatin1Char(',')));
        }
        loaded.sort();
        return loaded;
    }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

TEST_F(DataStoreParserImportOldTest, OldFileNamesAreKnownByTheirExactExtension)
{
    const std::pair<const char*, bool> names[] = {
        {"a.kxu", true},  {"m.kxm", true},    {"p.kxp", true},    {"b.kxp2", true},  {"p.kxpp", true},
        {"p.kxps", true}, {"c.kxpz", true},   {"d.KXU", false},   {"e.2kxu", false}, {"f.kxp3", false},
        {"kxu", false},   {"g.kxu.x", false}, {"/a/h.kxm", true},
    };
    for (const auto& name : names)
        EXPECT_EQ(store().isOldFile(name.first), name.second) << name.first;
}

// The sample user export: a new user with its name cleaned, password and
// icon, its three materials and every program value mapped; it loads again
// after a restart.
TEST_F(DataStoreParserImportOldTest, AnOldUserConvertsWithEveryFieldMapped)
{
    sample.takeEntries();
    ASSERT_TRUE(store().importOld(oldFile("user-export.kxu")));

    ASSERT_TRUE(store().getUserNames().contains("JxxrgenOst"));
    const QJsonObject user = sample.user("JxxrgenOst");
    EXPECT_EQ(treeValue(user, {"User", "Identification", "Code"}).toString(), "JxxrgenOst");
    EXPECT_EQ(treeValue(user, {"User", "Access", "Password"}).toString(), "4711");
    EXPECT_EQ(treeValue(user, {"User", "Presentation", "Icon"}).toString(), "6");
    EXPECT_EQ(treeValue(user, {"User", "Access", "Visible"}).toBool(), true);
    ASSERT_TRUE(store().setSelectedUser("JxxrgenOst"));
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"MATCERAMIC", "MATPRESS", "ZirkonOxidZrO2"}));
    const PresentationProperties* ceramic = store().materialList().find("MATCERAMIC", true);
    ASSERT_TRUE(ceramic);
    EXPECT_EQ(ceramic->getLoc("de"), "Veneering ceramic");
    EXPECT_EQ(treeValue(user, {"_MaterialCollection", "0", "Description", "TemplateCode"}).toString(), "Single");

    for (const MappedValue& mapped : kMappedValues) {
        SCOPED_TRACE(std::string(mapped.program) + " " + mapped.key);
        const QJsonValue kind = program(user, mapped.program, mapped.kind);
        ASSERT_TRUE(kind.isObject());
        const QJsonValue value = treeValue(kind, QString::fromLatin1(mapped.key).split(QLatin1Char('/')));
        if (mapped.value.isDouble())
            EXPECT_EQ(value.toDouble(-1), mapped.value.toDouble());
        else
            EXPECT_EQ(value, mapped.value);
    }
    for (const MappedValue& derived : kDerivedValues) {
        SCOPED_TRACE(std::string(derived.program) + " " + derived.key);
        const QJsonValue kind = program(user, derived.program, derived.kind);
        EXPECT_TRUE(treeValue(kind, QString::fromLatin1(derived.key).split(QLatin1Char('/'))).isDouble());
    }
    EXPECT_EQ(loadedAfterRestart(), (QStringList{"JxxrgenOst:MATCERAMIC,MATPRESS,ZirkonOxidZrO2",
                                                 "Labor:Layering,Zirconia", "OZRI:Ceramic,Metal"}));
}

// A second import gives a unique node and code; a user whose cleaned name
// is the reserved one is refused without a report.
TEST_F(DataStoreParserImportOldTest, AnOldUserTwiceIsMadeUniqueAndTheReservedNameIsRefused)
{
    ASSERT_TRUE(store().importOld(oldFile("user-export.kxu")));
    ASSERT_TRUE(store().importOld(oldFile("user-export.kxu")));
    EXPECT_TRUE(store().getUserNames().contains("JxxrgenOst_1"));
    EXPECT_TRUE(QFileInfo::exists(sample.userPath("JxxrgenOst_1/JxxrgenOst_1.xml")));

    QFile source(oldFile("user-export.kxu"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray reserved = source.readAll();
    reserved.replace(QByteArray("J\xFCrgen Ost"), QByteArray("o-Z r.I"));
    ASSERT_TRUE(sample.root.write("stick/reserved.kxu", reserved));
    const QStringList users = store().getUserNames();
    sample.takeEntries();
    EXPECT_FALSE(store().importOld(sample.root.path("stick/reserved.kxu")));
    EXPECT_EQ(store().getUserNames(), users);
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// A failed save of the new user is a failed import: here a file stands
// where its folder would go.
TEST_F(DataStoreParserImportOldTest, AnOldUserWhoseSaveFailsIsAFailedImport)
{
    ASSERT_TRUE(sample.root.write(StoreRoot::mcqsUsers + QStringLiteral("/JxxrgenOst"), "in the way"));
    EXPECT_FALSE(store().importOld(oldFile("user-export.kxu")));
    EXPECT_FALSE(QFileInfo(sample.userPath("JxxrgenOst")).isDir());
}

// "x.tar.kxm" is staged as "tempUser.tar.kxm" and taken as a material of
// the selected user; a program file goes into the selected material.
TEST_F(DataStoreParserImportOldTest, MaterialsAndProgramsGoIntoTheSelection)
{
    QFile material(oldFile("material.kxm"));
    ASSERT_TRUE(material.open(QIODevice::ReadOnly));
    ASSERT_TRUE(sample.root.write("stick/x.tar.kxm", material.readAll()));
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    const QStringList before = store().getMaterialNames();

    ASSERT_TRUE(store().importOld(sample.root.path("stick/x.tar.kxm")));
    EXPECT_TRUE(QFileInfo::exists(sample.root.path("data/tmp/tempUser.tar.kxm")));
    EXPECT_EQ(store().getMaterialNames().size(), before.size() + 1);

    ASSERT_TRUE(store().setSelectedMaterial("Zirconia"));
    const int programs = store().getProgramNames().size();
    for (const char* name : {"program.kxp", "program.kxp2", "program.kxpp", "program.kxps", "program.kxpz"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(store().importOld(oldFile(name)));
    }
    EXPECT_EQ(store().getProgramNames().size(), programs + 5);
    const QStringList restarted = loadedAfterRestart();
    EXPECT_EQ(restarted.size(), 2);
}

TEST_F(DataStoreParserImportOldTest, MaterialsAndProgramsNeedTheirSelection)
{
    const QString program = oldFile("program.kxp");
    const QString copy = sample.root.path("data/tmp/tempUser.kxp");
    sample.takeEntries();
    EXPECT_FALSE(store().importOld(program));
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{datastoretest::storeEntry('W', copy, "no selected user")});
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    sample.takeEntries();
    EXPECT_FALSE(store().importOld(program));
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{datastoretest::storeEntry('W', copy, "no selected material")});
    ASSERT_TRUE(store().setSelectedMaterial("Zirconia"));
    ASSERT_TRUE(sample.root.write("stick/y.txt", "text"));
    sample.takeEntries();
    EXPECT_FALSE(store().importOld(sample.root.path("stick/y.txt")));
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{datastoretest::storeEntry(
                                        'W', sample.root.path("data/tmp/tempUser.txt"), "invalid file name")});
}

// A material intake for a user shown from a desktop saves the user into the
// selected desktop's folder; the user root gets nothing of it.
TEST_F(DataStoreParserImportOldTest, AMaterialOfADesktopsUserGoesToTheSelectedDesktopsFolder)
{
    const QString base = StoreRoot::mcqsDesktops + QStringLiteral("/one/Desk/");
    QFile labor(sample.userPath(QStringLiteral("Labor/User.xml")));
    ASSERT_TRUE(labor.open(QIODevice::ReadOnly));
    ASSERT_TRUE(sample.root.write(base + QStringLiteral("User.xml"),
                                  labor.readAll().replace("Code=\"Labor\"", "Code=\"Desk\"")));
    FakeDesktops desktops;
    desktops.folder = sample.root.path(StoreRoot::mcqsDesktops + QStringLiteral("/two"));
    ASSERT_TRUE(QDir().mkpath(desktops.folder));
    store().setUpperAdmin(&desktops);
    store().parseDataFolder(sample.root.path(StoreRoot::mcqsDesktops + QStringLiteral("/one")), true);
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Desk")));

    ASSERT_TRUE(store().importOld(oldFile("material.kxm")));

    EXPECT_EQ(QDir(desktops.folder + QStringLiteral("/Desk")).entryList({"*.xml"}, QDir::Files),
              (QStringList{"MATCERAMIC.xml", "User.xml"}));
    EXPECT_FALSE(QFileInfo::exists(sample.userPath(QStringLiteral("Desk"))));
    store().setUpperAdmin(nullptr);
}

// A pipe, a link to /dev/zero, a folder or an oversized file in place of an
// old user, material or program file is refused before anything is read
// or staged, and nothing changes. A pipe that were opened would hold the
// intake for good and /dev/zero would fill the memory: the intakes run in
// a child, which must end.
TEST_F(DataStoreParserImportOldTest, AnythingButARegularFileWithinTheLimitIsRefused)
{
    const testsupport::TempDir stick;
    std::vector<HostileImportFile> files;
    for (const char* suffix : {"kxu", "kxm", "kxp"}) {
        const std::vector<HostileImportFile> some = datastoretest::writeHostileImportFiles(stick, suffix);
        ASSERT_FALSE(some.empty()) << suffix;
        files.insert(files.end(), some.begin(), some.end());
    }
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    ASSERT_TRUE(store().setSelectedMaterial("Zirconia"));
    const QString staging = sample.root.path("data/tmp");
    const bool hadStaging = QFileInfo::exists(staging);
    sample.takeEntries();

    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&]() {
            const QStringList users = store().getUserNames();
            const QStringList materials = store().getMaterialNames();
            const QStringList programs = store().getProgramNames();
            int failures = 0;
            for (const HostileImportFile& file : files) {
                const bool imported = store().importOld(file.path);
                const QList<ExpectedEntry> expected{{'E', 28, kStoreSource, file.path, file.hint}};
                const QList<ExpectedEntry> entries = sample.takeEntries();
                const bool same = store().getUserNames() == users && store().getMaterialNames() == materials &&
                                  store().getProgramNames() == programs;
                const std::string what = QFileInfo(file.path).fileName().toStdString();
                EXPECT_FALSE(imported) << what;
                EXPECT_EQ(entries, expected) << what;
                EXPECT_TRUE(same) << what;
                EXPECT_EQ(QFileInfo::exists(staging), hadStaging) << what;
                failures += imported || entries != expected || !same || QFileInfo::exists(staging) != hadStaging;
            }
            return failures;
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(child.succeeded()) << (child.timedOut ? "timed out" : child.output.constData());
}

// An intake that fails takes its copy away again, and the staging folder
// when it made it; what was staged before stays.
TEST_F(DataStoreParserImportOldTest, AFailedIntakeLeavesNoCopyBehind)
{
    ASSERT_TRUE(sample.root.write("stick/Pkg.xml", "<User/>"));
    ASSERT_TRUE(sample.root.write("stick/broken.kxm", "no old material"));
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    ASSERT_TRUE(store().setSelectedMaterial("Zirconia"));
    const QString staging = sample.root.path("data/tmp");
    ASSERT_TRUE(QDir(staging).removeRecursively());
    const QStringList failing = {sample.root.path("stick/Pkg.xml"), sample.root.path("stick/broken.kxm")};
    for (const QString& path : failing) {
        EXPECT_FALSE(store().importOld(path)) << path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(staging)) << path.toStdString();
    }
    ASSERT_TRUE(sample.root.write("data/tmp/Anna/User.xml", "staged before"));
    for (const QString& path : failing) {
        EXPECT_FALSE(store().importOld(path)) << path.toStdString();
        EXPECT_EQ(QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"Anna"})
            << path.toStdString();
    }
}

// What stands at the name of the re-encoded copy before an intake: a link
// to a file outside, a link to a missing file outside, a second name of a
// file outside or a pipe. The copy is made anew in its place: nothing
// outside is written or made, and the intake does not wait for a reader of
// the pipe (it runs in a child, which must end).
struct InPlaceOfTheCopy
{
    const char* name;
    std::function<int(const QByteArray& copy, const QByteArray& outside)> make;
};

void PrintTo(const InPlaceOfTheCopy& c, std::ostream* os)
{
    *os << c.name;
}

class DataStoreParserImportOldCopyTest : public DataStoreParserImportOldTest,
                                         public ::testing::WithParamInterface<InPlaceOfTheCopy>
{
};

TEST_P(DataStoreParserImportOldCopyTest, IsReplacedAndNothingOutsideIsWritten)
{
    ASSERT_TRUE(sample.root.write("outside/file.txt", "outside"));
    ASSERT_TRUE(QDir().mkpath(sample.root.path("data/tmp")));
    const QString copy = sample.root.path("data/tmp/tempUser.kxm");
    ASSERT_EQ(GetParam().make(QFile::encodeName(copy), QFile::encodeName(sample.root.path("outside/file.txt"))), 0);
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    const int materials = store().getMaterialNames().size();

    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&]() {
            const bool imported = store().importOld(oldFile("material.kxm"));
            EXPECT_TRUE(imported);
            EXPECT_EQ(store().getMaterialNames().size(), materials + 1);
            return int(!imported) + int(store().getMaterialNames().size() != materials + 1);
        },
        testsupport::hangBoundMs());
    EXPECT_TRUE(child.succeeded()) << (child.timedOut ? "timed out" : child.output.constData());
    EXPECT_EQ(sample.root.dir.read("outside/file.txt"), QByteArray("outside"));
    EXPECT_EQ(QDir(sample.root.path("outside")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"file.txt"});
    const QFileInfo written(copy);
    EXPECT_TRUE(written.isFile() && !written.isSymLink());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DataStoreParserImportOldCopyTest,
    ::testing::Values(InPlaceOfTheCopy{"link_to_a_file_outside",
                                       [](const QByteArray& copy, const QByteArray& outside) {
                                           return ::symlink(outside.constData(), copy.constData());
                                       }},
                      InPlaceOfTheCopy{"link_to_a_missing_file_outside",
                                       [](const QByteArray& copy, const QByteArray& outside) {
                                           return ::symlink((outside + ".missing").constData(), copy.constData());
                                       }},
                      InPlaceOfTheCopy{"second_name_of_a_file_outside",
                                       [](const QByteArray& copy, const QByteArray& outside) {
                                           return ::link(outside.constData(), copy.constData());
                                       }},
                      InPlaceOfTheCopy{"pipe", [](const QByteArray& copy,
                                                  const QByteArray&) { return ::mkfifo(copy.constData(), 0600); }}),
    [](const ::testing::TestParamInfo<InPlaceOfTheCopy>& info) { return std::string(info.param.name); });

} // namespace
