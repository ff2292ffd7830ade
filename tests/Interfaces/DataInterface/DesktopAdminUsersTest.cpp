// Users, materials and programs of desktops over a copy of the sample data:
// the desktop operations work in the selected desktop's folder and refuse
// without one; the plain operations act on the data store's selection.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>

#include <functional>
#include <utility>
#include <vector>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::checksumListing;
using desktoptest::desktopEntry;
using testsupport::ExpectedEntry;

const QString kLab = QStringLiteral("data/desktop/Lab");

class DesktopUsersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(writeStartUser());
        ASSERT_TRUE(root.init(access));
    }

    // "Start" gets a user of its own: the lab user's files with the codes
    // "Start_user" and "Start_mat".
    bool writeStartUser() const
    {
        for (const QString& file : {QStringLiteral("User.xml"), QStringLiteral("Lab_mat.xml")}) {
            QByteArray text = root.dir.read(kLab + "/Lab_user/" + file);
            text.replace("Lab_user", "Start_user").replace("Lab_mat", "Start_mat");
            QString target = file;
            if (!root.write("data/desktop/Start/Start_user/" + target.replace("Lab_", "Start_"), text))
                return false;
        }
        return true;
    }

    DesktopAdmin& admin() { return *access.getDesktopAdmin(); }
    DataStoreParser& store() { return *access.getDataStoreParser(); }

    // The desktops root and the user root, file by file.
    QStringList listing() const
    {
        return checksumListing(root.path(StoreRoot::mcqsDesktops)) + checksumListing(root.path(StoreRoot::mcqsUsers));
    }

    // The data store's lists and its users' documents.
    QStringList storeState()
    {
        QStringList state{store().getUserNames().join(','), store().getMaterialNames().join(','),
                          store().getProgramNames().join(',')};
        for (const QString& code : store().getUserNames()) {
            const QString node = store().getUserNode(code);
            state << node << QString::fromUtf8(QJsonDocument(store().userDocument(node)).toJson());
        }
        return state;
    }

    // The listed user's folder inside Lab's folder; empty when it is not
    // there.
    QString labFolder(const QString& code)
    {
        const PresentationProperties* const entry = store().userList().find(code, true);
        const QString folder = entry ? kLab + QLatin1Char('/') + entry->getNode() : QString();
        return entry && QFileInfo(root.path(folder)).isDir() ? folder : QString();
    }

    bool fromDesktop(const QString& code)
    {
        const PresentationProperties* const entry = store().userList().find(code, true);
        return entry && entry->getFromDesktop();
    }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

using Operation = std::function<bool(DesktopAdmin&)>;

// Without a selected desktop the six desktop operations refuse before the
// data store sees them: nothing on disk or in the store changes.
TEST_F(DesktopUsersTest, DesktopOperationsNeedASelectedDesktop)
{
    ASSERT_TRUE(admin().setSelectedDesktop(QString()));
    ASSERT_TRUE(root.write("stick/Labor.2kxu", "not read"));
    const std::vector<std::pair<const char*, Operation>> operations = {
        {"createUserCurrentDesktop", [](DesktopAdmin& a) { return a.createUserCurrentDesktop("Guest"); }},
        {"copyUserToCurrentDesktop", [](DesktopAdmin& a) { return a.copyUserToCurrentDesktop("Guest", "Labor"); }},
        {"copyMaterialToCurrentDesktop",
         [](DesktopAdmin& a) { return a.copyMaterialToCurrentDesktop("Labor", "Zirconia", "Labor", "Z2"); }},
        {"copyProgramToCurrentDesktop",
         [](DesktopAdmin& a) {
             return a.copyProgramToCurrentDesktop("Labor", "Layering", "Wash", "Labor", "Layering", "W2", "Start");
         }},
        {"importOld", [this](DesktopAdmin& a) { return a.importOld(root.path("stick/old.xml")); }},
        {"importUser", [this](DesktopAdmin& a) { return a.importUser(root.path("stick/Labor.2kxu")); }},
    };
    const QStringList filesBefore = listing();
    const QStringList storeBefore = storeState();
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        testsupport::QtMessageCapture messages;
        EXPECT_FALSE(operation(admin()));
        EXPECT_EQ(loggedEntries(messages.messages()),
                  QList<ExpectedEntry>{desktopEntry('E', 36, "invalid", "no selected desktop")});
    }
    EXPECT_EQ(listing(), filesBefore);
    EXPECT_EQ(storeState(), storeBefore);
    EXPECT_FALSE(QFileInfo::exists(root.path("data/tmp")));
}

