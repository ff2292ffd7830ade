// The desktop service's selection of desktops and links over the sample
// users and real desktop folders below a temporary root.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using desktoptest::link;
using desktoptest::writeDesktop;
using testsupport::ExpectedEntry;

// Desktop folders relative to the temporary root.
const QString kDesktops = QStringLiteral("data/desktop");

// The fixture loads the sample system and two desktops with Alpha selected. It then records every
// signal's name in fired, in emission order.
class DesktopSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sample system supplies the users, materials and programs the store selections below
        // refer to.
        root.copySampleSystem();
        ASSERT_TRUE(writeDesktop(root, "A", "Alpha", 1, {link("L1", 2, "pic", "a.png"), link("L2", 1, "user", "Labor")}));
        ASSERT_TRUE(writeDesktop(root, "B", "Beta", 2, {link("B1", 1, "pdf", "b.pdf")}));
        ASSERT_TRUE(root.write(kDesktops + "/DesktopCollection.xml",
                               "<DesktopCollection><Selected Desktop=\"Alpha\"/></DesktopCollection>"));
        // Loading happens in SetUp, so each test starts with Alpha selected.
        ASSERT_TRUE(root.init(access));
        ASSERT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Alpha"));
        // Connected after init, so signals emitted while loading are not recorded.
        record(&DesktopAdmin::xRootData, "xRootData");
        record(&DesktopAdmin::xDesktopNames, "xDesktopNames");
        record(&DesktopAdmin::xSelectedDesktop, "xSelectedDesktop");
        record(&DesktopAdmin::xDesktopLinkNames, "xDesktopLinkNames");
        record(&DesktopAdmin::xSelectedDesktopLink, "xSelectedDesktopLink");
    }

    void record(void (DesktopAdmin::*signal)(), const QString& name)
    {
        // receiver is the context object; the connections end when it is destroyed with the
        // fixture.
        QObject::connect(admin(), signal, &receiver, [this, name] { fired << name; });
    }

    DesktopAdmin* admin() { return access.getDesktopAdmin(); }
    DataStoreParser* store() { return access.getDataStoreParser(); }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
    QObject receiver;
    QStringList fired;
};

TEST_F(DesktopSelectionTest, SelectingEmitsLinkNamesThenSelection)
{
    EXPECT_TRUE(admin()->setProperty("selectedDesktop", QStringLiteral("Beta")));
    // The link names change before the selection signal.
    EXPECT_EQ(fired, (QStringList{"xDesktopLinkNames", "xSelectedDesktop"}));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), QStringList{"B1"});
    fired.clear();
    // Selecting the desktop that is already selected emits nothing.
    EXPECT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Beta")));
    EXPECT_TRUE(fired.isEmpty());
    QString path;
    EXPECT_TRUE(admin()->getSelectedDesktopPath(path));
    // The path names the desktop's folder "B", not its code "Beta".
    EXPECT_EQ(path, root.path(kDesktops) + "/B");
    // The new selection is written to the collection file.
    EXPECT_TRUE(root.dir.read(kDesktops + "/DesktopCollection.xml").contains("Beta"));
}

// The leaving desktop remembers its order and the store's selection.
TEST_F(DesktopSelectionTest, LeavingDesktopKeepsTheStoreSelection)
{
    ASSERT_TRUE(store()->setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store()->setSelectedMaterial(QStringLiteral("Layering")));
    ASSERT_TRUE(store()->setSelectedProgram(QStringLiteral("Wash")));
    ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Beta")));
    // The file of the desktop being left records the store's user, material and program, and the
    // desktop's order.
    const QByteArray file = root.dir.read(kDesktops + "/A/Desktop.xml");
    EXPECT_TRUE(file.contains("User=\"Labor\"")) << file.constData();
    EXPECT_TRUE(file.contains("Material=\"Layering\"")) << file.constData();
    EXPECT_TRUE(file.contains("Program=\"Wash\"")) << file.constData();
    EXPECT_TRUE(file.contains("Order=\"1\"")) << file.constData();

    // The user is cleared so that re-entering Alpha can be seen to restore "Labor" from its file.
    ASSERT_TRUE(store()->setSelectedUser(QString()));
    ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Alpha")));
    EXPECT_EQ(store()->getSelectedUser(), QStringLiteral("Labor"));
}

