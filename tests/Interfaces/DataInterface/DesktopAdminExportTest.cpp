// The desktop exchange packages written over a copy of the sample data
// (settings, users and the sample desktops "Start" and "Lab"), with the
// staging root below the temporary root: the packages' members, the
// failures with their reports and what they leave of the staging root, and
// the export's refusals of paths and names that would leave their folders.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/PackageMembers.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

#include <functional>

#include <unistd.h>

// Texts in test messages, as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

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
    // Level 'W' with the fixed number 30 and the list's source; the key is the code that was
    // looked up, so keyMissed("Nope") matches the report of a failed lookup of "Nope".
    return ExpectedEntry{'W', 30, kListSource, key, QStringLiteral("key missed")};
}

// A report of the data store.
ExpectedEntry storeEntry(char level, const QString& key, const QString& hint)
{
    // The parser's source with the fixed number 26; only the level, key and hint vary between
    // cases, as in storeEntry('W', "Long", "serialise failed").
    return ExpectedEntry{level, 26, QStringLiteral("Interfaces/DataInterface/DataStoreParser"), key, hint};
}

// Each test gets a fresh store root holding the sample system and desktops, a QML engine, a
// DataStoreAccess bound to that engine, and an empty stick folder as the destination.
class DesktopExportTest : public ::testing::Test
{
protected:
    // The order matters: init reads the data copied by the two steps before it. The check that
    // "Start" is selected guards the cases that export links of "Start" and the case that expects
    // a link of "Lab" to be refused.
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(root.init(access));
        ASSERT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Start"));
        // The destination must exist and start empty, because several tests compare its whole
        // listing after the export.
        ASSERT_TRUE(QDir().mkpath(stick()));
    }

public:
    DesktopAdmin* admin() { return access.getDesktopAdmin(); }

    // The folder QML names as the destination.
    QString stick() const { return root.path(QStringLiteral("media/stick")); }
    // "/data/tmp" as the service reaches it.
    static QString stagingRoot() { return DataStoreArchive::stagingRoot(); }

    // The user's desktop list, built with the list operation.
    void setUserDesktops(const QString& userCode, const QStringList& desktops)
    {
        // Each desktop is added with its own call. An ASSERT inside this void helper only returns
        // from the helper, so callers check HasFailure() before going on.
        for (const QString& desktop : desktops)
            ASSERT_TRUE(admin()->addDesktopToUser(userCode, desktop));
    }

    // A link of the selected desktop "Start".
    void addStartLink(const QString& code, DesktopAdmin::LinkType type, const QString& path)
    {
        // As in setUserDesktops, a failed ASSERT here ends only this helper, not the test.
        ASSERT_TRUE(admin()->createDesktopLink(QStringLiteral("Start"), code, type, path));
    }

    // Members are destroyed in reverse order, so access goes first, then the engine it was given,
    // then the store root with its files.
    StoreRoot root;
    QQmlEngine engine;
    // Declared after engine so that &engine points to a constructed object when access is built.
    DataStoreAccess access{&engine};
};

// --- The members of each kind of package ------------------------------------------

