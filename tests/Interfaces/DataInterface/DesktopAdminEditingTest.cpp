// The desktop service's creation and removal of desktops and links over
// real desktop folders below a temporary root.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QQmlEngine>

#include <algorithm>
#include <functional>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using desktoptest::link;
using desktoptest::writeDesktop;

const QString kDesktops = QStringLiteral("data/desktop");

class DesktopEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
        ASSERT_TRUE(writeDesktop(root, "A", "Alpha", 1,
                                 {link("L1", 1, "pic", "a.png"), link("L2", 2, "pdf", "b.pdf"),
                                  link("L3", 3, "html", "c.html")}));
        ASSERT_TRUE(writeDesktop(root, "B", "Beta", 2, {link("B1", 1, "pic", "b.png")}));
        ASSERT_TRUE(root.write(kDesktops + "/DesktopCollection.xml",
                               "<DesktopCollection><Selected Desktop=\"Alpha\"/></DesktopCollection>"));
        ASSERT_TRUE(root.init(access));
    }

    QStringList desktopFolders() const
    {
        return QDir(root.path(kDesktops)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Every entry below the temporary folder, files and folders.
    QStringList allEntries() const
    {
        QStringList entries;
        QDirIterator it(root.dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
        entries.sort();
        return entries;
    }

    DesktopAdmin* admin() { return access.getDesktopAdmin(); }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// A new desktop gets its folder, a file valid for the next start-up and the
// next order number; a taken code is made unique, the folder name follows.
TEST_F(DesktopEditingTest, CreatedDesktopsGetFolders)
{
    ASSERT_TRUE(root.write(kDesktops + "/Gamma/readme.txt", "taken"));
    EXPECT_TRUE(admin()->createDesktop(QStringLiteral("Gamma")));
    EXPECT_TRUE(admin()->createDesktop(QStringLiteral("Beta")));
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Alpha", "Beta", "Gamma", "Beta_1"}));
    EXPECT_EQ(admin()->getDesktopNode("Gamma"), QStringLiteral("Gamma0"));
    EXPECT_EQ(admin()->getDesktopNode("Beta_1"), QStringLiteral("Beta_1"));
    EXPECT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Alpha"));

    QQmlEngine nextEngine;
    DataStoreAccess next(&nextEngine);
    ASSERT_TRUE(root.init(next));
    EXPECT_EQ(next.getDesktopAdmin()->property("desktopNames").toStringList(),
              (QStringList{"Alpha", "Beta", "Gamma", "Beta_1"}));
}

struct BadCodeCase
{
    const char* name;
    QString code;
};

void PrintTo(const BadCodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopBadCodeTest : public DesktopEditingTest, public ::testing::WithParamInterface<BadCodeCase>
{
};

// Codes that cannot be folder names make nothing, neither as a new
// desktop nor as a copy.
TEST_P(DesktopBadCodeTest, CreatesNothing)
{
    const QStringList before = allEntries();
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->createDesktop(GetParam().code));
    EXPECT_FALSE(admin()->copyDesktop(GetParam().code, QStringLiteral("Alpha")));
    EXPECT_EQ(allEntries(), before);
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Alpha", "Beta"}));
    const auto refused = desktopEntry('E', 26, GetParam().code, "invalid file or folder name");
    EXPECT_EQ(loggedEntries(messages.messages()), (QList<testsupport::ExpectedEntry>{refused, refused}));
}

INSTANTIATE_TEST_SUITE_P(Codes, DesktopBadCodeTest,
                         ::testing::Values(BadCodeCase{"Parent", QStringLiteral("../evil")},
                                           BadCodeCase{"Separator", QStringLiteral("a/b")},
                                           BadCodeCase{"Hidden", QStringLiteral(".x")},
                                           BadCodeCase{"TooLong", QString(101, QLatin1Char('c'))}),
                         [](const ::testing::TestParamInfo<BadCodeCase>& info) { return info.param.name; });

// A new desktop that cannot be made leaves no folder behind.
struct FailedCreateCase
{
    const char* name;
    // The desktops root of the start-up, prepared.
    std::function<QString(const StoreRoot&)> prepare;
    // After the start-up, before the creation.
    std::function<void(const QString& desktops)> change;
    QString code;
    testsupport::ExpectedEntry entry;
};

void PrintTo(const FailedCreateCase& c, std::ostream* os)
{
    *os << c.name;
}

// A desktops root so deep that a folder named like the code still fits
// into a path, but not that folder's "Desktop.xml" while it is written.
QString deepDesktopsRoot(const StoreRoot& root, int codeLength)
{
    const int pathMax = 4096;
    const int wanted = pathMax - 1 - codeLength - 8;
    QString folder = root.path(QStringLiteral("deep"));
    while (folder.size() < wanted)
        folder += QLatin1Char('/') + QString(std::min(200, wanted - folder.size() - 1), QLatin1Char('d'));
    return QDir().mkpath(folder) ? folder : QString();
}

const QString kLongCode(40, QLatin1Char('C'));

class DesktopFailedCreateTest : public ::testing::TestWithParam<FailedCreateCase>
{
};

TEST_P(DesktopFailedCreateTest, LeavesNoFolder)
{
    const FailedCreateCase& c = GetParam();
    StoreRoot root;
    ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
    const QString desktops = c.prepare(root);
    ASSERT_FALSE(desktops.isEmpty());
    QQmlEngine engine;
    DataStoreAccess access(&engine);
    ASSERT_TRUE(access.init(root.path(StoreRoot::mcqsSchemes), QString(), QString(), root.path(StoreRoot::mcqsSettings),
                            root.path(StoreRoot::mcqsUsers), desktops, 0));
    c.change(desktops);
    const QStringList names = access.getDesktopAdmin()->property("desktopNames").toStringList();
    const QStringList before = QDir(desktops).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(access.getDesktopAdmin()->createDesktop(c.code));
    EXPECT_EQ(QDir(desktops).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(access.getDesktopAdmin()->property("desktopNames").toStringList(), names);
    EXPECT_TRUE(loggedEntries(messages.messages()).contains(c.entry));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DesktopFailedCreateTest,
    ::testing::Values(
        FailedCreateCase{"FileNotWritten",
                         [](const StoreRoot& root) { return deepDesktopsRoot(root, kLongCode.size()); },
                         [](const QString&) {}, kLongCode,
                         desktopEntry('E', 36, kLongCode, "failed to create")},
        // The desktop of the folder Lab_1 is listed, its folder gone.
        FailedCreateCase{"FolderNameInTheTree",
                         [](const StoreRoot& root) {
                             return writeDesktop(root, "Lab_1", "Lab", 1, {}) ? root.path(kDesktops) : QString();
                         },
                         [](const QString& desktops) { QDir(desktops + QStringLiteral("/Lab_1")).removeRecursively(); },
                         QStringLiteral("Lab"),
                         desktopEntry('E', 36, "Lab_1", "desktop code has already been a JSON key!")}),
    [](const ::testing::TestParamInfo<FailedCreateCase>& info) { return std::string(info.param.name); });

// Removing the selected desktop deletes its folder and deselects without
// writing the deleted file back.
TEST_F(DesktopEditingTest, RemovedDesktopIsNotWrittenBack)
{
    EXPECT_TRUE(admin()->removeDesktop(QStringLiteral("Alpha")));
    EXPECT_EQ(desktopFolders(), QStringList{"B"});
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), QStringList{"Beta"});
    EXPECT_TRUE(admin()->property("selectedDesktop").toString().isEmpty());
    EXPECT_TRUE(admin()->getLinkListByDesktopCode("Alpha").isEmpty());
    EXPECT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Beta")));
    EXPECT_FALSE(root.dir.exists(kDesktops + "/A"));
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->removeDesktop(QStringLiteral("Alpha")));
    EXPECT_TRUE(loggedEntries(messages.messages())
                    .contains(desktopEntry('W', 36, "Alpha", "removing desktop failed")));
}

// A removed link leaves the lists at once and the file with the next save;
// the next start-up lists the others with their new indexes.
TEST_F(DesktopEditingTest, RemovedLinkLeavesTheFileWhenSaved)
{
    ASSERT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L3")));
    EXPECT_TRUE(admin()->removeDesktopLink(QStringLiteral("L2")));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"L1", "L3"}));
    EXPECT_EQ(admin()->property("selectedDesktopLink").toString(), QStringLiteral("L3"));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Alpha"), (QStringList{"L1", "L3"}));
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("L2"));
    EXPECT_TRUE(admin()->saveSelectedDesktop());
    EXPECT_FALSE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("L2"));

    QQmlEngine nextEngine;
    DataStoreAccess next(&nextEngine);
    ASSERT_TRUE(root.init(next));
    EXPECT_EQ(next.getDesktopAdmin()->property("desktopLinkNames").toStringList(), (QStringList{"L1", "L3"}));
    EXPECT_EQ(next.getDesktopAdmin()->getDesktopLinkProperties(QStringLiteral("L3"))->getLevelAIndex(), 1);
}

