// The data store's start-up load: its order, its failures and the repairs
// of interrupted saves and restores, over real files below a temporary
// root.

#include "Interfaces/DataInterface/DataStoreAccess.h"

#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/DummyArchiveOwner.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/SystemAccess/FSLib/ReadOnlyFolder.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using testsupport::ExpectedEntry;

const QString kStoreSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");
const QString kFlushed = QStringLiteral("DataStoreAccess: messages flushed");

ExpectedEntry storeError(int code, const QString& key, const QString& hint)
{
    return ExpectedEntry{'E', code, kStoreSource, key, hint};
}

class DataStoreAccessTest : public ::testing::Test
{
protected:
    // A tar of the folders (relative to the root) under their names below
    // base, written to target.
    bool writeArchive(const QString& target, const QString& base, const QStringList& folders)
    {
        DummyArchiveOwner owner;
        ArchiveOut writer(&owner);
        if (!writer.Create(root.path(target).toLocal8Bit().constData()))
            return false;
        for (const QString& folder : folders)
            writer.AppendAs(root.path(base + QLatin1Char('/') + folder).toLocal8Bit().constData(),
                            folder.toLocal8Bit().constData());
        writer.Destroy();
        return !writer.failed();
    }

    QStringList userCodes() { return access.getDataStoreParser()->userList().mqslOrder; }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

TEST_F(DataStoreAccessTest, TheStoreAndTheDesktopsAreContextObjects)
{
    EXPECT_EQ(engine.rootContext()->contextProperty(QStringLiteral("datastoreInterface")).value<QObject*>(),
              access.getDataStoreParser());
    EXPECT_EQ(engine.rootContext()->contextProperty(QStringLiteral("desktopInterface")).value<QObject*>(),
              access.getDesktopAdmin());
    EXPECT_EQ(DataStoreAccess::mpMyselfDSA, nullptr);
}

// Nothing but the schemas is tried; the reports are printed once, by the
// flush that ends the start-up.
TEST_F(DataStoreAccessTest, MissingSchemaFolderEndsTheStartUp)
{
    ASSERT_TRUE(root.writeUser(QStringLiteral("Labor"), QStringLiteral("Labor")));
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(access.init(root.path(QStringLiteral("none")), QString(), QString(),
                             root.path(StoreRoot::mcqsSettings), root.path(StoreRoot::mcqsUsers),
                             root.path(StoreRoot::mcqsDesktops), 0));
    EXPECT_EQ(DataStoreAccess::mpMyselfDSA, nullptr);
    EXPECT_TRUE(userCodes().isEmpty());
    EXPECT_FALSE(root.dir.exists(StoreRoot::mcqsSettings));
    const int reports = loggedEntries(messages.messages()).size();
    EXPECT_GT(reports, 0);
    EXPECT_EQ(messages.count(kFlushed), 1);
    EXPECT_EQ(messages.messages().last(), kFlushed);
    messages.clear();
    access.flushMessages();
    EXPECT_EQ(messages.messages(), QStringList{kFlushed});
}

// The file layer creates the missing settings folder; the file is then
// missing, and the users are loaded all the same.
TEST_F(DataStoreAccessTest, MissingSettingsFolder)
{
    ASSERT_TRUE(root.writeUser(QStringLiteral("Labor"), QStringLiteral("Labor")));
    testsupport::QtMessageCapture messages;
    ASSERT_TRUE(root.init(access));
    EXPECT_EQ(DataStoreAccess::mpMyselfDSA, &access);
    EXPECT_TRUE(QDir(root.path(StoreRoot::mcqsSettings)).exists());
    const QList<ExpectedEntry> entries = loggedEntries(messages.messages());
    EXPECT_TRUE(entries.contains(storeError(26, QStringLiteral("Settings.xml"), QStringLiteral("file is missing"))))
        << ::testing::PrintToString(entries);
    EXPECT_EQ(userCodes(), QStringList{"Labor"});
}

// The stored-program folder is created below an existing "/ovendata";
// without it the start-up reports and goes on.
TEST_F(DataStoreAccessTest, StoredProgramFolderIsCreatedInItsParent)
{
    ASSERT_TRUE(root.writeSettings(QString(), QString()));
    testsupport::QtMessageCapture messages;
    ASSERT_TRUE(root.init(access));
    EXPECT_EQ(loggedEntries(messages.messages()),
              (QList<ExpectedEntry>{{'W', 26, kStoreSource, "/ovendata/log/", "failed to create a folder!"},
                                    storeError(26, "/ovendata/log/", "folder is missing!")}));
    EXPECT_EQ(DataStoreAccess::mpMyselfDSA, &access);

    ASSERT_TRUE(QDir().mkpath(root.path(QStringLiteral("ovendata"))));
    messages.clear();
    access.getDataStoreParser()->checkProgramStoreFolder();
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_TRUE(QDir(root.path(QStringLiteral("ovendata/log"))).exists());
}

// Without the right to create it, the settings folder stays missing.
TEST_F(DataStoreAccessTest, SettingsFolderThatCannotBeCreated)
{
    ASSERT_TRUE(root.writeUser(QStringLiteral("Labor"), QStringLiteral("Labor")));
    const QString settings = root.path(StoreRoot::mcqsSettings);
    const platform::ProcessResult result =
        readonlyfolder::run(root.dir, QStringLiteral("system"), [this] { return root.init(access) ? 0 : 1; });
    if (result.exitCode == readonlyfolder::kCannotDropRights)
        GTEST_SKIP() << "cannot give up the root rights";
    EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
    const QString err = QString::fromLocal8Bit(result.errors);
    EXPECT_TRUE(err.contains(QStringLiteral("[E] folder is missing\n\t+SOURCE: @ L")));
    EXPECT_TRUE(err.contains(QStringLiteral("+CONTEXT: [26] ") + settings + QLatin1Char('\n'))) << err.toStdString();
}

// An empty folder name is no folder: neither the repair nor the loaders
// turn to the current folder.
TEST_F(DataStoreAccessTest, EmptyFolderNamesAreMissingFolders)
{
    ASSERT_TRUE(root.writeUser(QStringLiteral("work/Labor"), QStringLiteral("Labor")));
    ASSERT_TRUE(root.write(StoreRoot::mcqsUsers + QStringLiteral("/work/saved.xml"), "<User/>"));
    ASSERT_TRUE(root.write(StoreRoot::mcqsUsers + QStringLiteral("/work/saved.xml.tmp"), "<User"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path(StoreRoot::mcqsUsers + QStringLiteral("/work"))));
    testsupport::QtMessageCapture messages;
    const bool loaded =
        access.init(root.path(StoreRoot::mcqsSchemes), QString(), QString(), QString(), QString(), QString(), 0);
    QDir::setCurrent(before);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loggedEntries(messages.messages()).contains(storeError(26, QString(), "folder is missing")));
    EXPECT_TRUE(root.dir.exists(StoreRoot::mcqsUsers + QStringLiteral("/work/saved.xml.tmp")));
    EXPECT_TRUE(userCodes().isEmpty());
}