struct PackageCase
{
    const char* name;
    std::function<void(DesktopExportTest&)> prepare;
    std::function<bool(DesktopAdmin&, const QString& stick)> operation;
    // The value the operation must return; some cases succeed even though a part of the package is
    // missing.
    bool result;
    QString package;     // in the destination folder
    // An empty list means no package may appear in the destination at all.
    QStringList members; // in archive order; none: no package
    QList<ExpectedEntry> entries;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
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
    // Every case runs the same checks; only preparation, operation and expectations differ.
    const PackageCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    // The prepare lambdas use ASSERT, which only leaves the lambda, so a failed preparation is
    // caught here before the operation runs.
    ASSERT_FALSE(HasFailure());
    // Capture starts after preparation, so only the operation's own reports are compared against
    // c.entries.
    testsupport::QtMessageCapture messages;
    EXPECT_EQ(c.operation(*admin(), stick()), c.result);
    EXPECT_EQ(loggedEntries(messages.messages()), c.entries);
    // Hidden entries are listed as well, so a leftover dot-file or temporary file would make the
    // listing differ.
    const QStringList written = QDir(stick()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (c.members.isEmpty()) {
        EXPECT_TRUE(written.isEmpty()) << written.join(' ').toStdString();
    } else {
        EXPECT_EQ(written, QStringList{c.package});
        // Both readers must return the same members in the same order, e.g. "sub/" before
        // "sub/notes.txt".
        EXPECT_EQ(packageMembers(stick() + '/' + c.package), c.members);
        EXPECT_EQ(tarMembers(stick() + '/' + c.package), c.members);
    }
    // The staging root must be gone after every case, whether the operation succeeded or failed.
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// Links are exported from "Start", the desktop that SetUp asserts is selected.
bool exportLink(DesktopAdmin& admin, const QString& stick, const QString& code)
{
    return admin.exportDesktopLink(stick, QStringLiteral("Start"), code);
}

// The sample desktop "Lab" as packed: its own file, then the user folder entry and the two files
// in it, in archive order.
const QStringList kLabMembers = {"Desktop.xml", "Lab_user/", "Lab_user/Lab_mat.xml", "Lab_user/User.xml"};
// Members of "Four" from makeFour; the folder entry "sub/" is a member of its own and comes before
// its file.
const QStringList kFourMembers = {"Desktop.xml", "pic.png", "sub/", "sub/notes.txt"};

// A desktop "Four" holding its file, a picture and a sub-folder with a file.
void makeFour(DesktopExportTest& t)
{
    // "Desktop.xml" is among the expected members even though only the picture and notes are
    // written here, so the package's copy comes from createDesktop.
    ASSERT_TRUE(t.admin()->createDesktop(QStringLiteral("Four")));
    ASSERT_TRUE(t.root.write(kDesktops + "/Four/pic.png", "png"));
    ASSERT_TRUE(t.root.write(kDesktops + "/Four/sub/notes.txt", "notes"));
}

// Successful packages take the extension of their operation (.2kxd, .2kxd2, .2kxdl, .2kxud), and
// an empty export name falls back to the folder name. A link whose file is missing, whose path has
// two parts, or whose user export fails still succeeds with "Desktop.xml" alone.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DesktopPackageTest,
    ::testing::Values(
        PackageCase{"DesktopFolderOfFourMembers",
                    makeFour,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop(s, "Four"); },
                    true,
                    "Four.2kxd",
                    kFourMembers,
                    {}},
        PackageCase{"DesktopFolderOfFourMembersAsKxd2",
                    makeFour,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop2(s, "Four"); },
                    true,
                    "Four.2kxd2",
                    kFourMembers,
                    {}},
        PackageCase{"DesktopUnderTheExportName",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop(s, "Lab", "Mine"); },
                    true,
                    "Mine.2kxd",
                    kLabMembers,
                    {}},
        PackageCase{"DesktopUnderItsFolderName",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop(s, "Lab", ""); },
                    true,
                    "Lab.2kxd",
                    kLabMembers,
                    {}},
        PackageCase{"PictureLink",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Picture"); },
                    true,
                    "Picture.2kxdl",
                    {"Desktop.xml", "Kiln.png"},
                    {}},
        PackageCase{"PictureLinkUnderTheExportName",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Start", "Help", "Doc"); },
                    true,
                    "Doc.2kxdl",
                    {"Desktop.xml", "Help.html"},
                    {}},
        PackageCase{
            "PictureLinkWithAMissingFile",
            [](DesktopExportTest& t) { ASSERT_TRUE(QFile::remove(t.root.path(kDesktops + "/Start/Kiln.png"))); },
            [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Picture"); },
            true,
            "Picture.2kxdl",
            {"Desktop.xml"},
            {}},
        PackageCase{"UserLink",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Labor"); },
                    true,
                    "Labor.2kxdl",
                    {"Desktop.xml", "Labor.2kxu"},
                    {}},
        PackageCase{"MaterialLink",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Layering"); },
                    true,
                    "Layering.2kxdl",
                    {"Desktop.xml", "Layering.2kxm"},
                    {}},
        PackageCase{"ProgramLink",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Wash"); },
                    true,
                    "Wash.2kxdl",
                    {"Desktop.xml", "Wash.2kxp"},
                    {}},
        PackageCase{"ProgramLinkWithTwoParts",
                    [](DesktopExportTest& t) { t.addStartLink("Two", DesktopAdmin::LT_Program, "Labor/Layering"); },
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Two"); },
                    true,
                    "Two.2kxdl",
                    {"Desktop.xml"},
                    {}},
        PackageCase{"UserLinkWhoseUserExportFails",
                    [](DesktopExportTest& t) { t.addStartLink("Ghost", DesktopAdmin::LT_User, "Nobody"); },
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Ghost"); },
                    true,
                    "Ghost.2kxdl",
                    {"Desktop.xml"},
                    {keyMissed("Nobody"), storeEntry('W', "Nobody", "serialise failed")}},
        PackageCase{"ResourcePathWithAFolderPart",
                    [](DesktopExportTest& t) {
                        // The link's Path "sub/pic.png" has a folder part. This case expects the
                        // export to return false, write nothing and log nothing, even though the
                        // file exists.
                        ASSERT_TRUE(t.root.write(kDesktops + "/Start/sub/pic.png", "png"));
                        t.addStartLink("Deep", DesktopAdmin::LT_Pictures, "sub/pic.png");
                    },
                    [](DesktopAdmin& a, const QString& s) { return exportLink(a, s, "Deep"); },
                    false,
                    "",
                    {},
                    {}},
        PackageCase{"LinkOfADesktopThatIsNotSelected",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Lab", "P1"); },
                    false,
                    "",
                    {},
                    {keyMissed("P1"), desktopEntry('E', 26, "Lab", "missed desktoplink code key")}},
        PackageCase{"UserWithAnEmptyDesktopList",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor"); },
                    true,
                    "Labor.2kxud",
                    {"Labor.2kxu"},
                    {}},
        PackageCase{"UserUnderTheExportName",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor", "Travel"); },
                    true,
                    "Travel.2kxud",
                    {"Labor.2kxu"},
                    {}},
        PackageCase{"UserWithTwoDesktops",
                    [](DesktopExportTest& t) {
                        // With "Start" and "Lab" listed, the package holds the user package and
                        // both desktop packages, in the sorted order shown below.
                        t.setUserDesktops("Labor", {"Start", "Lab"});
                    },
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor"); },
                    true,
                    "Labor.2kxud",
                    {"Lab.2kxd", "Labor.2kxu", "Start.2kxd"},
                    {}},
        PackageCase{"UserWhoseListNamesADeletedDesktop",
                    [](DesktopExportTest& t) {
                        // The user's list still names "Lab" after the desktop is removed, so the
                        // export fails on that lookup with a single report.
                        t.setUserDesktops("Labor", {"Start", "Lab"});
                        ASSERT_TRUE(t.admin()->removeDesktop("Lab"));
                    },
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor"); },
                    false,
                    "",
                    {},
                    {keyMissed("Lab")}}));

