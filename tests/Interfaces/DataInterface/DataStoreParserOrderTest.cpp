// The new orders of users and materials from QML, the removal of users with
// their folders (and the guard that keeps every other folder), and the
// overlay of a desktop's users on the user list.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QQmlEngine>

#include <functional>

namespace {

using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreRoot;
using datastoretest::StoreSignalRecorder;
using testsupport::ExpectedEntry;

// Follows the keys one level at a time; a missing key yields an undefined value whose toObject is
// empty, so any later keys also give undefined, e.g. at(user, {"User", "Presentation", "Order"})
// is undefined when "Presentation" is absent.
QJsonValue at(const QJsonObject& object, const QStringList& keys)
{
    QJsonValue value = object;
    for (const QString& key : keys)
        value = value.toObject().value(key);
    return value;
}

// Every file below folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    // Names are sorted and include hidden and system entries; a folder is listed itself and then
    // its contents prefixed with its name, so a folder "a" holding "b.xml" gives "a", "a/b.xml".
    QStringList files;
    const QDir root(folder);
    const QFileInfoList entries =
        root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        files.append(entry.fileName());
        // Symbolic links to folders are listed but not entered, so a link to a folder elsewhere
        // under the root is not counted twice and the walk cannot loop.
        if (entry.isDir() && !entry.isSymLink()) {
            for (const QString& file : filesBelow(entry.filePath()))
                files.append(entry.fileName() + QLatin1Char('/') + file);
        }
    }
    return files;
}

class DataStoreParserOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before load so the store starts with three users: Extra, Labor and OZRI.
        ASSERT_TRUE(sample.root.writeUser(QStringLiteral("Extra"), QStringLiteral("Extra")));
        ASSERT_TRUE(sample.load());
    }

    DataStoreParser& store() { return sample.store(); }

    // The user's file as its list entry and its tree know it.
    void moveContextPath(const QString& code, const QString& path)
    {
        // Selects the user, changes its context path and boxes it out so the tree and list entry
        // carry the new path, then deselects; the closing takeEntries drops whatever these steps
        // logged so the test sees only its own reports.
        ASSERT_TRUE(store().setSelectedUser(code));
        store().getCurrentUser()->setUser_Extended_ContextPath(path);
        ASSERT_TRUE(store().getCurrentUser()->boxOutOfClassMemberToDataObject());
        // An empty code deselects the user.
        ASSERT_TRUE(store().setSelectedUser(QString()));
        ASSERT_EQ(store().getUserProperties(code)->getContextPath(), path);
        sample.takeEntries();
    }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

TEST_F(DataStoreParserOrderTest, UserOrderDeletesTheLeftOutUserAndKeepsTheReservedOneLast)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    StoreSignalRecorder recorder(store());
    // Naming only Extra leaves out Labor; OZRI is absent from the list yet kept and placed last.
    EXPECT_TRUE(store().setUserNames(QStringList{"Extra"}));
    EXPECT_EQ(store().getUserNames(), (QStringList{"Extra", "OZRI"}));
    // Labor's folder is deleted from disk, while the reserved user's file stays under its node
    // folder "Ozri".
    EXPECT_FALSE(QFileInfo::exists(sample.userPath(QStringLiteral("Labor"))));
    EXPECT_TRUE(QFileInfo::exists(sample.userPath(QStringLiteral("Ozri/User.xml"))));
    EXPECT_FALSE(store().getRootData().contains(QStringLiteral("Labor")));
    // Deleting the selected user clears the selection.
    EXPECT_EQ(store().getSelectedUser(), QString());
    // Orders are renumbered from 1 in list order: Extra gets 1, the reserved OZRI 2.
    EXPECT_EQ(at(sample.user(QStringLiteral("Extra")), {"User", "Presentation", "Order"}), QJsonValue(1));
    EXPECT_EQ(at(sample.user(QStringLiteral("Ozri")), {"User", "Presentation", "Order"}), QJsonValue(2));
    // The last two signals are the names list and then the root data.
    EXPECT_EQ(recorder.fired.mid(recorder.fired.size() - 2), (QStringList{"xUserNames", "xRootData"}));
    EXPECT_TRUE(recorder.fired.contains(QStringLiteral("xSelectedUser")));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// The left-out material stays in the tree, flagged; its file stays until
