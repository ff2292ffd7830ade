// Users created from the reserved user, copied with their materials into
// the user root or a desktop's folder, and renamed, over the sample data:
// folders, files, the data root, "ul" and the signals, the refusals with
// their reports, and what a later start-up loads.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreFiles.h"
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QQmlEngine>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using datastoretest::filesBelow;
using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreRoot;
using datastoretest::StoreSignalRecorder;
using datastoretest::valueAt;
using testsupport::ExpectedEntry;

class DataStoreParserUsersTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sample.load()); }

    DataStoreParser& store() { return sample.store(); }
    // The folder "one" under the desktops folder is not created by the sample; tests that use it
    // create it first.
    QString desktopFolder() const { return sample.root.path(StoreRoot::mcqsDesktops + QStringLiteral("/one")); }
    // The user codes that a fresh start-up on the same root lists.
    QStringList reloadedUsers()
    {
        // Uses its own engine and access object, so the reload shares no state with the fixture's
        // store; both are destroyed on return.
        QQmlEngine otherEngine;
        DataStoreAccess again(&otherEngine);
        // An empty list when the root cannot be initialised, which fails any comparison with the
        // expected codes.
        if (!sample.root.init(again))
            return {};
        return again.getDataStoreParser()->getUserNames();
    }

    // The engine is declared before sample, so it outlives the store built on it.
    QQmlEngine engine;
    SampleStore sample{&engine};
};