// A stale temporary file beside its file goes before anything is read;
// one without its file stays and is not read.
TEST_F(DataStoreAccessTest, InterruptedSavesAreRepairedFirst)
{
    ASSERT_TRUE(root.writeSettings(QStringLiteral("SoundLevel=\"40\""), QStringLiteral("<GuiType>2</GuiType>")));
    ASSERT_TRUE(root.write(StoreRoot::mcqsSettings + QStringLiteral("/Settings.xml.tmp"), "<Settings"));
    ASSERT_TRUE(root.writeUser(QStringLiteral("Labor"), QStringLiteral("Labor")));
    ASSERT_TRUE(root.write(StoreRoot::mcqsUsers + QStringLiteral("/Labor/User.xml.tmp"), "<User"));
    ASSERT_TRUE(root.write(StoreRoot::mcqsUsers + QStringLiteral("/Labor/Glaze.xml.tmp"),
                           "<Material><Description><Identification Code=\"Glaze\"/></Description></Material>"));
    ASSERT_TRUE(root.init(access));
    EXPECT_FALSE(root.dir.exists(StoreRoot::mcqsSettings + QStringLiteral("/Settings.xml.tmp")));
    EXPECT_FALSE(root.dir.exists(StoreRoot::mcqsUsers + QStringLiteral("/Labor/User.xml.tmp")));
    EXPECT_TRUE(root.dir.exists(StoreRoot::mcqsUsers + QStringLiteral("/Labor/Glaze.xml.tmp")));
    EXPECT_EQ(access.getDataStoreParser()->getGuiType(), 2);
    const QVariantMap labor = access.getDataStoreParser()->getRootData().value(QStringLiteral("Labor")).toMap();
    EXPECT_EQ(labor.value(QStringLiteral("_MaterialCollection")).toList().size(), 0);
    EXPECT_EQ(userCodes(), QStringList{"Labor"});
}

// The desktops' files and the stored running programs lose a stale
// temporary file beside them before they are read. A temporary file
// without its file stays, and so does one beside a file that is not the
// store's own (a link's picture, another log).
TEST_F(DataStoreAccessTest, InterruptedDesktopAndProgramSavesAreRepaired)
{
    const QString desktops = StoreRoot::mcqsDesktops + QLatin1Char('/');
    const QString log = QStringLiteral("ovendata/log/");
    for (const QString& file : {desktops + "DesktopCollection.xml", desktops + "A/Desktop.xml", desktops + "A/pic.png",
                                log + "storedProgram01.json", log + "other.txt"}) {
        ASSERT_TRUE(root.write(file, "<old/>"));
        ASSERT_TRUE(root.write(file + ".tmp", "<half"));
    }
    ASSERT_TRUE(root.write(desktops + "B/Desktop.xml.tmp", "<only copy/>"));
    ASSERT_TRUE(root.write(log + "storedProgram02.json.tmp", "{\"only\": \"copy\"}"));
    ASSERT_TRUE(root.init(access));
    EXPECT_FALSE(root.dir.exists(desktops + "DesktopCollection.xml.tmp"));
    EXPECT_FALSE(root.dir.exists(desktops + "A/Desktop.xml.tmp"));
    EXPECT_FALSE(root.dir.exists(log + "storedProgram01.json.tmp"));
    for (const QString& kept : {desktops + "A/pic.png.tmp", desktops + "B/Desktop.xml.tmp",
                                log + "storedProgram02.json.tmp", log + "other.txt.tmp"})
        EXPECT_TRUE(root.dir.exists(kept)) << kept.toStdString();
}

