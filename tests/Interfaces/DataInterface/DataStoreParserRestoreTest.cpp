// The restores over the sample data: the factory users from the schema
// folder's archive, all users of a backup folder, one user of a folder;
// each protected by the recovery snapshot, each restored user written
// completely below the user root, so that a fresh start-up loads it.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

namespace {

using datastoretest::SampleStore;
using datastoretest::StoreRoot;
using testsupport::ExpectedEntry;

const QString kSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");

// Every file below folder with a checksum of its content.
QStringList listing(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.append(QDir(folder).relativeFilePath(path) + QLatin1Char(' ') +
                     QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    files.sort();
    return files;
}

bool hasHint(const QList<ExpectedEntry>& entries, const QString& hint)
{
    for (const ExpectedEntry& entry : entries) {
        if (entry.hint == hint)
            return true;
    }
    return false;
}

class DataStoreParserRestoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sample.load()); }

    DataStoreParser& store() { return sample.store(); }
    QString users() const { return sample.userPath(QString()); }
    QString snapshot() const { return sample.userPath(QStringLiteral("@recovery.tar")); }

    // A copy of the user root's folders below the test root.
    QString backup(const QString& name)
    {
        const QString folder = sample.root.path(name);
        EXPECT_TRUE(store().getDataStoreArchive()->copyFolder(users(), folder, false));
        return folder;
    }

    // The users a fresh start-up over the same root loads, with the
    // materials of each, by code.
    QStringList loadedAfterRestart()
    {
        QQmlEngine engine;
        DataStoreAccess access(&engine);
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

// The factory archive takes the place of every user folder.
TEST_F(DataStoreParserRestoreTest, BaseSettingsPutTheFactoryUsersInPlace)
{
    const QString factory = backup("factory");
    ASSERT_TRUE(QDir(factory + "/Labor").removeRecursively());
    ASSERT_TRUE(store().getDataStoreArchive()->exportFolder(
        sample.root.path(StoreRoot::mcqsSchemes + "/@recovery.tar"), QString(), false, factory));

    ASSERT_TRUE(store().restoreBaseSettings());

    EXPECT_EQ(store().getUserNames(), QStringList{"OZRI"});
    EXPECT_EQ(QDir(users()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Ozri"});
    EXPECT_FALSE(QFileInfo::exists(snapshot()));
    EXPECT_EQ(loadedAfterRestart(), QStringList{"OZRI:Ceramic,Metal"});
}

// Without the factory archive the old folders are back; the archive's own
// report, no "restore base settings failed".
TEST_F(DataStoreParserRestoreTest, BaseSettingsWithoutFactoryArchivePutTheOldFoldersBack)
{
    QFile::remove(sample.root.path(StoreRoot::mcqsSchemes + "/@recovery.tar"));
    const QStringList before = listing(users());
    sample.takeEntries();

    EXPECT_FALSE(store().restoreBaseSettings());

    const QList<ExpectedEntry> entries = sample.takeEntries();
    EXPECT_TRUE(hasHint(entries, "no such file"));
    EXPECT_FALSE(hasHint(entries, "restore base settings failed"));
    EXPECT_EQ(listing(users()), before);
    EXPECT_EQ(store().getUserNames().size(), 2);
}

TEST_F(DataStoreParserRestoreTest, DataFromAFolderWithoutUsersChangesNothing)
{
    const QString empty = sample.root.path("empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    const QStringList before = listing(users());
    const QVariantMap data = store().getRootData();
    sample.takeEntries();

    EXPECT_FALSE(store().restoreData(empty));

    EXPECT_TRUE(sample.takeEntries().contains(ExpectedEntry{'E', 28, kSource, empty, "import failed"}));
    EXPECT_EQ(listing(users()), before);
    EXPECT_EQ(store().getRootData(), data);
    EXPECT_FALSE(QFileInfo::exists(snapshot()));
}

// The backup's users replace the store's; the reserved user stays the
// store's own, with its materials; all of it loads again after a restart,
// and the backup folder is left as it was.
TEST_F(DataStoreParserRestoreTest, DataFromABackupLoadsAgainAfterRestart)
{
    const QString saved = backup("backup");
    ASSERT_TRUE(QFile::remove(saved + "/Labor/Zirconia.xml"));
    ASSERT_TRUE(QDir(saved + "/Ozri").removeRecursively());
    ASSERT_TRUE(sample.root.writeUser("../../backup/Ozri", "Intruder"));
    const QStringList backupBefore = listing(saved);

    ASSERT_TRUE(store().restoreData(saved));

    EXPECT_EQ(store().getUserNames().size(), 2);
    EXPECT_EQ(store().getUserProperties("Labor")->getContextPath(), sample.userPath("Labor/User.xml"));
    EXPECT_FALSE(QFileInfo::exists(snapshot()));
    EXPECT_EQ(listing(saved), backupBefore);
    EXPECT_EQ(loadedAfterRestart(), (QStringList{"Labor:Layering", "OZRI:Ceramic,Metal"}));
}

// A listed code is replaced by the folder's user; an unlisted one is added
// and can be selected at once.
TEST_F(DataStoreParserRestoreTest, UserReplacesAListedCodeAndAddsAnUnlistedOne)
{
    const QString saved = backup("backup");
    ASSERT_TRUE(QFile::remove(saved + "/Labor/Zirconia.xml"));
    ASSERT_TRUE(sample.root.writeUser("../../backup/Anna", "Anna"));

    sample.takeEntries();
    ASSERT_TRUE(store().restoreUser(saved, "Labor")) << ::testing::PrintToString(sample.takeEntries());
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    EXPECT_EQ(store().getMaterialNames(), QStringList{"Layering"});
    ASSERT_TRUE(store().restoreUser(saved, "Anna"));
    EXPECT_TRUE(store().setSelectedUser("Anna"));

    EXPECT_FALSE(QFileInfo::exists(snapshot()));
    EXPECT_EQ(loadedAfterRestart(), (QStringList{"Anna:", "Labor:Layering", "OZRI:Ceramic,Metal"}));
}

TEST_F(DataStoreParserRestoreTest, UserOfTheReservedFolderIsRefusedInAnyCase)
{
    const QString saved = backup("backup");
    for (const QString node : {"Ozri", "OZRI", "ozri"}) {
        sample.takeEntries();
        EXPECT_FALSE(store().restoreUser(saved, node));
        const ExpectedEntry refusal{'W', 27, kSource, node, "import (for user) not allowed"};
        EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{refusal});
    }
}

} // namespace