// A copy takes the folder with every file, gets the order number of the
// desktop count (a tie with the desktop created before it, sorted by
// code) and a code made unique; its links reach the map at the next
// start-up.
TEST_F(DesktopEditingTest, CopiedDesktopTakesTheCount)
{
    ASSERT_TRUE(root.write(kDesktops + "/A/a.png", "picture"));
    EXPECT_TRUE(admin()->createDesktop(QStringLiteral("Gamma")));
    EXPECT_TRUE(admin()->copyDesktop(QStringLiteral("Alpha"), QStringLiteral("Alpha")));
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Alpha", "Beta", "Alpha_1", "Gamma"}));
    EXPECT_EQ(admin()->getDesktopProperties("Alpha_1")->getOrder(), 3u);
    EXPECT_EQ(admin()->getDesktopNode("Alpha_1"), QStringLiteral("Alpha_1"));
    EXPECT_EQ(root.dir.read(kDesktops + "/Alpha_1/a.png"), QByteArray("picture"));
    EXPECT_TRUE(root.dir.read(kDesktops + "/Alpha_1/Desktop.xml").contains("Code=\"Alpha_1\""));
    EXPECT_TRUE(admin()->getLinkListByDesktopCode("Alpha_1").isEmpty());

    QQmlEngine nextEngine;
    DataStoreAccess next(&nextEngine);
    ASSERT_TRUE(root.init(next));
    EXPECT_EQ(next.getDesktopAdmin()->getLinkListByDesktopCode("Alpha_1"), (QStringList{"L1", "L2", "L3"}));
}