// the next save.
TEST_F(DataStoreParserOrderTest, MaterialOrderWritesTheOrdersAndFlagsTheLeftOutMaterial)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
    // Taken before the reorder; the material array keeps both entries afterwards, so these
    // positions still address the same materials.
    const int layering = store().getMaterialProperties(QStringLiteral("Layering"))->getLevelAIndex();
    const int zirconia = store().getMaterialProperties(QStringLiteral("Zirconia"))->getLevelAIndex();
    StoreSignalRecorder recorder(store());
    EXPECT_TRUE(store().setMaterialNames(QStringList{"Zirconia"}));
    EXPECT_EQ(store().getMaterialNames(), QStringList{"Zirconia"});
    EXPECT_EQ(store().getSelectedMaterial(), QString());
    const QJsonArray materials = sample.user(QStringLiteral("Labor")).value("_MaterialCollection").toArray();
    ASSERT_EQ(materials.size(), 2);
    // The left-out material stays in the array flagged as removed, while the kept one is
    // explicitly unflagged and renumbered to 1.
    EXPECT_EQ(at(materials.at(layering).toObject(), {"@ContextFileRemoved"}), QJsonValue(true));
    EXPECT_EQ(at(materials.at(zirconia).toObject(), {"@ContextFileRemoved"}), QJsonValue(false));
    EXPECT_EQ(at(materials.at(zirconia).toObject(), {"Description", "Presentation", "Order"}), QJsonValue(1));
    // Its file is not deleted by the reorder.
    EXPECT_TRUE(QFileInfo::exists(sample.userPath(QStringLiteral("Labor/Layering.xml"))));
    EXPECT_EQ(recorder.fired.mid(recorder.fired.size() - 2), (QStringList{"xMaterialNames", "xRootData"}));
    EXPECT_TRUE(sample.takeEntries().isEmpty());

    // Selecting the user again lists the material no more.
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Extra")));
    // Switching to Extra and back reloads Labor's material list, which must still skip the flagged
    // material.
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    EXPECT_EQ(store().getMaterialNames(), QStringList{"Zirconia"});
}

TEST_F(DataStoreParserOrderTest, RemovingTheSelectedUserDeselectsIt)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    StoreSignalRecorder recorder(store());
    EXPECT_TRUE(store().removeUser(QStringLiteral("Labor")));
    EXPECT_EQ(store().getSelectedUser(), QString());
    EXPECT_EQ(store().getUserNames(), (QStringList{"Extra", "OZRI"}));
    EXPECT_FALSE(QFileInfo::exists(sample.userPath(QStringLiteral("Labor"))));
    // Here the root data and names list fire first and the selection change last, unlike the
    // reorder, which ends with the names list and root data.
    EXPECT_EQ(recorder.fired.mid(0, 2), (QStringList{"xRootData", "xUserNames"}));
    EXPECT_EQ(recorder.fired.last(), QStringLiteral("xSelectedUser"));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

TEST_F(DataStoreParserOrderTest, ReservedUserIsRemovedOnlyWhenForced)
{
    // The plain removal refuses the reserved user with a warning keyed by its code.
    EXPECT_FALSE(store().removeUser(QStringLiteral("OZRI")));
    EXPECT_EQ(sample.takeEntries(),
              QList<ExpectedEntry>{storeEntry('W', QStringLiteral("OZRI"), QStringLiteral("cannot remove"))});
    EXPECT_TRUE(QFileInfo::exists(sample.userPath(QStringLiteral("Ozri/User.xml"))));
    // Forcing with false is still refused; its report is discarded unchecked.
    EXPECT_FALSE(store().removeUserForced(QStringLiteral("OZRI"), false));
    sample.takeEntries();
    // Only forcing with true removes the reserved user's folder and list entry.
    EXPECT_TRUE(store().removeUserForced(QStringLiteral("OZRI"), true));
    EXPECT_FALSE(QFileInfo::exists(sample.userPath(QStringLiteral("Ozri"))));
    EXPECT_EQ(store().getUserNames(), (QStringList{"Extra", "Labor"}));
}

TEST_F(DataStoreParserOrderTest, UnknownUserIsNotRemoved)
{
    // An unknown code first logs the missing-key entry from the lookup and then the removal's own
    // warning.
    EXPECT_FALSE(store().removeUser(QStringLiteral("Nobody")));
    EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{datastoretest::missingKeyEntry(QStringLiteral("Nobody")),
                                                          storeEntry('W', QStringLiteral("Nobody"),
                                                                     QStringLiteral("removing user failed"))}));
}

