// A small QML view of the test's own over the desktop service of a data
// store loaded from a copy of the sample data, shown headless: it lists the
// desktops and links, selects from QML, edits a desktop's note through the
// desktop object, and edits desktops and links, writes exchange packages
// and reads them back from scripts that follow the lists through the
// service's signals.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "tests/Interfaces/DataInterface/PackageMembers.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace {

using datastoretest::StoreRoot;

const QStringList kStartLinks = {"Picture", "Manual", "Help", "Labor", "Layering", "Wash"};

class DesktopQmlViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        DataStoreParser::registerQmlTypes();
        DesktopAdmin::registerQmlTypes();
    }

    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(root.init(access));
        view.setSource(QUrl::fromLocalFile(QStringLiteral(KILN_DATA_STORE_QML_DIR "/DesktopView.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready) << qPrintable(view.errors().value(0).toString());
        view.show();
    }

    QVariant call(const char* function, const QVariant& argument = QVariant())
    {
        QVariant result;
        const bool called =
            argument.isValid() ? QMetaObject::invokeMethod(view.rootObject(), function, Q_RETURN_ARG(QVariant, result),
                                                           Q_ARG(QVariant, argument))
                               : QMetaObject::invokeMethod(view.rootObject(), function, Q_RETURN_ARG(QVariant, result));
        EXPECT_TRUE(called) << function;
        return result;
    }
    QStringList shown(const char* name) const { return view.rootObject()->property(name).toStringList(); }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
    QQuickView view{&engine, nullptr};
};

// The start-up selected "Start" from the sample collection; writing
// selectedDesktop selects "Lab" and the link rows follow.
TEST_F(DesktopQmlViewTest, ListsDesktopsAndSelectsFromQml)
{
    EXPECT_EQ(call("desktopTexts").toStringList(), (QStringList{"Start", "Lab"}));
    EXPECT_EQ(call("linkTexts").toStringList(), kStartLinks);
    EXPECT_EQ(call("selectDesktop", QStringLiteral("Lab")).toString(), QStringLiteral("Lab"));
    EXPECT_EQ(access.getDesktopAdmin()->property("selectedDesktop").toString(), QStringLiteral("Lab"));
    EXPECT_EQ(call("linkTexts").toStringList(), QStringList{"P1"});
    EXPECT_EQ(shown("shownLinks"), QStringList{"P1"});
    EXPECT_EQ(view.rootObject()->property("shownSelection").toString(), QStringLiteral("Lab"));
    EXPECT_EQ(call("linksOf", QStringLiteral("Start")).toStringList(), kStartLinks);
    EXPECT_EQ(shown("announced"), (QStringList{"links:P1", "selected:Lab"}));
}

// The note written through "currentDesktopAccess", put into the data by a
// box-out and saved, is in the desktop's file.
TEST_F(DesktopQmlViewTest, EditsTheNoteOfTheSelectedDesktop)
{
    call("selectDesktop", QStringLiteral("Lab"));
    const QString file = StoreRoot::mcqsDesktops + QStringLiteral("/Lab/Desktop.xml");
    ASSERT_FALSE(root.dir.read(file).contains("Kiln two, upper shelf"));
    EXPECT_TRUE(call("editNote", QStringLiteral("Kiln two, upper shelf")).toBool());
    EXPECT_TRUE(root.dir.read(file).contains("<Note>Kiln two, upper shelf</Note>"));
}

// A script creates, copies, renames, reorders and removes desktops and
// links; the lists it shows come from the signals alone.
TEST_F(DesktopQmlViewTest, ScriptEditsDesktopsAndLinksAndFollowsTheSignals)
{
    testsupport::QtMessageCapture messages;
    const QStringList steps = call("editingScript").toStringList();
    EXPECT_FALSE(messages.contains("Error")) << messages.messages().join('\n').toStdString();
    const QStringList expected = {
        "createDesktop=true desktops:Start,Lab,Shelf links:" + kStartLinks.join(","),
        "copyDesktop=true desktops:Start,Lab,Shelf,Shelf_copy links:" + kStartLinks.join(","),
        "renameDesktop=true desktops:Start,Lab,Bench,Shelf_copy links:" + kStartLinks.join(","),
        "select=true desktops:Start,Lab,Bench,Shelf_copy links:P1",
        "createDesktopLink=true desktops:Start,Lab,Bench,Shelf_copy links:P1,Wash",
        "copyDesktopLink=true desktops:Start,Lab,Bench,Shelf_copy links:P1,Wash,P2",
        "renameDesktopLink=true desktops:Start,Lab,Bench,Shelf_copy links:P1,Wash,P3",
        "reorderLinks=true desktops:Start,Lab,Bench,Shelf_copy links:P3,Wash,P1",
        "removeDesktopLink=true desktops:Start,Lab,Bench,Shelf_copy links:P3,P1",
        "reorderDesktops=true desktops:Lab,Start,Bench,Shelf_copy links:",
        "removeDesktop=true desktops:Lab,Start,Bench links:",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(call("desktopTexts").toStringList(), (QStringList{"Lab", "Start", "Bench"}));
    EXPECT_TRUE(call("linkTexts").toStringList().isEmpty());
    const QStringList folders =
        QDir(root.path(StoreRoot::mcqsDesktops)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(folders, (QStringList{"Lab", "Shelf", "Start"}));
}

// A script makes a user in "Lab", copies a program into Lab's user through
// the six-argument form, packs "Lab" through the two-argument form of
// exportDesktop into a stick folder, a link of "Start", and a user with
// the desktops it adds to the user's list; the packages hold what the
// script put there.
TEST_F(DesktopQmlViewTest, ScriptExportsPackagesToAStick)
{
    using desktoptest::packageMember;
    using desktoptest::packageMembers;
    const QString stick = root.path(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(stick));
    testsupport::QtMessageCapture messages;
    const QStringList steps = call("exportScript", stick).toStringList();
    EXPECT_FALSE(messages.contains("Error")) << messages.messages().join('\n').toStdString();
    const QStringList expected = {"select=true",
                                  "createUserCurrentDesktop=true",
                                  "copyProgramToCurrentDesktop=true",
                                  "exportDesktop=true",
                                  "selectStart=true",
                                  "exportDesktopLink=true",
                                  "addDesktopToUser=true",
                                  "getDesktopsFromUser=Start,Lab",
                                  "exportUserAndDesktops=true"};
    EXPECT_EQ(steps, expected);

    const QStringList labMembers = {"Desktop.xml", "Guest/", "Guest/Guest.xml", "Lab_user/", "Lab_user/Lab_mat.xml",
                                    "Lab_user/User.xml"};
    EXPECT_EQ(packageMembers(stick + "/Lab.2kxd"), labMembers);
    EXPECT_TRUE(packageMember(stick + "/Lab.2kxd", "Lab_user/Lab_mat.xml").contains("Code=\"Wash\""));
    EXPECT_EQ(packageMembers(stick + "/Help.2kxdl"), (QStringList{"Desktop.xml", "Help.html"}));
    const QString user = stick + "/Labor.2kxud";
    EXPECT_EQ(packageMembers(user), (QStringList{"Lab.2kxd", "Labor.2kxu", "Start.2kxd"}));
    EXPECT_EQ(packageMembers(packageMember(user, "Lab.2kxd")), labMembers);
    EXPECT_EQ(packageMembers(packageMember(user, "Start.2kxd")),
              (QStringList{"Desktop.xml", "Help.html", "Kiln.png", "Manual.pdf"}));
    EXPECT_EQ(packageMembers(packageMember(user, "Labor.2kxu")),
              (QStringList{"Layering.xml", "User.xml", "Zirconia.xml"}));
    EXPECT_EQ(QDir(stick).entryList(QDir::Files, QDir::Name),
              (QStringList{"Help.2kxdl", "Lab.2kxd", "Labor.2kxud"}));
    EXPECT_FALSE(QFileInfo::exists(root.path(QStringLiteral("data/tmp"))));
}

// A script exports "Lab" to the stick folder and imports it back: the
// plain import finds "Lab" and adds nothing, the name-changing import adds
// "Lab_1", and the list the view shows grows through the signals alone.
TEST_F(DesktopQmlViewTest, ScriptImportsADesktopBackFromAStick)
{
    const QString stick = root.path(QStringLiteral("media/sda1"));
    ASSERT_TRUE(QDir().mkpath(stick));
    testsupport::QtMessageCapture messages;
    const QStringList steps = call("importScript", stick).toStringList();
    EXPECT_FALSE(messages.contains("Error")) << messages.messages().join('\n').toStdString();
    const QStringList expected = {
        "exportDesktop=true desktops:Start,Lab",
        "importDesktopExists=true desktops:Start,Lab",
        "importChangeNameDesktop=true desktops:Start,Lab,Lab_1",
        "getLastChangeDesktopCode=Lab_1 desktops:Start,Lab,Lab_1",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(access.getDesktopAdmin()->property("desktopNames").toStringList(),
              (QStringList{"Start", "Lab", "Lab_1"}));
    EXPECT_FALSE(QFileInfo::exists(root.path(QStringLiteral("data/tmp"))));
}

// A script exports a link of "Start" to a stick folder and imports it into
// "Lab" with each of the three link imports; the link list the view shows
// follows through the signals alone, and the picture is in Lab's folder.
TEST_F(DesktopQmlViewTest, ScriptImportsALinkBackFromAStick)
{
    const QString stick = root.path(QStringLiteral("media/sda1"));
    ASSERT_TRUE(QDir().mkpath(stick));
    testsupport::QtMessageCapture messages;
    const QStringList steps = call("linkImportScript", stick).toStringList();
    EXPECT_FALSE(messages.contains("Error")) << messages.messages().join('\n').toStdString();
    const QStringList expected = {
        "exportDesktopLink=true links:" + kStartLinks.join(","),
        "select=true links:P1",
        "importDesktopLink=true links:P1,Picture",
        "importDesktopLinkExists=true links:P1,Picture",
        "importChangeNameDesktopLink=true links:P1,Picture,Picture_1",
        "importReplaceDesktopLink=true links:P1,Picture,Picture_1",
        "importIntoAnotherDesktop=true links:P1,Picture,Picture_1",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(call("linkTexts").toStringList(), (QStringList{"P1", "Picture", "Picture_1"}));
    const QString lab = StoreRoot::mcqsDesktops + QStringLiteral("/Lab/");
    EXPECT_EQ(root.dir.read(lab + "Kiln.png"), root.dir.read(StoreRoot::mcqsDesktops + "/Start/Kiln.png"));
    EXPECT_EQ(root.dir.read(lab + "Desktop.xml").count("Path=\"Kiln.png\""), 2);
    EXPECT_FALSE(QFileInfo::exists(root.path(QStringLiteral("data/tmp"))));
}

} // namespace
