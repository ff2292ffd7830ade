// The desktop service's start-up load over real desktop folders below a
// temporary root, through the data store's start-up.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "panel/DebugHelper.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQmlEngine>

#include <memory>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using desktoptest::link;
using desktoptest::writeDesktop;

// One start-up variant: the GuiType written to the settings, whether "DesktopCollection.xml"
// exists, and the selected desktop and link names the service is then expected to expose.
struct StartUpCase
{
    const char* name;
    int guiType;
    bool collection;
    QString selected;
    QStringList linkNames;
};

// GoogleTest calls this to print a parameter in failure messages, so a failing case shows only its
// short name.
void PrintTo(const StartUpCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each test gets a fresh temporary root, engine and data store access. `access` is declared after
// `engine` because it is built with the engine's address, so it is constructed after it and
// destroyed before it.
class DesktopStartUpTest : public ::testing::TestWithParam<StartUpCase>
{
protected:
    // A (Alpha, 1), B (Beta, 2), C without "Desktop.xml", a symbolic link
    // to A, the hidden ".G" (Gamma, 3).
    void writeMainRoot()
    {
        // The Alpha list is later expected as {"L3", "L1"}: ordered by the number argument (L3 1,
        // L1 2), with L2, the link given `true`, not listed.
        ASSERT_TRUE(writeDesktop(root, "A", "Alpha", 1,
                                 {link("L1", 2, "pic", "a.png"), link("L2", 3, "pdf", "b.pdf", true),
                                  link("L3", 1, "html", "c.html")}));
        ASSERT_TRUE(writeDesktop(root, "B", "Beta", 2, {link("B1", 1, "user", "Labor"), link("B2", 2, "pic", "x.png", true)}));
        // C has files but no "Desktop.xml", so it must not show up among the desktop names.
        ASSERT_TRUE(root.write(StoreRoot::mcqsDesktops + "/C/readme.txt", "no desktop"));
        // D points at A; "Alpha" is expected only once in the names, so the link is not loaded as
        // a second desktop.
        ASSERT_TRUE(QFile::link(root.path(StoreRoot::mcqsDesktops + "/A"), root.path(StoreRoot::mcqsDesktops + "/D")));
        // The hidden folder is still read: "Gamma" appears third in every case.
        ASSERT_TRUE(writeDesktop(root, ".G", "Gamma", 3, {}));
    }

    DesktopAdmin* admin() { return access.getDesktopAdmin(); }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

TEST_P(DesktopStartUpTest, LoadsEveryDesktopFolder)
{
    const StartUpCase& c = GetParam();
    writeMainRoot();
    // GuiType 0 with a collection file still yields no selection and no link names (the "GuiType0"
    // case).
    ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>%1</GuiType>").arg(c.guiType)));
    if (c.collection) {
        ASSERT_TRUE(root.write(StoreRoot::mcqsDesktops + "/DesktopCollection.xml",
                               "<DesktopCollection><Selected Desktop=\"Beta\"/></DesktopCollection>"));
    }
    // Runs the data store start-up, which performs the desktop service's load over the folders
    // written above.
    ASSERT_TRUE(root.init(access));

    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(admin()->property("hasDesktopHierarchy").toBool(), c.collection);
    EXPECT_EQ(admin()->property("selectedDesktop").toString(), c.selected);
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), c.linkNames);
    // The service is registered as the parser's upper admin only when the collection file was
    // present at start-up.
    EXPECT_EQ(access.getDataStoreParser()->upperAdmin() == admin(), c.collection);
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Alpha"), (QStringList{"L3", "L1"}));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Beta"), QStringList{"B1"});
    EXPECT_TRUE(admin()->getLinkListByDesktopCode("Gamma").isEmpty());
    EXPECT_EQ(admin()->property("allowedResourceTypes").toStringList(),
              (QStringList{"pic", "pdf", "html", "user", "material", "program"}));
}

// The lambda turns each case's name into the test name suffix, e.g.
// "Roots/DesktopStartUpTest.LoadsEveryDesktopFolder/GuiType1".
INSTANTIATE_TEST_SUITE_P(Roots, DesktopStartUpTest,
                         ::testing::Values(StartUpCase{"GuiType1", 1, true, "Beta", {"B1"}},
                                           StartUpCase{"GuiType0", 0, true, QString(), {}},
                                           StartUpCase{"NoCollection", 1, false, QString(), {}}),
                         [](const ::testing::TestParamInfo<StartUpCase>& info) { return info.param.name; });

