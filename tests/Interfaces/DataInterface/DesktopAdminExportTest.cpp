// The desktop exchange packages written over a copy of the sample data
// (settings, users and the sample desktops "Start" and "Lab"), with the
// staging root below the temporary root: the packages' members, the
// failures with their reports and what they leave of the staging root, and
// the export's refusals of paths and names that would leave their folders.

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/PackageMembers.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

#include <functional>

#include <unistd.h>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using desktoptest::packageMember;
using desktoptest::packageMembers;
using desktoptest::tarMembers;
using testsupport::ExpectedEntry;

const QString kDesktops = QStringLiteral("data/desktop");
const QString kListSource = QStringLiteral("Interfaces/DataInterface/OZRISortedList");

// A list's report of a code it does not hold.
ExpectedEntry keyMissed(const QString& key)
{
    return ExpectedEntry{'W', 30, kListSource, key, QStringLiteral("key missed")};
}

// A report of the data store.
ExpectedEntry storeEntry(char level, const QString& key, const QString& hint)
{
    return ExpectedEntry{level, 26, QStringLiteral("Interfaces/DataInterface/DataStoreParser"), key, hint};
}

class DesktopExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(root.init(access));
        ASSERT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Start"));
        ASSERT_TRUE(QDir().mkpath(stick()));
    }

public:
    DesktopAdmin* admin() { return access.getDesktopAdmin(); }
    DataStoreParser* store() { return access.getDataStoreParser(); }

    // The folder QML names as the destination.
    QString stick() const { return root.path(QStringLiteral("media/stick")); }
    // "/data/tmp" as the service reaches it.
    static QString stagingRoot() { return platform::SystemPaths::map(DataStoreArchive::unTarUserDestination); }

    // The user's desktop list, set in the users tree as the list
    // operations leave it.
    void setUserDesktops(const QString& userCode, const QStringList& desktops)
    {
        PresentationProperties* const entry = store()->userList().find(userCode, true);
        ASSERT_NE(entry, nullptr);
        QString node = entry->getNode();
        QJsonObject document = store()->userDocument(node);
        EventLog log(false);
        AutoGenIf_User user(&document, store()->engine(), &log, &node, nullptr, false, 0);
        user.boxIntoClassMemberFromDataObject();
        user.setUserCondDesktop(desktops);
        user.boxOutOfClassMemberToDataObject();
        store()->setUserDocument(node, document);
    }

    // A link of the selected desktop "Start".
    void addStartLink(const QString& code, DesktopAdmin::LinkType type, const QString& path)
    {
        ASSERT_TRUE(admin()->createDesktopLink(QStringLiteral("Start"), code, type, path));
    }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// --- The members of each kind of package ------------------------------------------

struct PackageCase
{
    const char* name;
    std::function<void(DesktopExportTest&)> prepare;
    std::function<bool(DesktopAdmin&, const QString& stick)> operation;
    bool result;
    QString package;     // in the destination folder
    QStringList members; // in archive order; none: no package
    QList<ExpectedEntry> entries;
};