// The link's "Desktop.xml" is a desktop of its own, valid against the
// desktop schema: the code "ExportToDesktopLink", visible, hideable and
// writable, holding the exported link alone as it stands in its desktop.
// The desktops, their files and the selection stay as they were.
TEST_F(DesktopExportTest, LinkPackageHoldsADesktopOfTheLinkAlone)
{
    // A checksum listing taken before the export, so the test can show the export leaves the
    // desktop files unchanged.
    const QStringList before = desktoptest::checksumListing(root.path(kDesktops));
    ASSERT_TRUE(admin()->exportDesktopLink(stick(), "Start", "Manual"));
    const QByteArray xml = packageMember(stick() + "/Manual.2kxdl", "Desktop.xml");
    // The member is written out as a file so that xmllint can validate it against the schema.
    ASSERT_TRUE(root.write("check/Desktop.xml", xml));
    const QString text = QString::fromUtf8(xml);
    // The text before the first "<List>" holds the package desktop's own attributes; the link's
    // attributes come after it and are searched in the whole text instead.
    const QString description = text.left(text.indexOf("<List>"));
    EXPECT_TRUE(description.contains("Code=\"ExportToDesktopLink\"")) << description.toStdString();
    EXPECT_TRUE(description.contains("HideEnable=\"true\""));
    EXPECT_TRUE(description.contains("ReadOnly=\"false\""));
    EXPECT_TRUE(description.contains("Visible=\"true\""));
    // The source desktop's name must not leak into the package desktop's description.
    EXPECT_FALSE(description.contains("Start"));
    EXPECT_EQ(text.count("<Link "), 1);
    EXPECT_TRUE(text.contains("Code=\"Manual\""));
    EXPECT_TRUE(text.contains("Path=\"Manual.pdf\" Type=\"pdf\""));
    // The external validator runs under the hang bound, so a stuck process cannot block the suite;
    // its output is shown if validation fails.
    const platform::ProcessResult lint = platform::ProcessRunner::run(
        QStringLiteral("/usr/bin/xmllint"),
        {"--noout", "--schema", root.path(StoreRoot::mcqsSchemes + "/Desktop.xsd"), root.path("check/Desktop.xml")},
        testsupport::hangBoundMs());
    EXPECT_TRUE(lint.succeeded()) << lint.output.toStdString();

    EXPECT_EQ(desktoptest::checksumListing(root.path(kDesktops)), before);
    EXPECT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Start"));
    // The order of the link names must be unchanged: the export neither moves nor drops the
    // exported link.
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
    // packageMember returns a member's bytes, and packageMembers lists the package inside those
    // bytes, which shows that each member is a package in its own right.
    EXPECT_EQ(packageMembers(packageMember(package, "Labor.2kxu")),
              (QStringList{"Layering.xml", "User.xml", "Zirconia.xml"}));
    EXPECT_EQ(packageMembers(packageMember(package, "Start.2kxd")),
              (QStringList{"Desktop.xml", "Help.html", "Kiln.png", "Manual.pdf"}));
    EXPECT_EQ(packageMembers(packageMember(package, "Lab.2kxd")), kLabMembers);
}