// Without the collection file the first selection registers the service
// and writes the file.
TEST_F(DesktopStartUpTest, FirstSelectionWritesTheCollection)
{
    writeMainRoot();
    ASSERT_TRUE(root.init(access));
    // With no collection file at start-up nothing is registered yet.
    ASSERT_EQ(access.getDataStoreParser()->upperAdmin(), nullptr);
    EXPECT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Alpha")));
    EXPECT_EQ(access.getDataStoreParser()->upperAdmin(), admin());
    // Selecting writes the collection file naming the selection.
    EXPECT_TRUE(root.dir.read(StoreRoot::mcqsDesktops + "/DesktopCollection.xml").contains("Alpha"));
    // Alpha's links again come out as L3 then L1, with L2 omitted.
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"L3", "L1"}));
}

// Faulty roots: two folders with one code, an unreadable "Desktop.xml",
// equal orders.
TEST_F(DesktopStartUpTest, FaultyFoldersAreLeftOut)
{
    // Two folders use the code Eta: A with order 5 and B with order 1. Only A's is expected to be
    // kept (getDesktopNode gives "A"), and B is logged as "missed to add".
    ASSERT_TRUE(writeDesktop(root, "A", "Eta", 5, {}));
    ASSERT_TRUE(writeDesktop(root, "B", "Eta", 1, {}));
    // C and D share order 4; the expected list puts Beta before Zeta, and Eta (order 5) last.
    ASSERT_TRUE(writeDesktop(root, "C", "Zeta", 4, {}));
    ASSERT_TRUE(writeDesktop(root, "D", "Beta", 4, {}));
    // A truncated XML document, logged as both "failed to retrieve" and "missed to add".
    ASSERT_TRUE(root.write(StoreRoot::mcqsDesktops + "/E/Desktop.xml", "<Desktop><Description"));
    // Installed before `init` so that the messages logged during the load are captured.
    testsupport::QtMessageCapture messages;
    ASSERT_TRUE(root.init(access));

    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Beta", "Zeta", "Eta"}));
    EXPECT_EQ(admin()->getDesktopNode("Eta"), QStringLiteral("A"));
    // Rejected folders still appear in the folder tree even though their desktops are not listed.
    EXPECT_TRUE(admin()->desktopsTree().contains("E"));
    EXPECT_TRUE(admin()->desktopsTree().contains("B"));
    const auto entries = loggedEntries(messages.messages());
    EXPECT_TRUE(entries.contains(desktopEntry('E', 36, "B", "missed to add")));
    EXPECT_TRUE(entries.contains(desktopEntry('E', 36, "E", "failed to retrieve")));
    EXPECT_TRUE(entries.contains(desktopEntry('E', 36, "E", "missed to add")));
}

// A service leaving before the data store takes itself out of it.
TEST_F(DesktopStartUpTest, DestroyedServiceLeavesTheStore)
{
    writeMainRoot();
    ASSERT_TRUE(root.init(access));
    // Written after start-up, so only the second service, which loads afterwards, finds the file
    // and registers itself.
    ASSERT_TRUE(root.write(StoreRoot::mcqsDesktops + "/DesktopCollection.xml",
                           "<DesktopCollection><Selected Desktop=\"Beta\"/></DesktopCollection>"));
    EventLog log(false);
    // A second service on the same parser. Its load below replaces the first service as the upper
    // admin.
    auto other = std::make_unique<DesktopAdmin>(access.getDataStoreParser(), &log);
    other->loadDesktopHierarchy(root.path(StoreRoot::mcqsDesktops));
    ASSERT_EQ(access.getDataStoreParser()->upperAdmin(), other.get());
    // Destroying the service must clear the parser's pointer to it; otherwise upperAdmin would be
    // left pointing at a deleted object.
    other.reset();
    EXPECT_EQ(access.getDataStoreParser()->upperAdmin(), nullptr);
}

// The empty root name is traced with the debug flag (process-wide, so in
// a child).
TEST_F(DesktopStartUpTest, EmptyRootIsTraced)
{
    // The debug flag is process-wide, so it is set in a child process to keep it out of later
    // tests. hangBoundMs limits how long the child may run.
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [this] {
            // Restores Qt's default handler so the trace goes to the child's stderr, which arrives
            // in `child.errors`.
            qInstallMessageHandler(nullptr);
            DebugHelper::instance()->setDebuggingActivated(true);
            EventLog log(false);
            DesktopAdmin traced(access.getDataStoreParser(), &log);
            traced.loadDesktopHierarchy(QString());
            // Exit code 0 means the empty root name produced no desktops.
            return traced.property("desktopNames").toStringList().isEmpty() ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_TRUE(QString::fromLocal8Bit(child.errors).contains("NO DESKTOP HIERARCHY (empty folder name)"));
}

} // namespace