TEST_F(DataStoreParserUsersTest, CreateUserTakesTheFirstFreeFolderAndTheReservedUsersPresets)
{
    // The folders A and A0 are taken, so the code A goes into the first free name, A1.
    ASSERT_TRUE(QDir().mkpath(sample.userPath(QStringLiteral("A"))));
    ASSERT_TRUE(QDir().mkpath(sample.userPath(QStringLiteral("A0"))));
    StoreSignalRecorder recorder(store());

    ASSERT_TRUE(store().createUser(QStringLiteral("A")));

    EXPECT_EQ(filesBelow(sample.userPath(QStringLiteral("A1"))), QStringList{"A.xml"});
    // xRootData is emitted first, then xUserNames.
    EXPECT_EQ(recorder.fired, (QStringList{"xRootData", "xUserNames"}));
    const PresentationProperties* entry = store().getUserProperties(QStringLiteral("A"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getNode(), QStringLiteral("A1"));
    // Order continues from the user count: with Labor and OZRI present, the new user gets 2 + 1 =
    // 3.
    EXPECT_EQ(entry->getOrder(), 3u);
    EXPECT_FALSE(entry->getReadOnly());
    EXPECT_FALSE(entry->getFromDesktop());
    EXPECT_EQ(entry->getContextPath(), sample.userPath(QStringLiteral("A1/A.xml")));
    // The tree keys the user by its folder A1, while its code stays A.
    const QJsonObject user = sample.user(QStringLiteral("A1"));
    EXPECT_EQ(user.value("@ContextFolder"), QJsonValue("A1"));
    EXPECT_FALSE(user.contains("_MaterialCollection"));
    EXPECT_FALSE(user.contains("_TemplateCollection"));
    EXPECT_EQ(valueAt(user, {"User", "Identification", "Code"}), QJsonValue("A"));
    EXPECT_EQ(valueAt(user, {"User", "Access", "ReadOnly"}), QJsonValue(false));
    EXPECT_EQ(valueAt(user, {"User", "Access", "HideEnable"}), QJsonValue(false));
    // The reserved user's own names are not taken: the reset gives the
    // class's presets.
    EXPECT_NE(valueAt(user, {"User", "Identification", "Loc"}),
              valueAt(sample.user(QStringLiteral("Ozri")), {"User", "Identification", "Loc"}));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
    // Creating a user does not select it; the selection stays empty.
    EXPECT_EQ(store().getSelectedUser(), QString());
}

TEST_F(DataStoreParserUsersTest, CreateUserInFolderMakesADesktopLocalUserWithAnEmptyMaterialArray)
{
    ASSERT_TRUE(QDir().mkpath(desktopFolder()));
    // The user's folder and file are made below the given desktop folder, not in the user root.
    ASSERT_TRUE(store().createUserInFolder(QStringLiteral("Desk"), QStringLiteral("Desk"), desktopFolder()));
    EXPECT_EQ(filesBelow(desktopFolder()), (QStringList{"Desk", "Desk/Desk.xml"}));
    EXPECT_FALSE(QFileInfo::exists(sample.userPath(QStringLiteral("Desk"))));
    const QJsonObject user = sample.user(QStringLiteral("Desk"));
    // A desktop user gets an empty material array, whereas a user created in the root has no
    // collection at all.
    EXPECT_EQ(user.value("_MaterialCollection"), QJsonValue(QJsonArray()));
    EXPECT_EQ(user.value("@ContextDesktop"), QJsonValue(true));
    EXPECT_EQ(valueAt(user, {"User", "Access", "Local"}), QJsonValue(true));
    ASSERT_NE(store().getUserProperties(QStringLiteral("Desk")), nullptr);
    EXPECT_TRUE(store().getUserProperties(QStringLiteral("Desk"))->getFromDesktop());
}

TEST_F(DataStoreParserUsersTest, CopyUserTakesTheMaterialsAndNamesAndWritesNoFileOfARemovedMaterial)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store().removeMaterial(QStringLiteral("Zirconia")));
    // An empty source means the selected user, here Labor.
    ASSERT_TRUE(store().copyUser(QStringLiteral("Copy"), QString()));

    // Only the user file and the remaining material's file are written; Zirconia's file is not.
    EXPECT_EQ(filesBelow(sample.userPath(QStringLiteral("Copy"))), (QStringList{"Copy.xml", "Layering.xml"}));
    const QJsonObject copy = sample.user(QStringLiteral("Copy"));
    const QJsonObject source = sample.user(QStringLiteral("Labor"));
    EXPECT_EQ(valueAt(copy, {"User", "Identification", "Loc"}), valueAt(source, {"User", "Identification", "Loc"}));
    // The removed material stays in the array, marked with @ContextFileRemoved rather than
    // dropped.
    EXPECT_EQ(copy.value("_MaterialCollection").toArray().size(), 2);
    // Indices are looked up by name, so no order of the array is assumed.
    const QString layering = QString::number(datastoretest::materialIndex(copy, QStringLiteral("Layering")));
    const QString zirconia = QString::number(datastoretest::materialIndex(copy, QStringLiteral("Zirconia")));
    EXPECT_EQ(valueAt(copy, {"_MaterialCollection", layering, "@ContextPath"}),
              QJsonValue(sample.userPath(QStringLiteral("Copy/Layering.xml"))));
    EXPECT_EQ(valueAt(copy, {"_MaterialCollection", zirconia, "@ContextFileRemoved"}), QJsonValue(true));
    EXPECT_EQ(valueAt(copy, {"_MaterialCollection", layering, "List"}),
              valueAt(source, {"_MaterialCollection", layering, "List"}));
    // Copying does not change the selected user.
    EXPECT_EQ(store().getSelectedUser(), QStringLiteral("Labor"));
    // A later start-up lists the copy after the sample's two users.
    EXPECT_EQ(reloadedUsers(), (QStringList{"Labor", "OZRI", "Copy"}));
}

TEST_F(DataStoreParserUsersTest, TheLimitCountsTheReservedUser)
{
    // Creates U3 to U50, 48 users, which with Labor and OZRI make 50.
    for (int number = 3; number <= 50; ++number) {
        const QString code = QStringLiteral("U%1").arg(number);
        ASSERT_TRUE(store().createUser(code)) << qPrintable(code);
    }
    ASSERT_EQ(store().getUserNames().size(), 50);
    // One more user is still allowed: 50 + 1 gives 51 users, and Last gets order 51.
    ASSERT_TRUE(store().createUser(QStringLiteral("Last")));
    EXPECT_EQ(store().getUserProperties(QStringLiteral("Last"))->getOrder(), 51u);
    // Clears the entries left by the 49 creations, so only the refusals below are compared.
    sample.takeEntries();

    EXPECT_FALSE(store().createUser(QStringLiteral("More")));
    // A copy is held to the same limit and reports the same warning.
    EXPECT_FALSE(store().copyUser(QStringLiteral("More"), QStringLiteral("Labor")));
    const ExpectedEntry limit =
        storeEntry('W', QStringLiteral("More"), QStringLiteral("maximal number of possible users reached"));
    EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{limit, limit}));
    EXPECT_FALSE(QFileInfo::exists(sample.userPath(QStringLiteral("More"))));
}