// --- Failures and what they leave of the staging root ----------------------------------

enum class Staging
{
    // The staging state read before the operation must equal the state after it.
    Untouched,
    // The staging root must no longer exist after the operation.
    Removed
};

struct FailureCase
{
    const char* name;
    std::function<void(DesktopExportTest&)> prepare;
    std::function<bool(DesktopAdmin&, const QString& stick)> operation;
    // For example "@/DesktopLinkToExport" becomes the staging root followed by
    // "/DesktopLinkToExport" before comparing.
    QList<ExpectedEntry> entries; // "@" in a key stands for the staging root
    Staging staging;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// The user "Long", whose folder name is so long that its package's
// temporary name cannot be made in any folder.
const QString kLongUserFolder = QString(250, QLatin1Char('L'));

class DesktopFailureTest : public DesktopExportTest, public ::testing::WithParamInterface<FailureCase>
{
protected:
    void SetUp() override
    {
        // Written before the base SetUp, so that init loads "Long" together with the sample users.
        ASSERT_TRUE(root.writeUser(kLongUserFolder, QStringLiteral("Long")));
        DesktopExportTest::SetUp();
    }

    // The staging root's content, "file" and its content, or "none".
    static QStringList stagingState()
    {
        // A folder is compared by its checksum listing, a missing root by {"none"}, and a file by
        // {"file", content}, with "?" if the file cannot be read.
        const QFileInfo info(stagingRoot());
        if (info.isDir())
            return desktoptest::checksumListing(stagingRoot());
        if (!info.exists())
            return {QStringLiteral("none")};
        QFile file(stagingRoot());
        return {QStringLiteral("file"), QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?")};
    }
};

// The operation fails with exactly the reports, writes nothing into the
// destination, and leaves the staging root (made beforehand with a file
// in it, unless the case put something in its place) as it was, or
// removes it.
TEST_P(DesktopFailureTest, ReportsAndStagingRoot)
{
    const FailureCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    ASSERT_FALSE(HasFailure());
    // Unless the case put something in place of the staging root, it is made here with an empty
    // marker file. An Untouched case then shows that the failed export left existing content
    // alone.
    if (!QFileInfo::exists(stagingRoot())) {
        ASSERT_TRUE(QDir().mkpath(stagingRoot()));
        QFile marker(stagingRoot() + "/marker");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    const QStringList before = stagingState();
    QList<ExpectedEntry> expected = c.entries;
    // Keys are expanded here because the staging root's absolute path is only known at run time.
    for (ExpectedEntry& entry : expected)
        entry.key.replace(QLatin1Char('@'), stagingRoot());

    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(c.operation(*admin(), stick()));
    EXPECT_EQ(loggedEntries(messages.messages()), expected);
    EXPECT_TRUE(QDir(stick()).isEmpty());
    // stick + kGone resolves to media/gone, so this checks that a failing archive step did not
    // create the folder it was pointed at.
    EXPECT_FALSE(QFileInfo::exists(root.path("media/gone")));
    if (c.staging == Staging::Untouched)
        EXPECT_EQ(stagingState(), before);
    else
        EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// A file where the staging root belongs.
void stagingRootIsAFile(DesktopExportTest& t)
{
    // A regular file at data/tmp blocks creating any folder below it. The cases that use this
    // expect Untouched, so the file and its text must survive.
    ASSERT_TRUE(t.root.write("data/tmp", "in the way"));
}

// A system root so deep that the link's staging folder can be made but no
// file in it can be named.
void deepSystemRoot(DesktopExportTest& t)
{
    // The part of the path below the system root that the link's staging folder takes.
    const QString tail = DataStoreArchive::unTarUserDestination + QStringLiteral("/DesktopLinkToExport");
    // The loop below makes deep exactly this long: each step adds "/" plus at most length - size -
    // 1 characters, and at size == length - 1 it adds "x". For a length of 4000 starting from 100
    // characters, twenty 201-character steps reach 4120, too long, so the last step shrinks.
    const int length = 4090 - tail.size();
    QString deep = t.root.path("deep");
    while (deep.size() < length) {
        const int part = qMin(200, length - deep.size() - 1);
        deep += part < 1 ? QStringLiteral("x") : QLatin1Char('/') + QString(part, QLatin1Char('d'));
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    // All later path lookups go below deep, so deep plus tail comes to exactly 4090 characters and
    // leaves no room for a file name in the staging folder.
    platform::SystemPaths::setRoot(deep);
}

// Beside the stick folder, where no folder is.
const QString kGone = QStringLiteral("/../gone");

// Lookup failures that come before any staging leave the staging root Untouched. Link failures
// after staging has begun remove it, and every user-export failure except the blocked staging
// folder removes it too.
INSTANTIATE_TEST_SUITE_P(
    FailureTable, DesktopFailureTest,
    ::testing::Values(
        FailureCase{"DesktopNotListed",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop(s, "Nope"); },
                    {keyMissed("Nope")},
                    Staging::Untouched},
        FailureCase{"Desktop2NotListed",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop2(s, "Nope"); },
                    {keyMissed("Nope")},
                    Staging::Untouched},
        FailureCase{"DesktopArchiveFails",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop(s + kGone, "Lab"); },
                    {},
                    Staging::Untouched},
        FailureCase{"Desktop2ArchiveFails",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktop2(s + kGone, "Lab"); },
                    {},
                    Staging::Untouched},
        FailureCase{"LinkWithAnEmptyCode",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Start", ""); },
                    {desktopEntry('E', 26, "invalid", "DesktopLink code is empty")},
                    Staging::Untouched},
        FailureCase{"LinkOfADesktopNotListed",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Nope", "Picture"); },
                    {keyMissed("Nope"), desktopEntry('E', 26, "Nope", "missed desktop code key")},
                    Staging::Untouched},
        FailureCase{"LinkNotListed",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Start", "Nope"); },
                    {keyMissed("Nope"), desktopEntry('E', 26, "Start", "missed desktoplink code key")},
                    Staging::Untouched},
        FailureCase{"LinkWhoseDesktopDocumentIsMissing",
                    [](DesktopExportTest& t) { t.admin()->desktopsTree().remove("Start"); },
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Start", "Picture"); },
                    {},
                    Staging::Removed},
        FailureCase{"LinkStagingFolderCannotBeMade",
                    stagingRootIsAFile,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Start", "Picture"); },
                    {desktopEntry('E', 36, "@/DesktopLinkToExport", "serious interface error, folder does not exist!")},
                    Staging::Untouched},
        FailureCase{"LinkResourceCopyFails",
                    [](DesktopExportTest& t) {
                        ASSERT_TRUE(t.root.write(kDesktops + "/Start/sub/pic.png", "png"));
                        t.addStartLink("Deep", DesktopAdmin::LT_Pictures, "sub/pic.png");
                    },
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Start", "Deep"); },
                    {},
                    Staging::Removed},
        FailureCase{"LinkDesktopFileCannotBeWritten",
                    [](DesktopExportTest& t) {
                        // Without "Kiln.png" the only file left to write is "Desktop.xml", which
                        // the deep root makes impossible to name.
                        ASSERT_TRUE(QFile::remove(t.root.path(kDesktops + "/Start/Kiln.png")));
                        deepSystemRoot(t);
                    },
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s, "Start", "Picture"); },
                    {},
                    Staging::Removed},
        FailureCase{"LinkArchiveFails",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportDesktopLink(s + kGone, "Start", "Help"); },
                    {},
                    Staging::Removed},
        FailureCase{"UserNotListed",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Nobody"); },
                    {keyMissed("Nobody")},
                    Staging::Removed},
        FailureCase{"UserStagingFolderCannotBeMade",
                    stagingRootIsAFile,
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor"); },
                    {},
                    Staging::Untouched},
        FailureCase{"UserExportFails",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Long", "Long"); },
                    {storeEntry('W', "Long", "serialise failed")},
                    Staging::Removed},
        FailureCase{"UserDesktopExportFails",
                    [](DesktopExportTest& t) {
                        t.setUserDesktops("Labor", {"Start", "Lab"});
                        ASSERT_TRUE(t.admin()->removeDesktop("Lab"));
                    },
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s, "Labor"); },
                    {keyMissed("Lab")},
                    Staging::Removed},
        FailureCase{"UserArchiveFails",
                    nullptr,
                    [](DesktopAdmin& a, const QString& s) { return a.exportUserAndDesktops(s + kGone, "Labor"); },
                    {},
                    Staging::Removed}));