// The plain operations pass straight to the data store, with or without a
// selected desktop.
TEST_F(DesktopUsersTest, PlainOperationsActWithoutASelectedDesktop)
{
    ASSERT_TRUE(admin().setSelectedDesktop(QString()));
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    EXPECT_TRUE(admin().createMaterial("Labor", "Glaze"));
    EXPECT_TRUE(admin().removeMaterial("Zirconia"));
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Glaze"}));
    ASSERT_TRUE(store().setSelectedMaterial("Layering"));
    EXPECT_TRUE(admin().removeProgram("Wash"));
    EXPECT_FALSE(store().getProgramNames().contains("Wash"));
    EXPECT_TRUE(admin().removeUser("Labor"));
    EXPECT_FALSE(store().getUserNames().contains("Labor"));
    EXPECT_FALSE(QFileInfo::exists(root.path(StoreRoot::mcqsUsers + "/Labor")));
    EXPECT_FALSE(admin().removeUser("Labor"));
}

// New and copied users lie in the selected desktop's folder, listed as its
// users, and go with the desktop when it is removed.
TEST_F(DesktopUsersTest, UsersMadeInTheSelectedDesktopGoWithIt)
{
    ASSERT_TRUE(admin().setSelectedDesktop("Lab"));
    EXPECT_TRUE(admin().createUserCurrentDesktop("Guest"));
    EXPECT_TRUE(admin().copyUserToCurrentDesktop("LaborCopy", "Labor"));
    for (const char* code : {"Guest", "LaborCopy"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(fromDesktop(code));
        EXPECT_FALSE(labFolder(code).isEmpty());
    }
    EXPECT_TRUE(QFileInfo::exists(root.path(labFolder("LaborCopy") + "/Layering.xml")));
    EXPECT_TRUE(admin().copyMaterialToCurrentDesktop("Labor", "Zirconia", "Guest", "Zirconia"));
    EXPECT_TRUE(root.dir.read(labFolder("Guest") + "/Zirconia.xml").contains("Classic"));
    EXPECT_TRUE(QFileInfo::exists(root.path(StoreRoot::mcqsUsers + "/Labor/Zirconia.xml")));

    EXPECT_TRUE(admin().removeDesktop("Lab"));
    EXPECT_FALSE(QFileInfo::exists(root.path(kLab)));
    EXPECT_TRUE(QFileInfo::exists(root.path(StoreRoot::mcqsUsers + "/Labor/User.xml")));
}

// The user "Main" (formerly "Labor", whose folder it keeps) with its
// materials, in memory and in its file.
void expectMainWhole(DataStoreParser& store, const StoreRoot& root)
{
    EXPECT_TRUE(store.getUserNames().contains(QStringLiteral("Main")));
    EXPECT_EQ(store.getUserNode(QStringLiteral("Main")), QStringLiteral("Labor"));
    const QJsonObject main = store.userDocument(QStringLiteral("Labor"));
    EXPECT_EQ(main.value("User").toObject().value("Identification").toObject().value("Code"), QJsonValue("Main"));
    EXPECT_EQ(main.value("_MaterialCollection").toArray().size(), 2);
    EXPECT_TRUE(root.dir.read(StoreRoot::mcqsUsers + "/Labor/User.xml").contains("Code=\"Main\""));
}

// A new user of a desktop does not take the folder name of a user outside
// the desktop: the data root holds both, the other user's saves write its
// own file, and leaving the desktop keeps it.
TEST_F(DesktopUsersTest, DesktopUserTakesAFolderNameNoOtherUserHolds)
{
    ASSERT_TRUE(store().renameUser("Main", "Labor"));
    ASSERT_TRUE(admin().setSelectedDesktop("Lab"));
    EXPECT_TRUE(admin().createUserCurrentDesktop("Labor"));
    EXPECT_TRUE(fromDesktop("Labor"));
    EXPECT_EQ(labFolder("Labor"), kLab + "/Labor0");
    EXPECT_TRUE(store().saveUser("Main"));
    expectMainWhole(store(), root);
    ASSERT_TRUE(admin().setSelectedDesktop("Start"));
    EXPECT_FALSE(store().getUserNames().contains("Labor"));
    expectMainWhole(store(), root);
}

// A desktop's user folder named like the folder of a user outside the
// desktop is reported and left out; the other user stays as it was.
TEST_F(DesktopUsersTest, DesktopUserInAFolderNameHeldOutsideIsLeftOut)
{
    ASSERT_TRUE(store().renameUser("Main", "Labor"));
    ASSERT_TRUE(admin().setSelectedDesktop("Start"));
    for (const QString& file : {QStringLiteral("User.xml"), QStringLiteral("Lab_mat.xml")})
        ASSERT_TRUE(root.write(kLab + "/Labor/" + file, root.dir.read(kLab + "/Lab_user/" + file)
                                                            .replace("Lab_user", "Guest")
                                                            .replace("Lab_mat", "Guest_mat")));
    testsupport::QtMessageCapture messages;
    ASSERT_TRUE(admin().setSelectedDesktop("Lab"));
    EXPECT_TRUE(loggedEntries(messages.messages())
                    .contains(ExpectedEntry{'E', 26, QStringLiteral("Interfaces/DataInterface/DataStoreParser"),
                                            QStringLiteral("Labor"),
                                            QStringLiteral("folder name held by another user")}));
    EXPECT_FALSE(store().getUserNames().contains("Guest"));
    EXPECT_TRUE(fromDesktop("Lab_user"));
    expectMainWhole(store(), root);
    ASSERT_TRUE(admin().setSelectedDesktop("Start"));
    expectMainWhole(store(), root);
}

// A user package imported with "Lab" selected lands in Lab's folder under
// a code not taken, listed as Lab's user, and the staging root goes.
TEST_F(DesktopUsersTest, ImportedUserLandsInTheSelectedDesktop)
{
    ASSERT_TRUE(QDir().mkpath(root.path("stick")));
    ASSERT_TRUE(store().exportUser(root.path("stick"), "Labor"));
    ASSERT_TRUE(admin().setSelectedDesktop("Lab"));
    EXPECT_TRUE(admin().importUser(root.path("stick/Labor.2kxu")));
    const QString code = store().getLastUserCode();
    EXPECT_NE(code, QStringLiteral("Labor"));
    EXPECT_TRUE(fromDesktop(code));
    EXPECT_FALSE(labFolder(code).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(root.path(labFolder(code) + "/Layering.xml")));
    EXPECT_FALSE(QFileInfo::exists(root.path("data/tmp")));
    ASSERT_TRUE(admin().setSelectedDesktop("Start"));
    EXPECT_FALSE(store().getUserNames().contains(code));
    ASSERT_TRUE(admin().setSelectedDesktop("Lab"));
    EXPECT_TRUE(fromDesktop(code));
}

// An old user file imported with "Lab" selected becomes Lab's user in a
// folder of its own; nothing else lands in Lab's folder or leaves the
// store's user root.
TEST_F(DesktopUsersTest, OldUserLandsInTheSelectedDesktop)
{
    ASSERT_TRUE(admin().setSelectedDesktop("Lab"));
    const QStringList usersBefore = checksumListing(root.path(StoreRoot::mcqsUsers));
    EXPECT_TRUE(admin().importOld(QStringLiteral(KILN_OLD_FORMAT_DIR "/user-export.kxu")));
    EXPECT_TRUE(fromDesktop("JxxrgenOst"));
    EXPECT_FALSE(labFolder("JxxrgenOst").isEmpty());
    EXPECT_EQ(QDir(root.path(kLab)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"JxxrgenOst", "Lab_user"}));
    EXPECT_EQ(checksumListing(root.path(StoreRoot::mcqsUsers)), usersBefore);
    ASSERT_TRUE(admin().setSelectedDesktop("Start"));
    EXPECT_FALSE(store().getUserNames().contains("JxxrgenOst"));
}