struct RefusalCase
{
    const char* name;
    // The call receives the desktop folder's path, which the Hidden case copies into.
    std::function<bool(DataStoreParser&, const QString& desktops)> call;
    QList<ExpectedEntry> reports;
};

class DataStoreParserUserRefusalTest : public DataStoreParserUsersTest,
                                       public ::testing::WithParamInterface<RefusalCase>
{
};

// Nothing is created anywhere below the temporary root, hidden or not.
TEST_P(DataStoreParserUserRefusalTest, RefusesWithItsReportAndCreatesNothing)
{
    // The desktop folder is made before the snapshot, so its presence does not count as something
    // created.
    ASSERT_TRUE(QDir().mkpath(desktopFolder()));
    const QStringList before = filesBelow(sample.root.dir.path());
    const QStringList users = store().getUserNames();
    StoreSignalRecorder recorder(store());

    // The store's own log entries are checked next, without any signal having fired.
    EXPECT_FALSE(GetParam().call(store(), desktopFolder()));

    EXPECT_EQ(sample.takeEntries(), GetParam().reports);
    EXPECT_EQ(filesBelow(sample.root.dir.path()), before);
    EXPECT_EQ(store().getUserNames(), users);
    EXPECT_TRUE(recorder.fired.isEmpty());
}

// A code of 256 characters, refused as a file or folder name.
const QString kLong = QString(256, QLatin1Char('x'));