// --- Paths and names that would leave their folders ------------------------------------

// A resource Path that leaves the desktop's folder, or reaches a file
// through a symbolic link, counts as a missing file, with a warning: the
// package holds "Desktop.xml" alone.
TEST_F(DesktopExportTest, ResourcePathsOutsideTheDesktopFolderAreLeftOut)
{
    // A file outside the desktop folders that a resource path must not reach.
    ASSERT_TRUE(root.write("data/secret", "secret"));
    // The relative target is resolved from data/desktop/Start, so alias.png points at data/secret.
    ASSERT_EQ(::symlink("../../secret", QFile::encodeName(root.path(kDesktops + "/Start/alias.png")).constData()), 0);
    // Three ways to reach data/secret: a relative path that climbs out of Start, the absolute
    // path, and the symbolic link inside Start.
    const QStringList paths = {"../../secret", root.path("data/secret"), "alias.png"};
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths.at(i).toStdString());
        // Codes Out0, Out1 and Out2, one link per path, so each export packs only its own link.
        const QString code = QStringLiteral("Out%1").arg(i);
        addStartLink(code, DesktopAdmin::LT_Pictures, paths.at(i));
        testsupport::QtMessageCapture messages;
        EXPECT_TRUE(admin()->exportDesktopLink(stick(), "Start", code));
        EXPECT_EQ(loggedEntries(messages.messages()),
                  QList<ExpectedEntry>{desktopEntry('W', 26, paths.at(i), "resource path outside the desktop folder")});
        // The export still succeeds, but the secret is not among the members.
        EXPECT_EQ(packageMembers(stick() + '/' + code + ".2kxdl"), QStringList{"Desktop.xml"});
        EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    }
    // The outside file itself is neither read into a package nor changed.
    EXPECT_EQ(root.dir.read("data/secret"), QByteArray("secret"));
}