// From 1000 desktops on no copy is made; a new desktop still is.
TEST(DesktopCopyLimitTest, RefusedFromAThousandDesktops)
{
    StoreRoot root;
    ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(writeDesktop(root, QString::number(i), QStringLiteral("D%1").arg(i), i + 1, {}));
    QQmlEngine engine;
    DataStoreAccess access(&engine);
    ASSERT_TRUE(root.init(access));
    DesktopAdmin* const admin = access.getDesktopAdmin();
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin->copyDesktop(QStringLiteral("Copy"), QStringLiteral("D0")));
    EXPECT_EQ(loggedEntries(messages.messages()),
              QList<testsupport::ExpectedEntry>{
                  desktopEntry('W', 26, "Copy", "maximal number of possible desktops reached")});
    EXPECT_FALSE(root.dir.exists(kDesktops + "/Copy"));
    EXPECT_TRUE(admin->createDesktop(QStringLiteral("New")));
    EXPECT_EQ(admin->property("desktopNames").toStringList().size(), 1001);
}

// The order of desktopNames becomes the order numbers in memory; desktops
// left out are deleted with their folders, and no desktop stays selected.
TEST_F(DesktopEditingTest, WrittenDesktopNamesRemoveTheOthers)
{
    ASSERT_TRUE(admin()->createDesktop(QStringLiteral("Gamma")));
    const QByteArray gammaFile = root.dir.read(kDesktops + "/Gamma/Desktop.xml");
    EXPECT_TRUE(admin()->setProperty("desktopNames", QStringList{"Gamma", "Beta"}));
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Gamma", "Beta"}));
    EXPECT_TRUE(admin()->property("selectedDesktop").toString().isEmpty());
    EXPECT_EQ(desktopFolders(), (QStringList{"B", "Gamma"}));
    EXPECT_EQ(root.dir.read(kDesktops + "/Gamma/Desktop.xml"), gammaFile);
    EXPECT_TRUE(admin()->saveDesktopList());

    QQmlEngine nextEngine;
    DataStoreAccess next(&nextEngine);
    ASSERT_TRUE(root.init(next));
    EXPECT_EQ(next.getDesktopAdmin()->property("desktopNames").toStringList(), (QStringList{"Gamma", "Beta"}));
}