// One way of pointing a user's context path at a folder that must not be deleted; the name also
// names the test instance.
struct GuardCase
{
    const char* name;
    // Prepares the case; returns the code of the user to remove.
    std::function<QString(DataStoreParserOrderTest&, SampleStore&)> prepare;
};

// gtest calls this to print the parameter, so failures show the case name instead of raw bytes.
void PrintTo(const GuardCase& guardCase, std::ostream* os)
{
    *os << guardCase.name;
}

// The using-declaration makes moveContextPath public so the case lambdas, which are not members,
// can call it through a cast of the fixture reference.
class DataStoreParserRemovalGuardTest : public DataStoreParserOrderTest, public ::testing::WithParamInterface<GuardCase>
{
public:
    using DataStoreParserOrderTest::moveContextPath;
};

// A context path that a file can carry: nothing is deleted unless it names
// a real folder of the user's own.
TEST_P(DataStoreParserRemovalGuardTest, RefusesAndDeletesNothing)
{
    const QString code = GetParam().prepare(*this, sample);
    // An ASSERT inside moveContextPath only ends that helper and the lambda still returns a code,
    // so the test checks for a fatal failure itself before going on.
    if (HasFatalFailure())
        return;
    // Snapshot of every file under the store root, compared after the refused removal to show
    // nothing was deleted anywhere.
    const QStringList before = filesBelow(sample.root.path(QStringLiteral(".")));
    EXPECT_FALSE(store().removeUser(code));
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{storeEntry('W', code, QStringLiteral("cannot remove"))});
    EXPECT_EQ(filesBelow(sample.root.path(QStringLiteral("."))), before);
    // The user stays listed.
    EXPECT_TRUE(store().getUserNames().contains(code));
}