// A name from QML that is not one plain path component is refused by
// every export before anything is looked up, staged or written.
TEST_F(DesktopExportTest, ExportNamesThatAreNoPlainNamesAreRefused)
{
    // Labor gets a desktop so that the user export would otherwise have something to pack.
    setUserDesktops("Labor", {"Lab"});
    // The whole store root is listed, so a change anywhere, not only in the destination, would
    // show.
    const QStringList before = desktoptest::checksumListing(root.dir.path());
    const std::function<bool(const QString&)> exports[] = {
        [this](const QString& name) { return admin()->exportDesktop(stick(), "Lab", name); },
        [this](const QString& name) { return admin()->exportDesktop2(stick(), "Lab", name); },
        [this](const QString& name) { return admin()->exportDesktopLink(stick(), "Start", "Picture", name); },
        [this](const QString& name) { return admin()->exportUserAndDesktops(stick(), "Labor", name); },
    };
    // A parent component, a name with a separator and a name with a leading dot are each refused.
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral(".x")}) {
        // Three names by four exports give twelve calls, and each must fail with exactly one error
        // keyed by the name.
        for (int i = 0; i < int(std::size(exports)); ++i) {
            SCOPED_TRACE(name.toStdString() + " with export " + std::to_string(i));
            testsupport::QtMessageCapture messages;
            EXPECT_FALSE(exports[i](name));
            EXPECT_EQ(loggedEntries(messages.messages()),
                      QList<ExpectedEntry>{desktopEntry('E', 26, name, "invalid file or folder name")});
        }
    }
    EXPECT_EQ(desktoptest::checksumListing(root.dir.path()), before);
}