// Removing another desktop keeps the selection.
TEST_F(DesktopEditingTest, RemovingAnotherDesktopKeepsTheSelection)
{
    EXPECT_TRUE(admin()->removeDesktop(QStringLiteral("Beta")));
    EXPECT_EQ(desktopFolders(), QStringList{"A"});
    EXPECT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"L1", "L2", "L3"}));
}

// A hand-edited tree whose node leaves the desktops root deletes nothing.
TEST_F(DesktopEditingTest, NodeOutsideTheRootIsNotRemoved)
{
    ASSERT_TRUE(admin()->createDesktop(QStringLiteral("Evil")));
    const QJsonObject document = admin()->desktopsTree().value("Evil").toObject();
    admin()->desktopsTree()[".."] = document;
    ASSERT_TRUE(admin()->desktopList().remove("Evil", true, true));
    ASSERT_TRUE(admin()->addDesktopToList(admin()->desktopList(), document, ".."));
    const QStringList before = allEntries();
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->removeDesktop(QStringLiteral("Evil")));
    EXPECT_EQ(allEntries(), before);
    EXPECT_EQ(loggedEntries(messages.messages()),
              QList<testsupport::ExpectedEntry>{desktopEntry('W', 36, "Evil", "cannot remove desktop")});
}

const QString kUserFile = QStringLiteral("system/user/U1/User.xml");

// A user whose desktop list names Alpha twice.
bool writeDesktopUser(const StoreRoot& root)
{
    return root.write(kUserFile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<User><CondDesktop>Alpha</CondDesktop>"
                                 "<CondDesktop>Beta</CondDesktop><CondDesktop>Alpha</CondDesktop>"
                                 "<Identification Code=\"U1\"/><Presentation Order=\"1\"/></User>\n");
}

class DesktopRenameTest : public DesktopEditingTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeDesktopUser(root));
        DesktopEditingTest::SetUp();
        QObject::connect(admin(), &DesktopAdmin::xSelectedDesktop, &receiver, [this] { fired << "xSelectedDesktop"; });
        QObject::connect(admin(), &DesktopAdmin::xDesktopNames, &receiver, [this] { fired << "xDesktopNames"; });
    }

    QObject receiver;
    QStringList fired;
};