// A snapshot left by an interrupted restore replaces every user folder and
// is deleted; the desktops root's snapshot likewise.
TEST_F(DataStoreAccessTest, SnapshotsOfInterruptedRestoresArePutBack)
{
    ASSERT_TRUE(root.writeUser(QStringLiteral("Saved"), QStringLiteral("Saved")));
    ASSERT_TRUE(writeArchive(StoreRoot::mcqsUsers + QStringLiteral("/@recovery.tar"), StoreRoot::mcqsUsers,
                             {QStringLiteral("Saved")}));
    ASSERT_TRUE(QDir(root.path(StoreRoot::mcqsUsers + QStringLiteral("/Saved"))).removeRecursively());
    ASSERT_TRUE(root.writeUser(QStringLiteral("HalfRestored"), QStringLiteral("Half")));
    ASSERT_TRUE(root.write(StoreRoot::mcqsDesktops + QStringLiteral("/Kept/Desktop.xml"), "<Desktop/>"));
    ASSERT_TRUE(writeArchive(StoreRoot::mcqsDesktops + QStringLiteral("/@desktopRecovery.tar"), StoreRoot::mcqsDesktops,
                             {QStringLiteral("Kept")}));
    ASSERT_TRUE(QDir(root.path(StoreRoot::mcqsDesktops + QStringLiteral("/Kept"))).removeRecursively());
    ASSERT_TRUE(root.write(StoreRoot::mcqsDesktops + QStringLiteral("/Partial/Desktop.xml"), "<Desktop/>"));

    ASSERT_TRUE(root.init(access));
    EXPECT_EQ(userCodes(), QStringList{"Saved"});
    EXPECT_FALSE(root.dir.exists(StoreRoot::mcqsUsers + QStringLiteral("/HalfRestored")));
    EXPECT_FALSE(root.dir.exists(StoreRoot::mcqsUsers + QStringLiteral("/@recovery.tar")));
    EXPECT_TRUE(root.dir.exists(StoreRoot::mcqsDesktops + QStringLiteral("/Kept/Desktop.xml")));
    EXPECT_FALSE(root.dir.exists(StoreRoot::mcqsDesktops + QStringLiteral("/Partial")));
    EXPECT_FALSE(root.dir.exists(StoreRoot::mcqsDesktops + QStringLiteral("/@desktopRecovery.tar")));
}

// A snapshot that cannot be extracted stays for the next start.
TEST_F(DataStoreAccessTest, UnreadableSnapshotIsKept)
{
    ASSERT_TRUE(root.writeUser(QStringLiteral("Labor"), QStringLiteral("Labor")));
    ASSERT_TRUE(root.write(StoreRoot::mcqsUsers + QStringLiteral("/@recovery.tar"), QByteArray(700, 'x')));
    testsupport::QtMessageCapture messages;
    ASSERT_TRUE(root.init(access));
    EXPECT_TRUE(
        loggedEntries(messages.messages())
            .contains(storeError(28, QStringLiteral("desasterRecovery"), QStringLiteral("desaster recovery failed"))));
    EXPECT_TRUE(root.dir.exists(StoreRoot::mcqsUsers + QStringLiteral("/@recovery.tar")));
    EXPECT_TRUE(userCodes().isEmpty());
}

// The desktop administration takes the link resource types from the
// schemas while they are loaded.
TEST_F(DataStoreAccessTest, LinkResourceTypesComeFromTheSchemas)
{
    ASSERT_TRUE(root.init(access));
    EXPECT_EQ(DesktopAdmin::mqslEnumResourceLinkType,
              (QStringList{"pic", "pdf", "html", "user", "material", "program"}));
}

// After the start-up every new entry is printed at once.
TEST_F(DataStoreAccessTest, TheLogEchoesOnceTheStartUpHasEnded)
{
    ASSERT_TRUE(root.init(access));
    testsupport::QtMessageCapture messages;
    access.getDataStoreParser()->retrieveProgramStoreAt(7);
    EXPECT_EQ(loggedEntries(messages.messages()),
              (QList<ExpectedEntry>{
                  storeError(26, QStringLiteral("retrieveProgramStoreAt"), QStringLiteral("FATAL ERROR!"))}));
}

} // namespace