// Whatever the stick holds at the package's temporary name, the package
// goes into a file of its own and nothing outside the stick changes.
TEST_F(DesktopExportTest, DesktopPackageIsWrittenToAFreshTemporaryFile)
{
    DesktopAdmin* desktops = admin();
    const QString folder = stick();
    // The helper is given the package path, a folder outside the stick and the export to run; the
    // export must save into a fresh file whatever stands at the package's temporary name.
    preparedtemporary::expectSafeSaves(folder + "/Start.2kxd", root.path("outside"),
                                       [desktops, folder] { return desktops->exportDesktop(folder, "Start"); });
}

// A failed export leaves a package of the same name as it was.
TEST_F(DesktopExportTest, OldPackageSurvivesAFailedExport)
{
    // The link "Deep" has a Path with a folder part, which makes its export fail, as in
    // ResourcePathWithAFolderPart.
    ASSERT_TRUE(root.write(kDesktops + "/Start/sub/pic.png", "png"));
    addStartLink("Deep", DesktopAdmin::LT_Pictures, "sub/pic.png");
    setUserDesktops("Labor", {"Lab"});
    // The user's list then names a deleted desktop, so the user export fails as well.
    ASSERT_TRUE(admin()->removeDesktop("Lab"));
    // Old packages under the names the two failing exports would write.
    ASSERT_TRUE(root.write("media/stick/Deep.2kxdl", "old link"));
    ASSERT_TRUE(root.write("media/stick/Labor.2kxud", "old user"));
    EXPECT_FALSE(admin()->exportDesktopLink(stick(), "Start", "Deep"));
    EXPECT_FALSE(admin()->exportUserAndDesktops(stick(), "Labor"));
    EXPECT_EQ(root.dir.read("media/stick/Deep.2kxdl"), QByteArray("old link"));
    EXPECT_EQ(root.dir.read("media/stick/Labor.2kxud"), QByteArray("old user"));
    // Only files are listed, so any temporary file left by either failed export would change the
    // listing.
    EXPECT_EQ(QDir(stick()).entryList(QDir::Files), (QStringList{"Deep.2kxdl", "Labor.2kxud"}));
}