// The selected desktop renamed stays selected under its new code: it saves,
// takes links and writes the new code when left. The first entry of the
// user's desktop list follows and the user is saved.
TEST_F(DesktopRenameTest, SelectedDesktopFollowsItsNewCode)
{
    testsupport::QtMessageCapture messages;
    EXPECT_TRUE(admin()->renameDesktop(QStringLiteral("Omega"), QString()));
    EXPECT_EQ(fired, (QStringList{"xSelectedDesktop", "xDesktopNames"}));
    EXPECT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Omega"));
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Omega", "Beta"}));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Omega"), (QStringList{"L1", "L2", "L3"}));
    EXPECT_TRUE(admin()->getLinkListByDesktopCode("Alpha").isEmpty());
    EXPECT_EQ(admin()->getDesktopNode("Omega"), QStringLiteral("A"));
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("Code=\"Omega\""));
    const QString user = QString::fromUtf8(root.dir.read(kUserFile));
    const int omega = user.indexOf("Omega");
    EXPECT_GE(omega, 0);
    EXPECT_LT(omega, user.indexOf("Beta"));
    EXPECT_LT(user.indexOf("Beta"), user.indexOf("Alpha"));
    for (const testsupport::ExpectedEntry& entry : loggedEntries(messages.messages()))
        EXPECT_NE(entry.code, 1) << entry.hint.toStdString();

    EXPECT_TRUE(admin()->saveSelectedDesktop());
    EXPECT_TRUE(admin()->createDesktopLink(QStringLiteral("Omega"), QStringLiteral("L4"), DesktopAdmin::LT_Pdf,
                                           QStringLiteral("d.pdf")));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"L1", "L2", "L3", "L4"}));
    EXPECT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Beta")));
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("Code=\"Omega\""));
}

// A code held by another desktop is refused; that desktop keeps its links
// and the user keeps its list.
TEST_F(DesktopRenameTest, TakenCodeIsRefused)
{
    const QByteArray user = root.dir.read(kUserFile);
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->renameDesktop(QStringLiteral("Beta"), QStringLiteral("Alpha")));
    EXPECT_TRUE(loggedEntries(messages.messages()).contains(desktopEntry('E', 26, "Alpha", "failed to replace")));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Beta"), QStringList{"B1"});
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Alpha"), (QStringList{"L1", "L2", "L3"}));
    EXPECT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(root.dir.read(kUserFile), user);
    EXPECT_TRUE(fired.isEmpty());
}

// Equal codes are a warning, and true.
TEST_F(DesktopRenameTest, EqualCodesAreSkipped)
{
    testsupport::QtMessageCapture messages;
    EXPECT_TRUE(admin()->renameDesktop(QStringLiteral("Beta"), QStringLiteral("Beta")));
    EXPECT_EQ(loggedEntries(messages.messages()),
              QList<testsupport::ExpectedEntry>{
                  desktopEntry('W', 26, "Beta", "rename: equal both new and old codes (operation skipped)")});
    EXPECT_TRUE(fired.isEmpty());
}

// A new link gets a code unique among the selected desktop's links only,
// the next order number and the type's text; it is stored and listed but
// not selected.
TEST_F(DesktopEditingTest, CreatedLinksAreUniqueWithinTheirDesktop)
{
    EXPECT_TRUE(admin()->createDesktopLink(QStringLiteral("Alpha"), QStringLiteral("L1"), DesktopAdmin::LT_Program,
                                           QStringLiteral("Labor/Layering/Wash")));
    EXPECT_TRUE(admin()->createDesktopLink(QStringLiteral("Alpha"), QStringLiteral("B1"), DesktopAdmin::LT_User,
                                           QStringLiteral("Labor")));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"L1", "L2", "L3", "L1_1", "B1"}));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Alpha"), (QStringList{"L1", "L2", "L3", "L1_1", "B1"}));
    const PresentationProperties* const created = admin()->getDesktopLinkProperties(QStringLiteral("L1_1"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getOrder(), 4u);
    EXPECT_EQ(created->getDlType(), QStringLiteral("program"));
    EXPECT_EQ(created->getDlPath(), QStringLiteral("Labor/Layering/Wash"));
    EXPECT_TRUE(admin()->property("selectedDesktopLink").toString().isEmpty());
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("Code=\"L1_1\""));

    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->createDesktopLink(QStringLiteral("Beta"), QStringLiteral("X"), DesktopAdmin::LT_Pdf,
                                            QStringLiteral("x.pdf")));
    EXPECT_EQ(loggedEntries(messages.messages()),
              QList<testsupport::ExpectedEntry>{
                  desktopEntry('E', 26, "Beta", "can proceed only for a selected desktop")});
}