void PrintTo(const PackageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopPackageTest : public DesktopExportTest, public ::testing::WithParamInterface<PackageCase>
{
};

// The package holds exactly the members, read through libarchive and GNU
// tar alike, nothing else reaches the destination, and the staging root is
// gone afterwards.
TEST_P(DesktopPackageTest, Members)
{
    const PackageCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    ASSERT_FALSE(HasFailure());
    testsupport::QtMessageCapture messages;
    EXPECT_EQ(c.operation(*admin(), stick()), c.result);
    EXPECT_EQ(loggedEntries(messages.messages()), c.entries);
    const QStringList written = QDir(stick()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (c.members.isEmpty()) {
        EXPECT_TRUE(written.isEmpty()) << written.join(' ').toStdString();
    } else {
        EXPECT_EQ(written, QStringList{c.package});
        EXPECT_EQ(packageMembers(stick() + '/' + c.package), c.members);
        EXPECT_EQ(tarMembers(stick() + '/' + c.package), c.members);
    }
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

bool exportLink(DesktopAdmin& admin, const QString& stick, const QString& code)
{
    return admin.exportDesktopLink(stick, QStringLiteral("Start"), code);
}

const QStringList kLabMembers = {"Desktop.xml", "Lab_user/", "Lab_user/Lab_mat.xml", "Lab_user/User.xml"};
const QStringList kFourMembers = {"Desktop.xml", "pic.png", "sub/", "sub/notes.txt"};

// A desktop "Four" holding its file, a picture and a sub-folder with a file.
void makeFour(DesktopExportTest& t)
{
    ASSERT_TRUE(t.admin()->createDesktop(QStringLiteral("Four")));
    ASSERT_TRUE(t.root.write(kDesktops + "/Four/pic.png", "png"));
    ASSERT_TRUE(t.root.write(kDesktops + "/Four/sub/notes.txt", "notes"));
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DesktopPackageTest,
    ::testing::Values(
        PackageCase{"DesktopFolderOfFourMembers", makeFour,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop(s, "Four"); }, true, "Four.2kxd",
                    kFourMembers, {}},
        PackageCase{"DesktopFolderOfFourMembersAsKxd2", makeFour,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop2(s, "Four"); }, true, "Four.2kxd2",
                    kFourMembers, {}},
        PackageCase{"DesktopUnderTheExportName", nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop(s, "Lab", "Mine"); }, true,
                    "Mine.2kxd", kLabMembers, {}},
        PackageCase{"DesktopUnderItsFolderName", nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop(s, "Lab", ""); }, true, "Lab.2kxd",
                    kLabMembers, {}},
        PackageCase{"PictureLink", nullptr,
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Picture"); }, true,
                    "Picture.2kxdl", {"Desktop.xml", "Kiln.png"}, {}},
        PackageCase{"PictureLinkUnderTheExportName", nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Start", "Help", "Doc"); },
                    true, "Doc.2kxdl", {"Desktop.xml", "Help.html"}, {}},
        PackageCase{"PictureLinkWithAMissingFile",
                    [](DesktopExportTest& t) { ASSERT_TRUE(QFile::remove(t.root.path(kDesktops + "/Start/Kiln.png"))); },
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Picture"); }, true,
                    "Picture.2kxdl", {"Desktop.xml"}, {}},
        PackageCase{"UserLink", nullptr, [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Labor"); },
                    true, "Labor.2kxdl", {"Desktop.xml", "Labor.2kxu"}, {}},
        PackageCase{"MaterialLink", nullptr,
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Layering"); }, true,
                    "Layering.2kxdl", {"Desktop.xml", "Layering.2kxm"}, {}},
        PackageCase{"ProgramLink", nullptr, [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Wash"); },
                    true, "Wash.2kxdl", {"Desktop.xml", "Wash.2kxp"}, {}},
        PackageCase{"ProgramLinkWithTwoParts",
                    [](DesktopExportTest& t) { t.addStartLink("Two", DesktopAdmin::LT_Program, "Labor/Layering"); },
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Two"); }, true, "Two.2kxdl",
                    {"Desktop.xml"}, {}},
        PackageCase{"UserLinkWhoseUserExportFails",
                    [](DesktopExportTest& t) { t.addStartLink("Ghost", DesktopAdmin::LT_User, "Nobody"); },
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Ghost"); }, true, "Ghost.2kxdl",
                    {"Desktop.xml"}, {keyMissed("Nobody"), storeEntry('W', "Nobody", "serialise failed")}},
        PackageCase{"ResourcePathWithAFolderPart",
                    [](DesktopExportTest& t) {
                        ASSERT_TRUE(t.root.write(kDesktops + "/Start/sub/pic.png", "png"));
                        t.addStartLink("Deep", DesktopAdmin::LT_Pictures, "sub/pic.png");
                    },
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Deep"); }, false, "", {}, {}},
        PackageCase{"LinkOfADesktopThatIsNotSelected", nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Lab", "P1"); }, false, "",
                    {},
                    {keyMissed("P1"),
                     desktopEntry('E', 26, "Lab", "missed desktoplink code key")}},
        PackageCase{"UserWithAnEmptyDesktopList", nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor"); }, true,
                    "Labor.2kxud", {"Labor.2kxu"}, {}},
        PackageCase{"UserUnderTheExportName", nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor", "Travel"); },
                    true, "Travel.2kxud", {"Labor.2kxu"}, {}},
        PackageCase{"UserWithTwoDesktops",
                    [](DesktopExportTest& t) { t.setUserDesktops("Labor", {"Start", "Lab"}); },
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor"); }, true,
                    "Labor.2kxud", {"Lab.2kxd", "Labor.2kxu", "Start.2kxd"}, {}},
        PackageCase{"UserWhoseListNamesADeletedDesktop",
                    [](DesktopExportTest& t) {
                        t.setUserDesktops("Labor", {"Start", "Lab"});
                        ASSERT_TRUE(t.admin()->removeDesktop("Lab"));
                    },
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor"); }, false, "",
                    {}, {keyMissed("Lab")}}));

// The link's "Desktop.xml" is a desktop of its own, valid against the
// desktop schema: the code "ExportToDesktopLink", visible, hideable and
// writable, holding the exported link alone as it stands in its desktop.
// The desktops, their files and the selection stay as they were.
TEST_F(DesktopExportTest, LinkPackageHoldsADesktopOfTheLinkAlone)
{
    const QStringList before = desktoptest::checksumListing(root.path(kDesktops));
    ASSERT_TRUE(admin()->exportDesktopLink(stick(), "Start", "Manual"));
    const QByteArray xml = packageMember(stick() + "/Manual.2kxdl", "Desktop.xml");
    ASSERT_TRUE(root.write("check/Desktop.xml", xml));
    const QString text = QString::fromUtf8(xml);
    const QString description = text.left(text.indexOf("<List>"));
    EXPECT_TRUE(description.contains("Code=\"ExportToDesktopLink\"")) << description.toStdString();
    EXPECT_TRUE(description.contains("HideEnable=\"true\""));
    EXPECT_TRUE(description.contains("ReadOnly=\"false\""));
    EXPECT_TRUE(description.contains("Visible=\"true\""));
    EXPECT_FALSE(description.contains("Start"));
    EXPECT_EQ(text.count("<Link "), 1);
    EXPECT_TRUE(text.contains("Code=\"Manual\""));
    EXPECT_TRUE(text.contains("Path=\"Manual.pdf\" Type=\"pdf\""));
    const platform::ProcessResult lint = platform::ProcessRunner::run(
        QStringLiteral("/usr/bin/xmllint"),
        {"--noout", "--schema", root.path(StoreRoot::mcqsSchemes + "/Desktop.xsd"), root.path("check/Desktop.xml")},
        10000);
    EXPECT_TRUE(lint.succeeded()) << lint.output.toStdString();

    EXPECT_EQ(desktoptest::checksumListing(root.path(kDesktops)), before);
    EXPECT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Start"));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(),
              (QStringList{"Picture", "Manual", "Help", "Labor", "Layering", "Wash"}));
}

// Each member of a user's package is a complete package: the user's files
// flat, and each desktop's folder.
TEST_F(DesktopExportTest, UserPackageHoldsCompletePackages)
{
    setUserDesktops("Labor", {"Start", "Lab"});
    ASSERT_TRUE(admin()->exportUserAndDesktops(stick(), "Labor"));
    const QString package = stick() + "/Labor.2kxud";
    EXPECT_EQ(packageMembers(packageMember(package, "Labor.2kxu")),
              (QStringList{"Layering.xml", "User.xml", "Zirconia.xml"}));
    EXPECT_EQ(packageMembers(packageMember(package, "Start.2kxd")),
              (QStringList{"Desktop.xml", "Help.html", "Kiln.png", "Manual.pdf"}));
    EXPECT_EQ(packageMembers(packageMember(package, "Lab.2kxd")), kLabMembers);
}

} // namespace