INSTANTIATE_TEST_SUITE_P(Cases, DataStoreParserRemovalGuardTest,
                         ::testing::Values(
                             // The folder would be the user root itself, even though it is named
                             // like the user's node.
                             GuardCase{"DirectlyInTheUserRoot",
                                       [](DataStoreParserOrderTest& test, SampleStore& store) {
                                           // Adds a user coded Nested, reloads the user root,
                                           // writes a User.xml straight into the user root and
                                           // points Nested's context path at it.
                                           const QString userRoot = store.root.path(StoreRoot::mcqsUsers);
                                           store.root.writeUser(QStringLiteral("user"), QStringLiteral("Nested"));
                                           store.store().parseDataFolder(userRoot, false);
                                           store.root.write(StoreRoot::mcqsUsers + QStringLiteral("/User.xml"),
                                                            "<User/>");
                                           static_cast<DataStoreParserRemovalGuardTest&>(test).moveContextPath(
                                               QStringLiteral("Nested"), userRoot + QStringLiteral("/User.xml"));
                                           return QStringLiteral("Nested");
                                       }},
                             GuardCase{"InAFolderNotNamedLikeItsNode",
                                       [](DataStoreParserOrderTest& test, SampleStore& store) {
                                           // Points Labor's context path at OZRI's file, so the
                                           // folder it names belongs to another user.
                                           static_cast<DataStoreParserRemovalGuardTest&>(test).moveContextPath(
                                               QStringLiteral("Labor"),
                                               store.userPath(QStringLiteral("Ozri/User.xml")));
                                           return QStringLiteral("Labor");
                                       }},
                             GuardCase{"InASymbolicallyLinkedFolder",
                                       [](DataStoreParserOrderTest&, SampleStore& store) {
                                           // Moves Labor's folder under "elsewhere" and puts a
                                           // symbolic link at its old place; EXPECT is used since
                                           // a lambda returning a value cannot use ASSERT.
                                           const QString folder = store.userPath(QStringLiteral("Labor"));
                                           const QString target = store.root.path(QStringLiteral("elsewhere/Labor"));
                                           QDir().mkpath(store.root.path(QStringLiteral("elsewhere")));
                                           EXPECT_TRUE(QDir().rename(folder, target));
                                           EXPECT_TRUE(QFile::link(target, folder));
                                           return QStringLiteral("Labor");
                                       }}),
                         [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// --- The overlay of a desktop's users -----------------------------------------

class DataStoreParserOverlayTest : public DataStoreParserOrderTest
{
protected:
    // A desktop's user folder holding one user with one material and one
    // template.
    void writeDesktopUser(const QString& desktop, const QString& folder, const QString& code)
    {
        // Relative path under the desktops root, e.g. desktop "one" and folder "DeskA" give the
        // desktops root followed by one/DeskA.
        const QString base = StoreRoot::mcqsDesktops + QLatin1Char('/') + desktop + QLatin1Char('/') + folder;
        // The material and template codes are the user code with "Mat" and "Tpl" appended, so code
        // "B" gives "BMat" and "BTpl".
        ASSERT_TRUE(sample.root.write(base + QStringLiteral("/User.xml"),
                                      QStringLiteral("<User><Identification Code=\"%1\"/></User>").arg(code).toUtf8()));
        ASSERT_TRUE(sample.root.write(
            base + QStringLiteral("/Material.xml"),
            QStringLiteral("<Material><Description><Identification Code=\"%1Mat\"/></Description></Material>")
                .arg(code)
                .toUtf8()));
        ASSERT_TRUE(
            sample.root.write(base + QStringLiteral("/Template.xml"),
                              QStringLiteral("<MaterialTemplate><Identification Code=\"%1Tpl\"/></MaterialTemplate>")
                                  .arg(code)
                                  .toUtf8()));
    }
    // Absolute path of the desktop folder, as parseDataFolder takes it.
    QString desktop(const QString& name) const
    {
        return sample.root.path(StoreRoot::mcqsDesktops + QLatin1Char('/') + name);
    }
};

TEST_F(DataStoreParserOverlayTest, SecondOverlayReplacesTheFirstAndKeepsTheNormalUsers)
{
    writeDesktopUser(QStringLiteral("one"), QStringLiteral("DeskA"), QStringLiteral("A"));
    writeDesktopUser(QStringLiteral("two"), QStringLiteral("DeskB"), QStringLiteral("B"));
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));

    StoreSignalRecorder recorder(store());
    // Parsing a desktop with true clears the selection and ends with the root-data signal.
    store().parseDataFolder(desktop(QStringLiteral("one")), true);
    EXPECT_EQ(store().getSelectedUser(), QString());
    EXPECT_EQ(recorder.fired.last(), QStringLiteral("xRootData"));
    EXPECT_TRUE(recorder.fired.contains(QStringLiteral("xSelectedUser")));
    QStringList users = store().getUserNames();
    // Sorted because the test does not fix where overlay users fall in the list.
    users.sort();
    EXPECT_EQ(users, (QStringList{"A", "Extra", "Labor", "OZRI"}));

    // The second overlay drops A and adds B, leaving the normal users in place.
    store().parseDataFolder(desktop(QStringLiteral("two")), true);
    users = store().getUserNames();
    users.sort();
    EXPECT_EQ(users, (QStringList{"B", "Extra", "Labor", "OZRI"}));
    // getRootData is a QVariantMap, whose keys come out sorted, so no sort is needed; the overlay
    // node is named after its folder, DeskB, not its code.
    QStringList nodes = store().getRootData().keys();
    EXPECT_EQ(nodes, (QStringList{"DeskB", "Extra", "Labor", "Ozri"}));
    EXPECT_TRUE(sample.takeEntries().isEmpty());

    const QJsonObject overlay = sample.user(QStringLiteral("DeskB"));
    // The overlay user, its material and its template all carry the desktop flag, while a normal
    // user's node has no such key at all.
    EXPECT_EQ(overlay.value("@ContextDesktop"), QJsonValue(true));
    EXPECT_EQ(at(overlay.value("_MaterialCollection").toArray().at(0).toObject(), {"@ContextDesktop"}),
              QJsonValue(true));
    EXPECT_EQ(at(overlay.value("_TemplateCollection").toArray().at(0).toObject(), {"@ContextDesktop"}),
              QJsonValue(true));
    EXPECT_TRUE(store().getUserProperties(QStringLiteral("B"))->getFromDesktop());
    EXPECT_FALSE(store().getUserProperties(QStringLiteral("Labor"))->getFromDesktop());
    EXPECT_FALSE(sample.user(QStringLiteral("Labor")).contains("@ContextDesktop"));

    // The overlay user can be selected and lists its own material, also marked as from the
    // desktop.
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("B")));
    EXPECT_EQ(store().getMaterialNames(), QStringList{"BMat"});
    EXPECT_TRUE(store().getMaterialProperties(QStringLiteral("BMat"))->getFromDesktop());
}

} // namespace