// A copy within the desktop takes the array size as its order; a copy into
// another desktop changes only that desktop's file and tree; a copy into
// the selected desktop itself shows once the desktop is selected again.
TEST_F(DesktopEditingTest, CopiedLinks)
{
    EXPECT_TRUE(admin()->copyDesktopLink(QStringLiteral("Alpha"), QStringLiteral("L2"), QStringLiteral("L2")));
    const PresentationProperties* const copy = admin()->getDesktopLinkProperties(QStringLiteral("L2_1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getOrder(), 4u);
    EXPECT_EQ(copy->getDlType(), QStringLiteral("pdf"));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Alpha"), (QStringList{"L1", "L2", "L3", "L2_1"}));

    const QByteArray alphaFile = root.dir.read(kDesktops + "/A/Desktop.xml");
    EXPECT_TRUE(admin()->copyDesktopLinkAtLocation(QStringLiteral("Alpha"), QStringLiteral("L1"),
                                                   QStringLiteral("Beta"), QStringLiteral("B1")));
    EXPECT_TRUE(root.dir.read(kDesktops + "/B/Desktop.xml").contains("Code=\"B1_1\""));
    EXPECT_EQ(root.dir.read(kDesktops + "/A/Desktop.xml"), alphaFile);
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Beta"), QStringList{"B1"});

    EXPECT_TRUE(admin()->copyDesktopLinkAtLocation(QStringLiteral("Alpha"), QStringLiteral("L1"),
                                                   QStringLiteral("Alpha"), QStringLiteral("X")));
    EXPECT_FALSE(admin()->property("desktopLinkNames").toStringList().contains("X"));
    ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Beta")));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"B1", "B1_1"}));
    ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Alpha")));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"L1", "L2", "L3", "L2_1", "X"}));
}

// A rename onto another link's code is refused; a free code renames the
// link in the lists, the map and the file.
TEST_F(DesktopEditingTest, RenamedLinks)
{
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->renameDesktopLink(QStringLiteral("Alpha"), QStringLiteral("L1"), QStringLiteral("L2")));
    EXPECT_TRUE(loggedEntries(messages.messages()).contains(desktopEntry('E', 26, "L1", "failed to replace")));
    EXPECT_TRUE(admin()->renameDesktopLink(QStringLiteral("Alpha"), QStringLiteral("L1"), QStringLiteral("Z")));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"Z", "L2", "L3"}));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Alpha"), (QStringList{"Z", "L2", "L3"}));
    const QByteArray file = root.dir.read(kDesktops + "/A/Desktop.xml");
    EXPECT_TRUE(file.contains("Code=\"Z\""));
    EXPECT_FALSE(file.contains("Code=\"L1\""));
}

// The order of desktopLinkNames reaches the lists, the map and, with the
// next save, the file; links left out are marked removed.
TEST_F(DesktopEditingTest, WrittenLinkNamesReorderAndRemove)
{
    ASSERT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L1")));
    EXPECT_TRUE(admin()->setProperty("desktopLinkNames", QStringList{"L3", "L1"}));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"L3", "L1"}));
    EXPECT_TRUE(admin()->property("selectedDesktopLink").toString().isEmpty());
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Alpha"), (QStringList{"L3", "L1"}));
    EXPECT_EQ(admin()->getLinkPropertyByDesktopLinkCode("Alpha", "L3")->getOrder(), 1u);
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("L2"));
    EXPECT_TRUE(admin()->saveSelectedDesktop());

    QQmlEngine nextEngine;
    DataStoreAccess next(&nextEngine);
    ASSERT_TRUE(root.init(next));
    EXPECT_EQ(next.getDesktopAdmin()->property("desktopLinkNames").toStringList(), (QStringList{"L3", "L1"}));
}

} // namespace
