// The loading of user folders and settings by the start-up, the
// replacement of the settings root from QML and the schema checks of
// loaded data.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QQmlEngine>

#include <functional>

#include <sys/stat.h>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using testsupport::ExpectedEntry;

const QString kStoreSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");
const QString kListSource = QStringLiteral("Interfaces/DataInterface/OZRISortedList");

// storeEntry builds an expected report of the parser in which the second field is always 26 and
// the source is kStoreSource, so only the level, key and hint vary between expectations.
ExpectedEntry storeEntry(char level, const QString& key, const QString& hint)
{
    return ExpectedEntry{level, 26, kStoreSource, key, hint};
}

// Every expected entry appears among the logged ones, in this order.
::testing::AssertionResult inOrder(const QList<ExpectedEntry>& logged, const QList<ExpectedEntry>& expected)
{
    // next counts the expected entries matched so far. It advances only on an exact match with
    // expected.at(next), so unrelated logged entries in between are skipped. Example: logged [X,
    // B, A] with expected [A, B]: X and B are passed over, A sets next to 1, the loop ends, and B
    // is reported missing.
    int next = 0;
    for (const ExpectedEntry& entry : logged) {
        if (next < expected.size() && entry == expected.at(next))
            ++next;
    }
    // With an empty expected list next stays 0 and any log passes. Otherwise expected.at(next) is
    // the first entry that was not found, and the failure message names it.
    if (next == expected.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "missing " << expected.at(next) << " among "
                                         << ::testing::PrintToString(logged);
}

class DataStoreParserLoadingTest : public ::testing::Test
{
protected:
    // Every test starts from a settings file with brightness 60 and sound level 40. Tests that
    // need other settings overwrite or remove it before they call load.
    void SetUp() override
    {
        ASSERT_TRUE(root.writeSettings(QStringLiteral("DisplayBrightness=\"60\" SoundLevel=\"40\""), QString()));
    }

    bool load()
    {
        // The capture covers only root.init, so logged holds the messages of this one start-up and
        // nothing written by the preparation steps.
        testsupport::QtMessageCapture capture;
        const bool loaded = root.init(access);
        // The messages are converted here, while capture still exists; it ends when the function
        // returns.
        logged = loggedEntries(capture.messages());
        return loaded;
    }

    DataStoreParser& store() { return *access.getDataStoreParser(); }
    QJsonObject user(const QString& node)
    {
        // A node that is absent from the root data gives an invalid variant and an empty map, so
        // the tests then see an object with no keys.
        return QJsonObject::fromVariantMap(store().getRootData().value(node).toMap());
    }
    QString userFile(const QString& folder, const QString& file) const
    {
        // The result is relative to the temporary root; callers pass it through root.path or
        // root.write.
        return StoreRoot::mcqsUsers + QLatin1Char('/') + folder + QLatin1Char('/') + file;
    }

    StoreRoot root;
    // The engine is declared before access because access is built with its address; members are
    // destroyed in reverse order, so access goes first.
    QQmlEngine engine;
    DataStoreAccess access{&engine};
    QList<ExpectedEntry> logged;
};

// FolderCase describes one folder layout. The test calls prepare before load, compares codes with
// the list order of user codes, and looks for entries in logged in the given order. It checks
// members and materials only for the folders listed in them.
struct FolderCase
{
    const char* name;
    std::function<void(const StoreRoot&)> prepare;
    QStringList codes;
    QList<ExpectedEntry> entries;
    // Members of the user objects in the data root: folder -> member names.
    QMap<QString, QStringList> members;
    // Materials read per folder.
    QMap<QString, int> materials;
};

class DataStoreParserFolderTable : public DataStoreParserLoadingTest, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(DataStoreParserFolderTable, LoadsTheFoldersItCan)
{
    // prepare runs after SetUp has written the settings, so the start-up sees both the settings
    // and the layout.
    GetParam().prepare(root);
    // Loading succeeds even when folders are skipped or refused; those findings are checked only
    // through the log.
    ASSERT_TRUE(load());
    EXPECT_EQ(store().userList().mqslOrder, GetParam().codes);
    EXPECT_TRUE(inOrder(logged, GetParam().entries));
    // QJsonObject::keys returns keys in sorted order, so each member list in the table is written
    // sorted ("@" before "U" before "_").
    for (auto folder = GetParam().members.begin(); folder != GetParam().members.end(); ++folder)
        EXPECT_EQ(user(folder.key()).keys(), folder.value()) << folder.key().toStdString();
    // toArray on a missing member gives an empty array, so an expected 0 holds both for an empty
    // collection and for a node without one.
    for (auto folder = GetParam().materials.begin(); folder != GetParam().materials.end(); ++folder)
        EXPECT_EQ(user(folder.key()).value(QStringLiteral("_MaterialCollection")).toArray().size(), folder.value())
            << folder.key().toStdString();
    // User packages lying in the user root are no users and no findings.
    for (const ExpectedEntry& entry : logged)
        EXPECT_FALSE(entry.key.contains(QLatin1String(".2kxu")) || entry.hint.contains(QLatin1String(".2kxu"))) << entry;
}

QString inUsers(const QString& relative)
{
    return StoreRoot::mcqsUsers + QLatin1Char('/') + relative;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DataStoreParserFolderTable,
    ::testing::Values(FolderCase{"CapitalExtensionIsRead",
                                 [](const StoreRoot& r) {
                                     // The upper-case extensions show that ".XML" and ".Xml" are
                                     // read like ".xml"; the material count of 1 proves it for
                                     // materials.
                                     r.writeUser("A", "A", "User.XML");
                                     r.writeMaterial("A", "Glaze", "Glaze.Xml");
                                 },
                                 {"A"},
                                 {},
                                 {{"A", {"@ContextFolder", "User", "_MaterialCollection"}}},
                                 {{"A", 1}}},
                      FolderCase{"TextFileIsSkipped",
                                 [](const StoreRoot& r) {
                                     r.writeUser("A", "A");
                                     // A material file with a ".txt" extension is not read, so A
                                     // ends with 0 materials and no report.
                                     r.writeMaterial("A", "Glaze", "Glaze.txt");
                                 },
                                 {"A"},
                                 {},
                                 {},
                                 {{"A", 0}}},
                      FolderCase{"OnlyMaterialFiles",
                                 [](const StoreRoot& r) {
                                     r.writeUser("A", "A");
                                     // Folder B holds no user file: it gets no code in the list
                                     // and causes two errors. Its node still appears in the root
                                     // data, with the one material it holds.
                                     r.writeMaterial("B", "Glaze", "Glaze.xml");
                                 },
                                 {"A"},
                                 {storeEntry('E', "B", "failed to retrieve"), storeEntry('E', "B", "missed to add")},
                                 {{"B", {"@ContextFolder", "_MaterialCollection"}}},
                                 {{"B", 1}}},
                      FolderCase{"TemplatesOnlyWhenRead",
                                 [](const StoreRoot& r) {
                                     r.writeUser("A", "A");
                                     r.writeUser("T", "T");
                                     // Only T holds a template, and only T's node gets
                                     // "_TemplateCollection". A has no such member.
                                     r.writeTemplate("T", "Crown", "Crown.xml");
                                 },
                                 {"A", "T"},
                                 {},
                                 {{"A", {"@ContextFolder", "User", "_MaterialCollection"}},
                                  {"T", {"@ContextFolder", "User", "_MaterialCollection", "_TemplateCollection"}}},
                                 {{"A", 0}, {"T", 0}}},
                      FolderCase{"RepeatedUserCode",
                                 [](const StoreRoot& r) {
                                     r.writeUser("A", "Same");
                                     // Both folders carry the code "Same". The list warns about
                                     // the duplicate with its own source and second field 30, and
                                     // the parser then fails to add B, so the single code comes
                                     // from A. B's node still sits in the root data.
                                     r.writeUser("B", "Same");
                                 },
                                 {"Same"},
                                 {ExpectedEntry{'W', 30, kListSource, "Same", "ul: duplicate key"},
                                  storeEntry('E', "B", "missed to add")},
                                 {{"B", {"@ContextFolder", "User", "_MaterialCollection"}}},
                                 {}},
                      FolderCase{"HiddenLinkedAndSpecialEntriesAreIgnored",
                                 [](const StoreRoot& r) {
                                     r.writeUser("A", "A");
                                     r.writeUser(".hidden", "Hidden");
                                     // A link to folder A must not give a second user, and the
                                     // linked material file below must not be counted for A.
                                     QFile::link(r.path(inUsers("A")), r.path(inUsers("Linked")));
                                     r.writeMaterial("Elsewhere", "Glaze", "Glaze.xml");
                                     QFile::link(r.path(inUsers("Elsewhere/Glaze.xml")),
                                                 r.path(inUsers("A/Glaze.xml")));
                                     // A hidden material file is skipped like the hidden folder
                                     // above.
                                     r.writeMaterial("A", "Hidden", ".Hidden.xml");
                                     // A FIFO would block its reader for good.
                                     ::mkfifo(r.dir.localPath(inUsers("A/Fifo.xml")).constData(), 0600);
                                     ::mkfifo(r.dir.localPath(inUsers("Pipe")).constData(), 0600);
                                 },
                                 {"A"},
                                 {},
                                 {},
                                 {{"A", 0}}},
                      // The factory-user package and the saved copy of the
                      // factory user lie in the user root beside the folders.
                      FolderCase{"FactoryUserPackagesAreIgnored",
                                 [](const StoreRoot& r) {
                                     r.writeUser("A", "A");
                                     // Neither package is taken as a user folder; the loop at the
                                     // end of the test checks that no report names a ".2kxu" file.
                                     r.write(inUsers("Ozri.2kxu"), "package");
                                     r.write(inUsers("Ozri_old.2kxu"), "saved copy");
                                 },
                                 {"A"},
                                 {},
                                 {{"A", {"@ContextFolder", "User", "_MaterialCollection"}}},
                                 {{"A", 0}}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// The newest file is read first: of two user files the older one wins.
TEST_F(DataStoreParserLoadingTest, OfTwoUserFilesTheOlderWins)
{
    ASSERT_TRUE(root.writeUser("A", "Older", "Old.xml"));
    ASSERT_TRUE(root.writeUser("A", "Newer", "New.xml"));
    QFile old(root.path(userFile("A", "Old.xml")));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // Setting Old.xml 60 seconds back makes the order of the two files independent of how close
    // together they were written.
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
    old.close();
    ASSERT_TRUE(load());
    EXPECT_EQ(store().userList().mqslOrder, QStringList{"Older"});
    // @ContextPath holds the absolute path of the file the user was read from. Building the
    // expectation from the folder's absolute path makes it match whatever the temporary root is.
    EXPECT_EQ(user("A").value("User").toObject().value("@ContextPath").toString(),
              QDir(root.path(userFile("A", ""))).absolutePath() + "/Old.xml");
}

// A user package holding a file the reader refuses: the user comes without
// it, and the report naming the file stays in the log after the import.
TEST_F(DataStoreParserLoadingTest, RefusedFileOfAUserPackageStaysInTheReports)
{
    // The sample system supplies the user folder "Labor" that is exported below.
    root.copySampleSystem();
    ASSERT_TRUE(load());
    // The broken file is written after the load, so the store in memory does not hold it and only
    // the export, which reads the folder, can pick it up.
    ASSERT_TRUE(root.write(userFile("Labor", "Broken.xml"), "<Material><Description"));
    ASSERT_TRUE(QDir().mkpath(root.path("stick")));
    ASSERT_TRUE(store().exportUser(root.path("stick"), "Labor", "Anna"));
    // This result is discarded; only the log read after the import is checked.
    datastoretest::dumpedEntries(store().getEventLogAsJson());

    ASSERT_TRUE(store().importUser(root.path("stick/Anna.2kxu")));

    const QList<ExpectedEntry> entries = datastoretest::dumpedEntries(store().getEventLogAsJson());
    bool reported = false;
    // Comparing with a storeEntry built from the entry's own key checks level, second field,
    // source and hint. The key is then checked by its ending alone, because its prefix depends on
    // the temporary root.
    for (const ExpectedEntry& entry : entries)
        reported = reported || (entry == storeEntry('E', entry.key, "file not read") &&
                                entry.key.endsWith(QLatin1String("/Anna/Broken.xml")));
    EXPECT_TRUE(reported) << ::testing::PrintToString(entries);
    ASSERT_TRUE(store().setSelectedUser(store().getLastUserCode()));
    // The imported user lists only the two sample materials; the refused file added none.
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia"}));
}

// The reserved user's folder gives a read-only entry that cannot be
// hidden; its code plays no part.
TEST_F(DataStoreParserLoadingTest, ReservedUserFolderIsReadOnly)
{
    // The folder "Ozri" carries the code "OZRI", and folder "Labor" carries the code "Ozri". The
    // properties below therefore follow the folder, not the code.
    ASSERT_TRUE(root.writeUser("Ozri", "OZRI"));
    ASSERT_TRUE(root.writeUser("Labor", "Ozri"));
    ASSERT_TRUE(load());
    EXPECT_EQ(store().userList().mqslOrder, (QStringList{"OZRI", "Ozri"}));
    // Each code is looked up in the user list, which holds both of them, as the order checked
    // above shows.
    const PresentationProperties* reserved = store().userList().find("OZRI", true);
    const PresentationProperties* other = store().userList().find("Ozri", true);
    ASSERT_NE(reserved, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(reserved->property("readOnly").toBool());
    EXPECT_FALSE(reserved->property("hiddenEnable").toBool());
    EXPECT_FALSE(other->property("readOnly").toBool());
    EXPECT_TRUE(other->property("hiddenEnable").toBool());
}

// A member that is not a user object is reported and leaves the result to
// the users.
TEST_F(DataStoreParserLoadingTest, UserTreeCheckSkipsMembersThatAreNoObjects)
{
    ASSERT_TRUE(root.writeUser("A", "A"));
    ASSERT_TRUE(load());
    EXPECT_TRUE(store().validateData());
    const QJsonObject valid = user("A");
    QJsonObject invalid = valid;
    // The code "&bad" makes this user fail the check, which gives the false case of the loop.
    invalid["User"] = QJsonObject{{"Identification", QJsonObject{{"Code", "&bad"}}}};
    for (const bool userValid : {true, false}) {
        SCOPED_TRACE(userValid ? "valid user" : "invalid user");
        // "count" is a number, not a user object. It is reported in both runs, and the result
        // still follows only the validity of A.
        const QJsonObject users{{"A", userValid ? valid : invalid}, {"count", 3}};
        testsupport::QtMessageCapture capture;
        EXPECT_EQ(store().validateUserTree(users), userValid);
        EXPECT_TRUE(
            loggedEntries(capture.messages()).contains(storeEntry('W', "count", "unexpected key in validation")));
    }
}

// The settings file's values are what the start-up reads; the sound level
// is applied as loaded.
TEST_F(DataStoreParserLoadingTest, SettingsAreReadAndTheLoadedSoundLevelApplied)
{
    // The first argument gives the current values and the second gives extra elements of the
    // settings file.
    ASSERT_TRUE(root.writeSettings(QStringLiteral("SoundLevel=\"40\""),
                                   QStringLiteral("<DeviceType>Medira2</DeviceType><GuiType>1</GuiType>")));
    ASSERT_TRUE(load());
    EXPECT_EQ(store().getGuiType(), 1);
    EXPECT_EQ(store().getDeviceType(), "Medira2");
    // At start-up the loaded sound level of 40 produces exactly one mixer call; the
    // missing-settings test sees a different call from the presets.
    EXPECT_EQ(root.amixerCalls(), QStringList{"sset Master 174"});
    EXPECT_TRUE(store().validateSettings());
}

// Without a settings file the settings object's presets answer.
TEST_F(DataStoreParserLoadingTest, MissingSettingsGivePresets)
{
    ASSERT_TRUE(QFile::remove(root.path(StoreRoot::mcqsSettings + "/Settings.xml")));
    ASSERT_TRUE(load());
    EXPECT_EQ(store().getGuiType(), 0);
    EXPECT_EQ(store().getDeviceType(), "Prestiva");
    // With no file, the presets give a GUI type of 0, their own device type and their own mixer
    // call, and an error names the missing file.
    EXPECT_EQ(root.amixerCalls(), QStringList{"sset Master 186"});
    EXPECT_TRUE(inOrder(logged, {storeEntry('E', "Settings.xml", "file is missing")}));
}

// A settings file that is no regular file is never opened.
TEST_F(DataStoreParserLoadingTest, SettingsFileThatIsAFolderIsMissing)
{
    ASSERT_TRUE(QFile::remove(root.path(StoreRoot::mcqsSettings + "/Settings.xml")));
    // A folder now stands where the settings file was, and the expectation is the same report as
    // for a missing file.
    ASSERT_TRUE(QDir().mkpath(root.path(StoreRoot::mcqsSettings + "/Settings.xml")));
    ASSERT_TRUE(load());
    EXPECT_TRUE(inOrder(logged, {storeEntry('E', "Settings.xml", "file is missing")}));
}

// A new settings root from QML applies a changed brightness and sound
// level to the devices, unchanged ones not.
TEST_F(DataStoreParserLoadingTest, NewSettingsRootAppliesChangedDeviceValues)
{
    const QString backlight = QStringLiteral("sys/class/backlight/backlight/brightness");
    // The backlight folder must exist before the load, so that a later change to the brightness
    // has a place to write its file.
    ASSERT_TRUE(QDir().mkpath(root.path(QStringLiteral("sys/class/backlight/backlight"))));
    ASSERT_TRUE(load());
    int emitted = 0;
    QObject::connect(&store(), &DataStoreParser::xRootSettings, [&emitted] { ++emitted; });
    // QVariantMap has value semantics, so the nested maps are copies. Each level has to be written
    // back into its parent, up to settings, before the change takes effect.
    QVariantMap settings = store().getRootSettings();
    QVariantMap current = settings.value("Settings").toMap().value("Current").toMap();
    current["DisplayBrightness"] = 75;
    current["SoundLevel"] = 50;
    QVariantMap top = settings.value("Settings").toMap();
    top["Current"] = current;
    settings["Settings"] = top;

    store().setRootSettings(settings);
    // Raising the brightness from 60 to 75 writes this text to the backlight file.
    EXPECT_EQ(root.dir.read(backlight), "6\n");
    // Raising the sound level from 40 to 50 adds a second mixer call after the one from start-up.
    EXPECT_EQ(root.amixerCalls(), (QStringList{"sset Master 174", "sset Master 177"}));
    ASSERT_TRUE(QFile::remove(root.path(backlight)));
    // The same map again carries no changed values: no backlight file is written, no mixer call is
    // added, yet the signal still fires, which makes two emissions in all.
    store().setRootSettings(settings);
    EXPECT_FALSE(root.dir.exists(backlight));
    EXPECT_EQ(root.amixerCalls().size(), 2);
    EXPECT_EQ(emitted, 2);
    EXPECT_EQ(store().getRootSettings(), settings);
}

} // namespace