// A case: a name, a call that must return false, the signals in emission order, and an entry the
// log must contain.
struct UnknownCase
{
    const char* name;
    bool (*call)(DesktopAdmin&);
    QStringList signalsFired;
    ExpectedEntry entry;
};

void PrintTo(const UnknownCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopUnknownSelectionTest : public DesktopSelectionTest, public ::testing::WithParamInterface<UnknownCase>
{
};

// Unknown codes deselect and report.
TEST_P(DesktopUnknownSelectionTest, DeselectsAndReports)
{
    // A link is selected first, so each case can show that it is cleared.
    ASSERT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L1")));
    fired.clear();
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(GetParam().call(*admin()));
    EXPECT_EQ(fired, GetParam().signalsFired);
    EXPECT_TRUE(loggedEntries(messages.messages()).contains(GetParam().entry));
    EXPECT_TRUE(admin()->property("selectedDesktopLink").toString().isEmpty());
}

// An unknown desktop emits the link, link-name and selection signals in that order. An unknown
// link emits only the link signal.
INSTANTIATE_TEST_SUITE_P(
    Codes, DesktopUnknownSelectionTest,
    ::testing::Values(
        UnknownCase{"Desktop", [](DesktopAdmin& admin) { return admin.setSelectedDesktop(QStringLiteral("Nope")); },
                    {"xSelectedDesktopLink", "xDesktopLinkNames", "xSelectedDesktop"},
                    desktopEntry('E', 36, "Nope", "failed to find")},
        UnknownCase{"Link", [](DesktopAdmin& admin) { return admin.setSelectedDesktopLink(QStringLiteral("Nope")); },
                    {"xSelectedDesktopLink"},
                    desktopEntry('E', 36, "Nope", "failed to find the desktop link")}),
    [](const ::testing::TestParamInfo<UnknownCase>& info) { return info.param.name; });

TEST_F(DesktopSelectionTest, SelectedDesktopIsValidated)
{
    // Alpha, selected in SetUp, passes.
    EXPECT_TRUE(admin()->validateSelectedDesktop());
    ASSERT_TRUE(admin()->setSelectedDesktop(QString()));
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->validateSelectedDesktop());
    EXPECT_EQ(loggedEntries(messages.messages()),
              QList<ExpectedEntry>{desktopEntry('W', 26, "?", "no desktop selected")});
}

TEST_F(DesktopSelectionTest, LinkSelectionAddressesTheLinkElement)
{
    EXPECT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L2")));
    // Only the link signal fires; the desktop selection is unchanged.
    EXPECT_EQ(fired, QStringList{"xSelectedDesktopLink"});
    AutoGenIf_Link* const link = admin()->getCurrentDesktopLink();
    EXPECT_EQ(link->getDesktopListLinkDescriptionIdentificationCode(), QStringLiteral("L2"));
    EXPECT_EQ(link->getResourceIndex(), 1);
    // L2 lives in desktop folder "A". getDesktopNode maps a code to its folder name and gives
    // empty text for an unknown code.
    EXPECT_EQ(admin()->getDesktopLinkProperties(QStringLiteral("L2"))->getNode(), QStringLiteral("A"));
    EXPECT_EQ(admin()->getDesktopNode(QStringLiteral("Beta")), QStringLiteral("B"));
    EXPECT_TRUE(admin()->getDesktopNode(QStringLiteral("Nope")).isEmpty());
}