// The source desktop names the folder the source user is read from; the
// data store alone does not know Start's user while Lab is selected.
TEST_F(DesktopUsersTest, ProgramCopiedFromAnotherDesktopsFolder)
{
    ASSERT_TRUE(admin().setSelectedDesktop("Lab"));
    const QString labMaterial = kLab + "/Lab_user/Lab_mat.xml";
    EXPECT_FALSE(
        admin().copyProgramToCurrentDesktop("Start_user", "Start_mat", "P1", "Lab_user", "Lab_mat", "FromStart"));
    EXPECT_FALSE(root.dir.read(labMaterial).contains("FromStart"));
    EXPECT_TRUE(admin().copyProgramToCurrentDesktop("Start_user", "Start_mat", "P1", "Lab_user", "Lab_mat", "FromStart",
                                                    "Start"));
    EXPECT_TRUE(root.dir.read(labMaterial).contains("Code=\"FromStart\""));
}

// A source desktop that is not listed copies nothing, although the data
// store would find a program of the same codes among its own users.
TEST_F(DesktopUsersTest, UnknownSourceDesktopCopiesNothing)
{
    ASSERT_TRUE(admin().setSelectedDesktop("Lab"));
    const QStringList filesBefore = listing();
    const QStringList storeBefore = storeState();
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(
        admin().copyProgramToCurrentDesktop("Labor", "Layering", "Wash", "Lab_user", "Lab_mat", "W2", "Nowhere"));
    const QList<ExpectedEntry> entries = loggedEntries(messages.messages());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().code, 30);
    EXPECT_EQ(entries.first().key, QStringLiteral("Nowhere"));
    EXPECT_EQ(entries.first().hint, QStringLiteral("key missed"));
    EXPECT_EQ(listing(), filesBefore);
    EXPECT_EQ(storeState(), storeBefore);

    EXPECT_TRUE(admin().copyProgramToCurrentDesktop("Labor", "Layering", "Wash", "Lab_user", "Lab_mat", "W2"));
    EXPECT_TRUE(root.dir.read(kLab + "/Lab_user/Lab_mat.xml").contains("Code=\"W2\""));
}

} // namespace