INSTANTIATE_TEST_SUITE_P(
    Cases, DataStoreParserUserRefusalTest,
    ::testing::Values(
        RefusalCase{"EmptyCode",
                    [](DataStoreParser& s, const QString&) { return s.createUser(QString()); },
                    {storeEntry('E', "invalid", "new user code is empty")}},
        RefusalCase{"TakenCode",
                    [](DataStoreParser& s, const QString&) { return s.createUser("Labor"); },
                    {storeEntry('E', "Labor", "user code exists already")}},
        RefusalCase{"NoSource",
                    [](DataStoreParser& s, const QString& d) {
                        // A null source user is refused before anything else is checked.
                        return s.copyUserInternal("New", true, d, nullptr, false, true);
                    },
                    {storeEntry('E', "invalid", "serious interface error, null pointer!")}},
        RefusalCase{"UnknownSource",
                    [](DataStoreParser& s, const QString&) { return s.copyUser("New", "Nobody"); },
                    {storeEntry('E', "Nobody", "missed user code key")}},
        RefusalCase{"NoSelectedUser",
                    [](DataStoreParser& s, const QString&) { return s.copyUser("New", QString()); },
                    {storeEntry('E', QString(), "missed user code key")}},
        RefusalCase{"MissingFolder",
                    [](DataStoreParser& s, const QString&) {
                        // A folder that does not exist is refused, and nothing is made there.
                        return s.createUserInFolder("New", "New", "/nonexistent/kiln/desktop");
                    },
                    {storeEntry('E', "/nonexistent/kiln/desktop", "serious interface error, folder does not exist!")}},
        RefusalCase{"ParentFolder",
                    [](DataStoreParser& s, const QString&) { return s.createUser("../evil"); },
                    {storeEntry('E', "../evil", "invalid file or folder name")}},
        RefusalCase{"Slash",
                    [](DataStoreParser& s, const QString&) { return s.copyUser("a/b", "Labor"); },
                    {storeEntry('E', "a/b", "invalid file or folder name")}},
        RefusalCase{"Hidden",
                    [](DataStoreParser& s, const QString& d) { return s.copyUserToFolder(".x", "Labor", d); },
                    {storeEntry('E', ".x", "invalid file or folder name")}},
        RefusalCase{"OverLong",
                    [](DataStoreParser& s, const QString&) { return s.createUser(kLong); },
                    {storeEntry('E', kLong, "invalid file or folder name")}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A material file that cannot be written fails the copy: its folder and
// the user file written before go, and neither the tree nor "ul" holds the
// user.
TEST_F(DataStoreParserUsersTest, AFailedCopyRemovesItsFolder)
{
    // Points Labor's second material at a file name outside its folder; setRootData below makes
    // the store copy from this changed tree.
    QVariantMap root = store().getRootData();
    QJsonObject labor = QJsonObject::fromVariantMap(root.value("Labor").toMap());
    QJsonArray materials = labor.value("_MaterialCollection").toArray();
    QJsonObject second = materials.at(1).toObject();
    second["@ContextFile"] = QStringLiteral("../Escape.xml");
    materials[1] = second;
    labor["_MaterialCollection"] = materials;
    root["Labor"] = labor.toVariantMap();
    store().setRootData(root);
    const QStringList before = filesBelow(sample.root.dir.path());

    EXPECT_FALSE(store().copyUser(QStringLiteral("Copy"), QStringLiteral("Labor")));

    // The refused name is reported first, then the copy's serialise failure.
    EXPECT_EQ(sample.takeEntries(),
              (QList<ExpectedEntry>{
                  storeEntry('E', QStringLiteral("../Escape.xml"), QStringLiteral("invalid file or folder name")),
                  storeEntry('W', QStringLiteral("Copy"), QStringLiteral("serialise failed"))}));
    // No file or folder remains changed below the root, including the user file written before the
    // failure.
    EXPECT_EQ(filesBelow(sample.root.dir.path()), before);
    EXPECT_EQ(store().getUserProperties(QStringLiteral("Copy")), nullptr);
    EXPECT_FALSE(store().getRootData().contains(QStringLiteral("Copy")));
}

// What a copy cut short left in the staging folder is no user, and the
// next start-up takes it away.
TEST_F(DataStoreParserUsersTest, AStartUpRemovesWhatACopyCutShortLeft)
{
    // The staging folder sits below the users folder, under the store's own name for it.
    const QString staging = StoreRoot::mcqsUsers + QLatin1Char('/') + DataStoreParser::mcqsUserCopyStaging;
    // Leaves a half-made user in the staging folder, as a copy cut short would.
    ASSERT_TRUE(sample.root.writeUser(DataStoreParser::mcqsUserCopyStaging + QStringLiteral("/Half"), "Half"));
    // The start-up does not list the half user, and it removes the staging folder.
    EXPECT_EQ(reloadedUsers(), (QStringList{"Labor", "OZRI"}));
    EXPECT_FALSE(QFileInfo::exists(sample.root.path(staging)));
    // A later copy works and leaves no staging folder behind.
    ASSERT_TRUE(store().copyUser(QStringLiteral("Copy"), QStringLiteral("Labor")));
    EXPECT_FALSE(QFileInfo::exists(sample.root.path(staging)));
}

// Installed in the copier so Qt messages from the child process do not mix into the test's output.
void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// How long the copier may take to start and make its first copy.
constexpr qint64 kCopierWordMs = 240000;

// The copier: a store over the root copies Labor under new codes, one copy
// after the other; the first copy's time in nanoseconds goes to timing, or
// -1 when the store could not start or copy.
int copyOnAndOn(const StoreRoot& root, const QString& prefix, const QString& timing)
{
    qInstallMessageHandler(discardMessages);
    EventLog log(false);
    DataStoreParser store(&log, nullptr);
    QElapsedTimer timer;
    // The copier loads the schemas and the user folder itself, so it shares nothing with the
    // test's store but the files.
    bool copied = store.loadModel(root.path(StoreRoot::mcqsSchemes));
    if (copied) {
        store.parseDataFolder(root.path(StoreRoot::mcqsUsers), false);
        // The timer starts only after parsing, so the time covers the first copy alone.
        timer.start();
        copied = store.copyUser(prefix + QLatin1Char('0'), QStringLiteral("Labor"));
    }
    // The elapsed nanoseconds, or -1 when loading or the first copy failed; the parent waits for
    // this file to appear.
    const QByteArray elapsed = QByteArray::number(copied ? timer.nsecsElapsed() : -1);
    SaveFileAtomicHelper(timing, elapsed.constData(), elapsed.size(), false);
    if (!copied)
        return 2;
    // Copies go on with codes prefix1, prefix2 and so on until the process is killed. The log is
    // cleared each time so it does not grow.
    for (int number = 1;; ++number) {
        store.copyUser(prefix + QString::number(number), QStringLiteral("Labor"));
        log.clear();
    }
}

// Copies killed at random moments within a span of some copies: each user
// a start-up lists has all of Labor's materials.
TEST_F(DataStoreParserUsersTest, AKilledCopyLeavesTheWholeUserOrNone)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    // Ten more materials make each copy write more files, which widens the window a kill can fall
    // into.
    for (int number = 0; number < 10; ++number)
        ASSERT_TRUE(store().createMaterial(QStringLiteral("Labor"), QStringLiteral("M%1").arg(number)));
    const int materials = sample.user(QStringLiteral("Labor")).value("_MaterialCollection").toArray().size();
    const QString timing = sample.root.path(QStringLiteral("copy.timing"));
    // The seed is printed with any failure so that run's delays can be repeated.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QFile::remove(timing);
        // Each round uses its own prefix, for example R0C, giving copies R0C0, R0C1 and so on.
        const QString prefix = QStringLiteral("R%1C").arg(round);
        testsupport::ChildProcess copier([&] { return copyOnAndOn(sample.root, prefix, timing); });
        // The wait is for the copier's word or its end; the bound only stops
        // a copier that hangs, within the test's own time limit.
        QElapsedTimer waited;
        waited.start();
        // Polls every millisecond until the timing file exists, the copier ends, or the bound runs
        // out.
        while (!QFile::exists(timing) && !copier.ended() && waited.elapsed() < kCopierWordMs)
            ::usleep(1000);
        QFile file(timing);
        // With no timing file, the copier is killed and its errors are shown.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << copier.kill(SIGKILL).errors.toStdString();
        const qint64 oneCopyNs = file.readAll().toLongLong();
        // -1 means the copier could not start or make its first copy.
        ASSERT_GE(oneCopyNs, 0);
        // At least 1 µs, so the range below is never empty. For example, 2,500,000 ns gives 2,500
        // µs and a delay of up to 25,000 µs.
        const qint64 oneCopyUs = std::max<qint64>(1, oneCopyNs / 1000);
        // Within the first ten copies, wherever one of them is.
        std::uniform_int_distribution<qint64> delayUs(0, 10 * oneCopyUs);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        // The kill can fall at any moment of a copy, or between copies.
        copier.kill(SIGKILL);

        QQmlEngine otherEngine;
        DataStoreAccess again(&otherEngine);
        // A fresh start-up reads what the killed copier left.
        ASSERT_TRUE(sample.root.init(again));
        const QJsonObject users = QJsonObject::fromVariantMap(again.getDataStoreParser()->getRootData());
        for (auto user = users.begin(); user != users.end(); ++user) {
            // Only this round's copies are checked; each must hold as many materials as Labor.
            if (user.key().startsWith(prefix)) {
                EXPECT_EQ(user.value().toObject().value("_MaterialCollection").toArray().size(), materials)
                    << user.key().toStdString();
            }
        }
        // The start-up has removed anything a copy cut short left in staging.
        EXPECT_FALSE(QFileInfo::exists(sample.userPath(DataStoreParser::mcqsUserCopyStaging)));
        // This round's users are removed, so the next round starts from the same users.
        for (const QString& node : users.keys()) {
            if (node.startsWith(prefix))
                QDir(sample.userPath(node)).removeRecursively();
        }
    }
}

TEST_F(DataStoreParserUsersTest, RenameKeepsFolderFileAndPlaceAndAStartUpLoadsTheNewCode)
{
    PresentationProperties* entry = store().getUserProperties(QStringLiteral("Labor"));
    int codeChanged = 0;
    // Counts the entry's own code-change signal, apart from the store's signals.
    QObject::connect(entry, &PresentationProperties::xCode, [&codeChanged] { ++codeChanged; });
    StoreSignalRecorder recorder(store());

    // The new code comes first, then the old one.
    ASSERT_TRUE(store().renameUser(QStringLiteral("Lab"), QStringLiteral("Labor")));

    EXPECT_EQ(codeChanged, 1);
    // A rename emits only xUserNames; xRootData is not emitted.
    EXPECT_EQ(recorder.fired, QStringList{"xUserNames"});
    EXPECT_EQ(store().getUserNames(), (QStringList{"Lab", "OZRI"}));
    // The tree node, and with it the folder, keep the old name.
    EXPECT_EQ(store().getUserProperties(QStringLiteral("Lab"))->getNode(), QStringLiteral("Labor"));
    // The folder keeps its files under their names; only their content changes.
    EXPECT_EQ(filesBelow(sample.userPath(QStringLiteral("Labor"))),
              (QStringList{"Layering.xml", "User.xml", "Zirconia.xml"}));
    // The user file on disk holds the new code.
    EXPECT_TRUE(sample.root.dir.read(StoreRoot::mcqsUsers + QStringLiteral("/Labor/User.xml"))
                    .contains("<Identification Code=\"Lab\""));
    // The user's Loc entries are kept, both of them.
    EXPECT_EQ(valueAt(sample.user(QStringLiteral("Labor")), {"User", "Identification", "Loc"}).toArray().size(), 2);
    EXPECT_EQ(reloadedUsers(), (QStringList{"Lab", "OZRI"}));
}

TEST_F(DataStoreParserUsersTest, RenameRefusals)
{
    // Equal codes, even both empty, succeed without change and report a warning.
    EXPECT_TRUE(store().renameUser(QString(), QString()));
    EXPECT_TRUE(store().renameUser(QStringLiteral("Labor"), QStringLiteral("Labor")));
    // An empty old or new code is refused with an error.
    EXPECT_FALSE(store().renameUser(QStringLiteral("New"), QString()));
    EXPECT_FALSE(store().renameUser(QString(), QStringLiteral("Labor")));
    // A code already in use is refused. The list reports it at index 4, which is not compared, and
    // the store reports it at index 5.
    EXPECT_FALSE(store().renameUser(QStringLiteral("OZRI"), QStringLiteral("Labor")));
    const QString equal = QStringLiteral("rename: equal both new and old codes (operation skipped)");
    const QList<ExpectedEntry> reports = sample.takeEntries();
    // Six reports in all: two warnings, two empty-code errors, and two for the taken code.
    ASSERT_EQ(reports.size(), 6);
    EXPECT_EQ(reports.at(0), storeEntry('W', QString(), equal));
    EXPECT_EQ(reports.at(1), storeEntry('W', QStringLiteral("Labor"), equal));
    EXPECT_EQ(reports.at(2), storeEntry('E', QStringLiteral("invalid"), QStringLiteral("old user code is empty")));
    EXPECT_EQ(reports.at(3), storeEntry('E', QStringLiteral("invalid"), QStringLiteral("new user code is empty")));
    // The list's own report of the taken key, then the store's.
    EXPECT_EQ(reports.at(5), storeEntry('E', QStringLiteral("Labor"), QStringLiteral("failed to replace")));
    EXPECT_EQ(store().getUserNames(), (QStringList{"Labor", "OZRI"}));
}

TEST_F(DataStoreParserUsersTest, TheReservedUserCanBeRenamed)
{
    // The reserved user keeps its node Ozri and stays read-only under the new code.
    ASSERT_TRUE(store().renameUser(QStringLiteral("Factory"), QStringLiteral("OZRI")));
    EXPECT_EQ(store().getUserProperties(QStringLiteral("Factory"))->getNode(), QStringLiteral("Ozri"));
    EXPECT_TRUE(store().getUserProperties(QStringLiteral("Factory"))->getReadOnly());
    // Creating a user still works after the reserved user is renamed.
    EXPECT_TRUE(store().createUser(QStringLiteral("Fresh")));
}

} // namespace