// Files left in the staging folders by an earlier export do not reach the
// next package, and a staging folder that is a symbolic link is replaced
// without anything being removed through it.
TEST_F(DesktopExportTest, StaleStagingContentDoesNotReachThePackage)
{
    // Stale files in the staging folders of a link export and of the user Labor.
    ASSERT_TRUE(root.write("data/tmp/DesktopLinkToExport/stale.txt", "stale"));
    ASSERT_TRUE(root.write("data/tmp/Labor/stale.txt", "stale"));
    EXPECT_TRUE(admin()->exportDesktopLink(stick(), "Start", "Picture"));
    EXPECT_EQ(packageMembers(stick() + "/Picture.2kxdl"), (QStringList{"Desktop.xml", "Kiln.png"}));
    // Written again because the link export has removed the staging root, as the package tests
    // expect.
    ASSERT_TRUE(root.write("data/tmp/Labor/stale.txt", "stale"));
    EXPECT_TRUE(admin()->exportUserAndDesktops(stick(), "Labor"));
    // Labor lists no desktops here, so the user package alone is expected; the stale file must not
    // be in it.
    EXPECT_EQ(packageMembers(stick() + "/Labor.2kxud"), QStringList{"Labor.2kxu"});

    ASSERT_TRUE(root.write("outside/keep.txt", "keep"));
    // The staging folder for links is made a symbolic link to the folder outside.
    ASSERT_TRUE(QDir().mkpath(stagingRoot()));
    ASSERT_EQ(::symlink(QFile::encodeName(root.path("outside")).constData(),
                        QFile::encodeName(stagingRoot() + "/DesktopLinkToExport").constData()),
              0);
    EXPECT_TRUE(admin()->exportDesktopLink(stick(), "Start", "Help"));
    EXPECT_EQ(packageMembers(stick() + "/Help.2kxdl"), (QStringList{"Desktop.xml", "Help.html"}));
    // keep.txt surviving shows that replacing the link did not remove anything through it.
    EXPECT_EQ(root.dir.read("outside/keep.txt"), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// --- An archive job that runs already -----------------------------------------------

// An export started while an archive job runs (here from a handler of the
// job's signal) is refused by the archive service and fails; the job that
// runs writes its package.
TEST_F(DesktopExportTest, ExportsAreRefusedWhileAnArchiveJobRuns)
{
    setUserDesktops("Labor", {"Lab"});
    // The archive service is reached through the parser; its xRunning signal and running() drive
    // the nested export below.
    DataStoreArchive* const archive = access.getDataStoreParser()->getDataStoreArchive();
    const QString wrongState = QStringLiteral("wrong state");
    // The archive service's refusal of a second job, expected once per nested export.
    const ExpectedEntry refused{'W', 28, QStringLiteral("Interfaces/DataInterface/DataStoreArchive"),
                                QStringLiteral("exportFolder"), wrongState};
    struct Nested
    {
        const char* name;
        std::function<bool()> operation;
        QList<ExpectedEntry> entries;
    };
    // The user export also reports that serialising failed, because its inner export is refused
    // first.
    const Nested nested[] = {
        {"exportDesktop", [this] { return admin()->exportDesktop(stick(), "Start"); }, {refused}},
        {"exportDesktop2", [this] { return admin()->exportDesktop2(stick(), "Start"); }, {refused}},
        {"exportDesktopLink", [this] { return admin()->exportDesktopLink(stick(), "Start", "Help"); }, {refused}},
        {"exportUserAndDesktops",
         [this] { return admin()->exportUserAndDesktops(stick(), "Labor"); },
         {refused, storeEntry('W', "Labor", "serialise failed")}},
    };
    for (const Nested& n : nested) {
        SCOPED_TRACE(n.name);
        // Starts as true, so EXPECT_FALSE(result) also proves the handler ran the nested export.
        bool result = true;
        testsupport::QtMessageCapture messages;
        // The nested export runs only while the archive reports that a job is running.
        const QMetaObject::Connection handler = QObject::connect(archive, &DataStoreArchive::xRunning, [&] {
            if (archive->running())
                result = n.operation();
        });
        // The outer job writes into media, not the stick, so an empty stick shows that the nested
        // export wrote nothing.
        EXPECT_TRUE(admin()->exportDesktop(root.path("media"), "Lab"));
        // Disconnected at once, so the handlers from earlier passes cannot fire in later ones.
        QObject::disconnect(handler);
        EXPECT_FALSE(result);
        EXPECT_EQ(loggedEntries(messages.messages()), n.entries);
        EXPECT_TRUE(QDir(stick()).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
        // The outer job's package is rewritten on each pass and must hold all of Lab's members.
        EXPECT_EQ(packageMembers(root.path("media/Lab.2kxd")), kLabMembers);
    }
}

} // namespace