// The empty text saves the leaving desktop, clears the store's user and
// emits both selection signals; a desktop without links lists none.
TEST_F(DesktopSelectionTest, DeselectingSavesAndClears)
{
    ASSERT_TRUE(store()->setSelectedUser(QStringLiteral("Labor")));
    // Overwritten, so the leaving save is visible in the file.
    ASSERT_TRUE(root.write(kDesktops + "/A/Desktop.xml", "overwritten"));
    fired.clear();
    EXPECT_TRUE(admin()->setSelectedDesktop(QString()));
    EXPECT_EQ(fired, (QStringList{"xDesktopLinkNames", "xSelectedDesktop"}));
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("User=\"Labor\""));
    // Deselecting clears the store's user.
    EXPECT_TRUE(store()->getSelectedUser().isEmpty());
    EXPECT_TRUE(admin()->property("desktopLinkNames").toStringList().isEmpty());

    // A new desktop without links, selected to show an empty link list.
    ASSERT_TRUE(admin()->createDesktop(QStringLiteral("Empty")));
    EXPECT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Empty")));
    EXPECT_TRUE(admin()->property("desktopLinkNames").toStringList().isEmpty());
}

// The link selected again changes nothing; the empty text deselects with
// the signal; the getters give none for empty or unknown codes.
TEST_F(DesktopSelectionTest, LinkSelectionCases)
{
    ASSERT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L1")));
    fired.clear();
    // Selecting the same link again emits nothing.
    EXPECT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L1")));
    EXPECT_TRUE(fired.isEmpty());
    EXPECT_TRUE(admin()->setProperty("selectedDesktopLink", QString()));
    EXPECT_EQ(fired, QStringList{"xSelectedDesktopLink"});
    EXPECT_TRUE(admin()->property("selectedDesktopLink").toString().isEmpty());
    EXPECT_EQ(admin()->getDesktopLinkProperties(QString()), nullptr);
    // B1 is a link of Beta; with Alpha selected, looking it up gives nullptr.
    EXPECT_EQ(admin()->getDesktopLinkProperties(QStringLiteral("B1")), nullptr);
    EXPECT_EQ(admin()->getDesktopProperties(QString()), nullptr);
    EXPECT_EQ(admin()->getDesktopProperties(QStringLiteral("Nope")), nullptr);
    EXPECT_EQ(admin()->getDesktopProperties(QStringLiteral("Beta"))->getNode(), QStringLiteral("B"));
    EXPECT_TRUE(admin()->getDesktopNode(QString()).isEmpty());
}

// Removing the selected link selects the desktop anew without the leaving
// step: the store's user returns to the one the desktop remembers, the
// collection is written again and no link stays selected.
TEST_F(DesktopSelectionTest, RemovedLinkReselectsTheDesktop)
{
    // A round trip through Beta stores "Labor" in Alpha's file; the user is then cleared.
    ASSERT_TRUE(store()->setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Beta")));
    ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Alpha")));
    ASSERT_EQ(store()->getSelectedUser(), QStringLiteral("Labor"));
    ASSERT_TRUE(store()->setSelectedUser(QString()));
    ASSERT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L2")));
    // A stale collection makes a rewrite visible.
    ASSERT_TRUE(root.write(kDesktops + "/DesktopCollection.xml", "stale"));
    // Alpha's file is kept to show that no leaving save rewrites it.
    const QByteArray alphaFile = root.dir.read(kDesktops + "/A/Desktop.xml");
    fired.clear();
    EXPECT_TRUE(admin()->removeDesktopLink(QStringLiteral("L2")));
    // The user comes back from Alpha's file.
    EXPECT_EQ(store()->getSelectedUser(), QStringLiteral("Labor"));
    EXPECT_TRUE(root.dir.read(kDesktops + "/DesktopCollection.xml").contains("Alpha"));
    EXPECT_EQ(root.dir.read(kDesktops + "/A/Desktop.xml"), alphaFile);
    EXPECT_TRUE(admin()->property("selectedDesktopLink").toString().isEmpty());
    // Only L1 is left in Alpha's link list.
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), QStringList{"L1"});
    EXPECT_TRUE(fired.contains("xSelectedDesktop"));
}

} // namespace
