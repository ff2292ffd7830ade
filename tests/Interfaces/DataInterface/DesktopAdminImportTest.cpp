// Desktop packages and user-and-desktops packages read back, between two panels in one
// process: each panel has its own data store with its desktop service, user
// root and desktops root, while the system root, with "/data/tmp" and the
// stick folder, is one temporary folder as on one machine. Panel A is the
// store root's own; panel B reads a second copy of the sample data.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "platform/SystemPaths.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/SystemAccess/FSLib/HostileArchive.h"
#include "tests/support/FileTree.h"
#include "tests/support/HostilePackage.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QRegularExpression>

#include <functional>
#include <vector>

// Texts in test messages, as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using hostilearchive::Item;
using hostilearchive::Kind;
using testsupport::ExpectedEntry;

// The list's report of a folder name it does not hold, made unique.
ExpectedEntry nodeMissed(const QString& node)
{
    // The key is the folder name looked up, so each missed name is an entry of its own; the
    // taken-code test expects one for "Lab_1" ahead of the desktop service's duplicate-folder
    // error.
    return ExpectedEntry{'W', 30, QStringLiteral("Interfaces/DataInterface/OZRISortedList"), node,
                         QStringLiteral("node missed")};
}

// The reports of the desktop service and the archive service; those of the
// lists and the data store's selections and renames are left out.
QList<ExpectedEntry> ownEntries(const QList<ExpectedEntry>& entries)
{
    QList<ExpectedEntry> own;
    // Matches only the end of the source path, so any source ending in "/DesktopAdmin" or
    // "/DataStoreArchive" passes; kept entries stay in logged order, so an expected list must
    // follow the order in which the services log.
    for (const ExpectedEntry& entry : entries) {
        if (entry.source.endsWith(QLatin1String("/DesktopAdmin")) ||
            entry.source.endsWith(QLatin1String("/DataStoreArchive")))
            own << entry;
    }
    return own;
}

// An archive-service entry with the given key and hint; the wrong-suffix row uses it with an "@"
// key that the edge test turns into the stick path.
ExpectedEntry archiveEntry(const QString& key, const QString& hint)
{
    return ExpectedEntry{'E', 28, QStringLiteral("Interfaces/DataInterface/DataStoreArchive"), key, hint};
}

// Both are relative to the store root's folder and made absolute by root.path(): panel B's
// desktops root, and its copy of the sample system that supplies its settings and user roots in
// SetUp.
const QString kDesktopsB = QStringLiteral("data/desktopB");
const QString kSystemB = QStringLiteral("systemB");

// The files below folder, relative and sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // Folders are not listed themselves, so an empty folder adds nothing; QDir::Hidden lets hidden
    // files left by an import show up in the comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // Sorting makes the comparison independent of the iterator's order, e.g. "Desktop.xml" comes
    // before "Lab_user/Lab_mat.xml".
    files.sort();
    return files;
}

// Fixture of two panels, each a DataStoreAccess on the same QQmlEngine; tests export from panel A
// to the stick through a() and import into panel B through b().
class DesktopImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sample data is copied before either panel is initialised, and the copies for panel B
        // are asserted, so neither panel is set up on missing folders.
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        // Panel B gets its own copy of the system folder, so its settings and user roots are
        // folders apart from panel A's.
        ASSERT_TRUE(testsupport::copyTree(root.path(QStringLiteral("system")), root.path(kSystemB)));
        // Panel B's desktops come from the staged sample set rather than from panel A's folder, so
        // both panels start from the sample but on different paths.
        ASSERT_TRUE(testsupport::copyTree(desktoptest::stagedSampleDesktops(), root.path(kDesktopsB)));
        ASSERT_TRUE(root.init(accessA));
        // Panel B shares the scheme folder with the store root but takes its settings, user and
        // desktops roots from kSystemB and kDesktopsB.
        ASSERT_TRUE(accessB.init(root.path(StoreRoot::mcqsSchemes), QString(), QString(),
                                 root.path(kSystemB + QStringLiteral("/settings")),
                                 root.path(kSystemB + QStringLiteral("/user")), root.path(kDesktopsB), 0));
        // The stick folder is made after both panels are set up; every export and writePackage()
        // writes into it.
        ASSERT_TRUE(QDir().mkpath(stick()));
    }

public:
    // Dereferenced without a null check, so both panels must have been initialised in SetUp.
    DesktopAdmin& a() { return *accessA.getDesktopAdmin(); }
    DesktopAdmin& b() { return *accessB.getDesktopAdmin(); }
    DataStoreParser& storeB() { return *accessB.getDataStoreParser(); }

    // "/media/sda1/" of the shared system root.
    QString stick() const { return platform::SystemPaths::map(QStringLiteral("/media/sda1")); }
    // A package's path on the stick, e.g. package("Lab.2kxd") is stick() + "/Lab.2kxd", where
    // exportDesktop() is expected to have written it.
    QString package(const QString& name) const { return stick() + QLatin1Char('/') + name; }
    // Static because the staging root comes from DataStoreArchive, not from a panel; tests check
    // whether it exists after an import.
    static QString stagingRoot() { return DataStoreArchive::stagingRoot(); }
    QString desktopB(const QString& relative) const { return root.path(kDesktopsB + QLatin1Char('/') + relative); }

    // Read as a Qt property; tests compare it in order, e.g. {"Start", "Lab", "Lab_1"} after an
    // import under a new code.
    static QStringList names(DesktopAdmin& admin) { return admin.property("desktopNames").toStringList(); }
    // The folder name panel B keeps for a code; it can differ from the code, e.g. "Lab" in folder
    // "Lab_1" after a replacement.
    QString nodeB(const QString& code) { return b().getDesktopNode(code); }

    // A package of the items written to the stick.
    void writePackage(const QString& name, const std::vector<Item>& items)
    {
        // An ASSERT in this void helper only leaves the helper, not the test; the edge test checks
        // HasFailure() after prepare for that reason.
        QFile file(package(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // tarOf gets the store root's folder as its second argument here, whereas the tests that
        // build inner packages pass an empty string.
        ASSERT_TRUE(file.write(hostilearchive::tarOf(items, root.dir.path().toStdString())) > 0);
    }

    // "Desktop.xml" of the sample desktop Lab under another code.
    QByteArray labDocument(const QString& code) const
    {
        // Read from the store root's own "Lab" folder, so the text is panel A's sample whatever
        // panel B has changed.
        QByteArray text = root.dir.read(StoreRoot::mcqsDesktops + QStringLiteral("/Lab/Desktop.xml"));
        text.replace("Code=\"Lab\"", "Code=\"" + code.toUtf8() + "\"");
        // replace() edits text in place and returns it, so the chain works on one buffer; only the
        // exact spellings match, e.g. labDocument("Mine") yields Code="Mine" with User and
        // Material empty.
        return text.replace("User=\"Lab_user\"", "User=\"\"").replace("Material=\"Lab_mat\"", "Material=\"\"");
    }

    StoreRoot root;
    // Declared before both access objects, which take its address, so it is built before them and
    // destroyed after them.
    QQmlEngine engine;
    DataStoreAccess accessA{&engine};
    DataStoreAccess accessB{&engine};
    // The second panel's desktops root and users before an operation.
    QStringList desktopsBefore;
    // Both are filled by the edge test just before the operation and read by a row's check, such
    // as usersUnchanged().
    QStringList usersBefore;
};

// --- Round trips -------------------------------------------------------------------

TEST_F(DesktopImportTest, ExportedDesktopImportsAsListedDesktopWithItsFiles)
{
    // Each pass first removes "Lab" from panel B, so both package forms are read back into the
    // same starting listing; SCOPED_TRACE marks which pass a failure is in.
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second);
        ASSERT_TRUE(b().removeDesktop(QStringLiteral("Lab")));
        ASSERT_TRUE(second ? a().exportDesktop2(stick(), QStringLiteral("Lab"))
                           : a().exportDesktop(stick(), QStringLiteral("Lab")));
        const QString file = package(second ? QStringLiteral("Lab.2kxd2") : QStringLiteral("Lab.2kxd"));
        // The code "Lab" is free again after the removal, so importDesktop() succeeds instead of
        // reporting OIR_FileExists as in the next test.
        EXPECT_EQ(b().importDesktop(file), DesktopAdmin::OIR_Success);
        // The reimported desktop is listed after "Start", and its folder again takes its code as
        // its name.
        EXPECT_EQ(names(b()), (QStringList{"Start", "Lab"}));
        EXPECT_EQ(nodeB(QStringLiteral("Lab")), QStringLiteral("Lab"));
        EXPECT_EQ(filesBelow(desktopB(QStringLiteral("Lab"))),
                  (QStringList{"Desktop.xml", "Lab_user/Lab_mat.xml", "Lab_user/User.xml"}));
        // Success leaves no staging root behind, and importing does not change the selection.
        EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
        EXPECT_EQ(b().property("selectedDesktop").toString(), QStringLiteral("Start"));
    }
}

TEST_F(DesktopImportTest, TakenCodeIsReportedAndChangesNothing)
{
    // Panel B still lists "Lab", so the package's code is taken.
    ASSERT_TRUE(a().exportDesktop(stick(), QStringLiteral("Lab")));
    const QStringList before = desktoptest::checksumListing(root.path(kDesktopsB));
    testsupport::QtMessageCapture messages;
    // With false as second argument the taken code is refused; the expected log holds the list's
    // miss for "Lab_1" and then the duplicate-folder error for "Lab", in that order.
    EXPECT_EQ(b().importDesktop(package("Lab.2kxd"), false), DesktopAdmin::OIR_FileExists);
    EXPECT_EQ(
        loggedEntries(messages.messages()),
        (QList<ExpectedEntry>{nodeMissed(QStringLiteral("Lab_1")),
                              desktopEntry('E', 26, QStringLiteral("Lab"), QStringLiteral("duplicate folder Lab"))}));
    // The checksum listing shows that no file below panel B's desktops root was written or
    // removed.
    EXPECT_EQ(desktoptest::checksumListing(root.path(kDesktopsB)), before);
    // Unlike the successful imports, this refusal is expected to leave the staging root in place.
    EXPECT_TRUE(QFileInfo::exists(stagingRoot()));
}

// Both package forms of "Lab", a ".2kxd" and a ".2kxd2", read back under
// a new code and in place of "Lab".
class DesktopImportFormTest : public DesktopImportTest, public ::testing::WithParamInterface<bool>
{
public:
    // "Lab" exported in the form of the parameter; its package path.
    QString exportedLab()
    {
        // EXPECT rather than ASSERT, since the helper returns a value; a failed export still
        // yields the path, and the import after it then fails too.
        const bool second = GetParam();
        EXPECT_TRUE(second ? a().exportDesktop2(stick(), QStringLiteral("Lab"))
                           : a().exportDesktop(stick(), QStringLiteral("Lab")));
        return package(second ? QStringLiteral("Lab.2kxd2") : QStringLiteral("Lab.2kxd"));
    }
};

TEST_P(DesktopImportFormTest, ChangedNameFollowsOwnUserMaterialAndProgramLink)
{
    // "Lab" is taken in panel B, so the import takes "Lab_1" as both code and folder name.
    EXPECT_TRUE(b().importChangeNameDesktop(exportedLab()));
    EXPECT_EQ(names(b()), (QStringList{"Start", "Lab", "Lab_1"}));
    EXPECT_EQ(nodeB(QStringLiteral("Lab_1")), QStringLiteral("Lab_1"));
    EXPECT_EQ(b().getLastChangeDesktopCode(), QStringLiteral("Lab_1"));
    // The program link keeps its name "P1" under the new code.
    EXPECT_EQ(b().getLinkListByDesktopCode(QStringLiteral("Lab_1")), QStringList{"P1"});
    const QByteArray written = root.dir.read(kDesktopsB + QStringLiteral("/Lab_1/Desktop.xml"));
    // The link's path follows the renamed user and material, "Lab_1_user/Lab_1_mat/P1"; the new
    // desktop is third in names and its Order is expected as "3".
    EXPECT_TRUE(written.contains("Path=\"Lab_1_user/Lab_1_mat/P1\"")) << written.constData();
    EXPECT_TRUE(written.contains("Code=\"Lab_1\"")) << written.constData();
    EXPECT_TRUE(written.contains("Order=\"3\"")) << written.constData();
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    // The import itself does not select the new desktop.
    EXPECT_EQ(b().property("selectedDesktop").toString(), QStringLiteral("Start"));
    // The desktop's own users are the store's while it is selected.
    ASSERT_TRUE(b().setSelectedDesktop(QStringLiteral("Lab_1")));
    EXPECT_TRUE(storeB().getUserNames().contains(QStringLiteral("Lab_1_user")))
        << storeB().getUserNames().join(' ').toStdString();
    // Every file of the new folder is joined into one buffer, so the renamed material code is
    // found whichever file holds it.
    QByteArray files;
    for (const QString& file : filesBelow(desktopB(QStringLiteral("Lab_1"))))
        files += root.dir.read(kDesktopsB + QStringLiteral("/Lab_1/") + file);
    EXPECT_TRUE(files.contains("Code=\"Lab_1_mat\"")) << files.constData();
}

TEST_P(DesktopImportFormTest, ReplacingKeepsCodeAndOrderInANewFolder)
{
    // Replacing keeps the code "Lab" and its place in the list but writes a new folder, "Lab_1",
    // and removes the old "Lab" folder.
    EXPECT_TRUE(b().importReplaceDesktop(exportedLab()));
    EXPECT_EQ(names(b()), (QStringList{"Start", "Lab"}));
    EXPECT_EQ(nodeB(QStringLiteral("Lab")), QStringLiteral("Lab_1"));
    EXPECT_FALSE(QFileInfo::exists(desktopB(QStringLiteral("Lab"))));
    EXPECT_EQ(filesBelow(desktopB(QStringLiteral("Lab_1"))),
              (QStringList{"Desktop.xml", "Lab_user/Lab_mat.xml", "Lab_user/User.xml"}));
    // The replaced desktop's order, "2", is carried into the new folder's document.
    EXPECT_TRUE(root.dir.read(kDesktopsB + QStringLiteral("/Lab_1/Desktop.xml")).contains("Order=\"2\""));
    EXPECT_EQ(b().property("selectedDesktop").toString(), QStringLiteral("Start"));
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// Test names end in "Desktop" for the ".2kxd" form and in "Desktop2" for the ".2kxd2" form.
INSTANTIATE_TEST_SUITE_P(Forms, DesktopImportFormTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Desktop2" : "Desktop");
                         });

// "Start" is panel B's selected desktop, as the other tests' checks of selectedDesktop show.
TEST_F(DesktopImportTest, ReplacingTheSelectedDesktopLeavesNoneSelected)
{
    ASSERT_TRUE(a().exportDesktop(stick(), QStringLiteral("Start")));
    EXPECT_TRUE(b().importReplaceDesktop(package("Start.2kxd")));
    EXPECT_EQ(nodeB(QStringLiteral("Start")), QStringLiteral("Start_1"));
    // Replacing the selected desktop clears the selection to an empty string instead of moving it
    // to the new folder.
    EXPECT_EQ(b().property("selectedDesktop").toString(), QString());
}

// What lies in the desktops root under the name the replacement would take
// and is no listed desktop: a file, the folder of a desktop whose
// "Desktop.xml" did not load, or a link whose target is missing.
struct InTheWay
{
    // Name of the case, printed by PrintTo and used as the test name's suffix.
    const char* name;
    // Paths relative to panel B's desktops root, each written with "not a desktop " and its own
    // path as content.
    QStringList files;
    // The target of a link "Lab_1", when not null.
    const char* linkTarget;
};

void PrintTo(const InTheWay& c, std::ostream* os)
{
    *os << c.name;
}

// Every row puts something at "Lab_1", the name a replacement of "Lab" takes in the round-trip
// tests; the third row writes no file, only the link.
const std::vector<InTheWay> kInTheWay = {
    {"file", {QStringLiteral("Lab_1")}, nullptr},
    {"unlisted_desktop", {QStringLiteral("Lab_1/Desktop.xml"), QStringLiteral("Lab_1/Notes.txt")}, nullptr},
    {"dangling_link", {}, "missing/Desktop"},
};

class DesktopReplaceInTheWayTest : public DesktopImportTest, public ::testing::WithParamInterface<InTheWay>
{
protected:
    // What was in the way, written, with a checksum listing of it alone.
    QStringList placeInTheWay()
    {
        // EXPECT rather than ASSERT, so a failed write is reported and the listing is still
        // returned.
        for (const QString& file : GetParam().files)
            EXPECT_TRUE(root.write(kDesktopsB + QLatin1Char('/') + file, "not a desktop " + file.toUtf8()));
        if (GetParam().linkTarget != nullptr) {
            // The target is relative and does not exist, so the link dangles; QFile::link is given
            // the target first and the link path second.
            EXPECT_TRUE(QFile::link(QString::fromUtf8(GetParam().linkTarget), link()));
        }
        return inTheWay();
    }
    // Content of each file and the link's target, in the row's order; compared before and after
    // the operation to show that nothing there changed.
    QStringList inTheWay() const
    {
        QStringList listing;
        for (const QString& file : GetParam().files)
            listing << file + QLatin1Char(' ') + QString::fromUtf8(root.dir.read(kDesktopsB + QLatin1Char('/') + file));
        if (GetParam().linkTarget != nullptr)
            listing << QStringLiteral("Lab_1 -> ") + QFileInfo(link()).symLinkTarget();
        return listing;
    }
    QString link() const { return root.path(kDesktopsB + QStringLiteral("/Lab_1")); }
};

// The replacement takes a folder name that is free on disk and leaves what
// was in the way as it was.
TEST_P(DesktopReplaceInTheWayTest, ReplacementGoesAroundIt)
{
    ASSERT_TRUE(a().exportDesktop(stick(), QStringLiteral("Lab")));
    // The listing is taken after placing, so it holds only what the row put in the way.
    const QStringList before = placeInTheWay();
    EXPECT_TRUE(b().importReplaceDesktop(package("Lab.2kxd")));
    // What was in the way is compared with its own listing, not with the whole root, because the
    // replacement writes a new folder.
    EXPECT_EQ(inTheWay(), before);
    EXPECT_EQ(names(b()), (QStringList{"Start", "Lab"}));
    // Neither "Lab_1", which is in the way, nor "Lab" is the new folder; the test pins the exact
    // name panel B picks.
    EXPECT_EQ(nodeB(QStringLiteral("Lab")), QStringLiteral("Lab_10"));
    EXPECT_TRUE(QFileInfo::exists(desktopB(QStringLiteral("Lab_10/Desktop.xml"))));
    EXPECT_FALSE(QFileInfo::exists(desktopB(QStringLiteral("Lab"))));
}

// The new folder cannot be completed (its "Desktop.xml" cannot be written
// past the package's folder in the way of the save): the old desktop stays
// as it was, and so does what was in the way.
TEST_P(DesktopReplaceInTheWayTest, FailedReplacementKeepsTheOldDesktopAndWhatWasInTheWay)
{
    // Built with tarOf instead of an export, so beside "Desktop.xml" the package holds a folder
    // "Desktop.xml.tmp/" with a file "keep" in it.
    writePackage("Lab.2kxd", {{Kind::File, "Desktop.xml", labDocument(QStringLiteral("Lab")).toStdString()},
                              {Kind::Folder, "Desktop.xml.tmp/"},
                              {Kind::File, "Desktop.xml.tmp/keep", "folder"}});
    // Its listing is not kept here; the whole-root checksum taken next covers what was placed
    // together with "Lab".
    placeInTheWay();
    const QStringList before = desktoptest::checksumListing(root.path(kDesktopsB));
    // Returns false, and the root's checksum listing, panel B's list and the folder of "Lab" are
    // all as before.
    EXPECT_FALSE(b().importReplaceDesktop(package("Lab.2kxd")));
    EXPECT_EQ(desktoptest::checksumListing(root.path(kDesktopsB)), before);
    EXPECT_EQ(names(b()), (QStringList{"Start", "Lab"}));
    EXPECT_EQ(nodeB(QStringLiteral("Lab")), QStringLiteral("Lab"));
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// Each instantiated test name ends in the row's name, e.g. "dangling_link".
INSTANTIATE_TEST_SUITE_P(Things, DesktopReplaceInTheWayTest, ::testing::ValuesIn(kInTheWay),
                         [](const ::testing::TestParamInfo<InTheWay>& info) { return std::string(info.param.name); });

// --- Users with their desktops -------------------------------------------------------

TEST_F(DesktopImportTest, UserWithDesktopsFollowsTheDesktopsNewCodes)
{
    // "Labor" gets both sample desktops, so its package holds one taken code, "Start", and, after
    // the removal below, one free code, "Lab".
    ASSERT_TRUE(a().addDesktopToUser(QStringLiteral("Labor"), QStringLiteral("Start")));
    ASSERT_TRUE(a().addDesktopToUser(QStringLiteral("Labor"), QStringLiteral("Lab")));
    ASSERT_TRUE(a().exportUserAndDesktops(stick(), QStringLiteral("Labor")));
    ASSERT_TRUE(b().removeDesktop(QStringLiteral("Lab")));
    // The package's base name "Labor" is taken in panel B, so the user comes in as "Labor_1".
    EXPECT_EQ(b().importUserAndDesktops(package("Labor.2kxud")), DesktopAdmin::OIR_Success);
    const QString user = storeB().getLastUserCode();
    EXPECT_EQ(user, QStringLiteral("Labor_1"));
    // "Start" is taken and becomes "Start_1", while "Lab" keeps its code; the user's desktop list
    // follows the new codes in the user's order.
    EXPECT_EQ(names(b()), (QStringList{"Start", "Lab", "Start_1"}));
    EXPECT_EQ(b().getDesktopsFromUser(user), (QStringList{"Start_1", "Lab"}));
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// The user's package and the desktop's package are staged apart: the
// desktop folder holds its own package's members alone.
TEST_F(DesktopImportTest, UserFolderNamedLikeItsDesktopStaysOutOfTheDesktop)
{
    // A desktop named like the user, so the user's package and the desktop's package both carry
    // the name "Labor".
    ASSERT_TRUE(a().createDesktop(QStringLiteral("Labor")));
    ASSERT_TRUE(a().addDesktopToUser(QStringLiteral("Labor"), QStringLiteral("Labor")));
    ASSERT_TRUE(a().exportUserAndDesktops(stick(), QStringLiteral("Labor")));
    EXPECT_EQ(b().importUserAndDesktops(package("Labor.2kxud")), DesktopAdmin::OIR_Success);
    // The desktop's folder is looked up by code, since it may not be named "Labor" in panel B; it
    // must hold "Desktop.xml" alone.
    EXPECT_EQ(filesBelow(desktopB(nodeB(QStringLiteral("Labor")))), QStringList{"Desktop.xml"});
}

// A desktop whose import under a free code fails takes the new user away.
TEST_F(DesktopImportTest, FailedNameChangeRemovesTheNewUser)
{
    ASSERT_TRUE(a().addDesktopToUser(QStringLiteral("Labor"), QStringLiteral("Lab")));
    ASSERT_TRUE(a().exportUserAndDesktops(stick(), QStringLiteral("Labor")));
    // The desktop's "Desktop.xml" cannot be saved past the folder in the way.
    testsupport::HostilePackage outer;
    // The exported package is read, its desktop member swapped and the package written back under
    // the same name.
    ASSERT_TRUE(outer.read(package("Labor.2kxud")));
    testsupport::HostilePackage::Member* const inner = outer.member(QStringLiteral("Lab.2kxd"));
    // member() is compared with null first, so a package without "Lab.2kxd" stops the test here.
    ASSERT_NE(inner, nullptr);
    // The inner package is built with an empty string as tarOf's second argument, unlike in
    // writePackage().
    inner->content = hostilearchive::tarOf({{Kind::File, "Desktop.xml", labDocument("Lab").toStdString()},
                                            {Kind::Folder, "Desktop.xml.tmp/"},
                                            {Kind::File, "Desktop.xml.tmp/keep", "folder"}},
                                           std::string());
    ASSERT_TRUE(outer.write(package("Labor.2kxud")));
    // Users and the desktops root are recorded after the package is rewritten and before the
    // import, so the checks below see only what the import changed.
    const QStringList users = storeB().getUserNames();
    const QStringList before = desktoptest::checksumListing(root.path(kDesktopsB));
    // The result is OIR_Failed, and the user the import made is taken away again, leaving the user
    // names as recorded.
    EXPECT_EQ(b().importUserAndDesktops(package("Labor.2kxud")), DesktopAdmin::OIR_Failed);
    EXPECT_EQ(storeB().getUserNames(), users);
    // The failed desktop import takes away what it made.
    EXPECT_EQ(names(b()), (QStringList{"Start", "Lab"}));
    EXPECT_EQ(desktoptest::checksumListing(root.path(kDesktopsB)), before);
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// --- Edge cases -----------------------------------------------------------------------

struct EdgeCase
{
    const char* name;
    // Runs before the snapshots; its ASSERTs only leave the lambda, which the test catches with
    // HasFailure().
    std::function<void(DesktopImportTest&)> prepare;
    // Gets panel B's desktop service and the stick path; bool results are cast to int, so those
    // rows expect 0 or 1.
    std::function<int(DesktopAdmin&, const QString& stick)> operation;
    // Compared with the operation's int, either an OIR value or 0 or 1 from a bool operation.
    int result;
    QStringList names;
    bool stagingLeft;
    // Entries of the desktop and archive services alone, in logged order; a key starting with "@"
    // stands for the stick path.
    QList<ExpectedEntry> entries;
    // What else the row shows, after the operation.
    std::function<void(DesktopImportTest&)> check = nullptr;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopImportEdgeTest : public DesktopImportTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(DesktopImportEdgeTest, ResultEntriesAndStaging)
{
    const EdgeCase& c = GetParam();
    // Runs on the fixture itself, so rows can use a(), b(), root and writePackage().
    c.prepare(*this);
    // Stops when prepare failed, since its ASSERTs did not end the test.
    ASSERT_FALSE(HasFailure());
    // Snapshots are taken after prepare, so a row's check compares against the state its own setup
    // made.
    desktopsBefore = desktoptest::checksumListing(root.path(kDesktopsB));
    usersBefore = storeB().getUserNames();
    // Capture starts here, so messages from prepare, such as those of exports or earlier imports,
    // are not compared.
    testsupport::QtMessageCapture messages;
    EXPECT_EQ(c.operation(b(), stick()), c.result);
    QList<ExpectedEntry> expected = c.entries;
    for (ExpectedEntry& entry : expected)
        entry.key.replace(QRegularExpression(QStringLiteral("^@")), stick());
    // Entries from the lists and the data store are dropped by ownEntries() before comparing.
    EXPECT_EQ(ownEntries(loggedEntries(messages.messages())), expected);
    EXPECT_EQ(names(b()), c.names);
    EXPECT_EQ(QFileInfo::exists(stagingRoot()), c.stagingLeft);
    if (c.check)
        c.check(*this);
}

// Panel B's names as set up, for rows that must leave the list unchanged.
const QStringList kSample{"Start", "Lab"};
// Used as a literal key; it is not mapped through SystemPaths, unlike stick().
const QString kTmp = QStringLiteral("/data/tmp");

int importing(DesktopAdmin& admin, const QString& stick, const QString& name)
{
    // The one-argument importDesktop(), unlike the taken-code test's call with false.
    return admin.importDesktop(stick + QLatin1Char('/') + name);
}

int underANewCode(DesktopAdmin& admin, const QString& stick)
{
    // The bool is cast to int, so success compares as 1.
    return int(admin.importChangeNameDesktop(stick + QStringLiteral("/Evil.2kxd")));
}

int userAndDesktops(DesktopAdmin& admin, const QString& stick, const QString& name)
{
    return admin.importUserAndDesktops(stick + QLatin1Char('/') + name);
}

// "Evil.2kxd" holding "Lab" under the code, with the second panel's
// desktops changed first.
std::function<void(DesktopImportTest&)> evilCoded(const QString& code, const std::function<void(DesktopAdmin&)>& change)
{
    // code and change are captured by value, so the lambda stays valid after evilCoded() returns.
    return [code, change](DesktopImportTest& t) {
        // Panel B is changed before the package is written, and labDocument() still reads the
        // store root's "Lab".
        change(t.b());
        t.writePackage("Evil.2kxd", {{Kind::File, "Desktop.xml", t.labDocument(code).toStdString()}});
    };
}

// The user "Labor" with "Lab" in its desktop list, exported from the first
// panel under the name, and "Lab" removed from the second panel.
void laborWithLab(DesktopImportTest& t, const QString& name)
{
    // Fatal failures leave only this helper; the edge test's HasFailure() check then stops the
    // row.
    ASSERT_TRUE(t.a().addDesktopToUser(QStringLiteral("Labor"), QStringLiteral("Lab")));
    ASSERT_TRUE(t.a().exportUserAndDesktops(t.stick(), QStringLiteral("Labor")));
    ASSERT_TRUE(t.b().removeDesktop(QStringLiteral("Lab")));
    // The export always writes "Labor.2kxud", so other names are reached by renaming it on the
    // stick.
    if (name != QStringLiteral("Labor.2kxud")) {
        ASSERT_TRUE(QFile::rename(t.package("Labor.2kxud"), t.package(name)));
    }
}

// The users of the second panel are those before the operation.
void usersUnchanged(DesktopImportTest& t)
{
    // Compares with usersBefore, taken by the edge test just before the operation.
    EXPECT_EQ(t.storeB().getUserNames(), t.usersBefore);
}

// Rows run under names from their name field; "missing_package" prepares nothing and reads a path
// that was never created.
INSTANTIATE_TEST_SUITE_P(
    Packages, DesktopImportEdgeTest,
    ::testing::Values(
        EdgeCase{"base_before_the_first_dot",
                 [](DesktopImportTest& t) {
                     // The document's code is "Mine", and that is the name listed after the
                     // import; no service entry is expected.
                     t.writePackage("My.Lab.2kxd", {{Kind::File, "Desktop.xml", t.labDocument("Mine").toStdString()}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return importing(b, s, "My.Lab.2kxd"); },
                 DesktopAdmin::OIR_Success,
                 {"Start", "Lab", "Mine"},
                 false,
                 {}},
        EdgeCase{"no_desktop_file",
                 [](DesktopImportTest& t) {
                     // A package without "Desktop.xml" fails with an error keyed by "/data/tmp"
                     // that names the base "Evil".
                     t.writePackage("Evil.2kxd", {{Kind::File, "Notes.txt", "none"}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return importing(b, s, "Evil.2kxd"); },
                 DesktopAdmin::OIR_Failed,
                 kSample,
                 false,
                 {desktopEntry('E', 27, kTmp, QStringLiteral("import failed Evil"))}},
        EdgeCase{"stale_staging_folder",
                 [](DesktopImportTest& t) {
                     // A "Desktop.xml" left in the staging folder under the same base is not taken
                     // up: the list stays as sampled and no staging root is left.
                     ASSERT_TRUE(
                         t.root.write(QStringLiteral("data/tmp/2kxd.stage/Evil/Desktop.xml"), t.labDocument("Stale")));
                     // Same package as the row before, so the two rows differ only in the stale
                     // folder.
                     t.writePackage("Evil.2kxd", {{Kind::File, "Notes.txt", "none"}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return importing(b, s, "Evil.2kxd"); },
                 DesktopAdmin::OIR_Failed,
                 kSample,
                 false,
                 {desktopEntry('E', 27, kTmp, QStringLiteral("import failed Evil"))}},
        EdgeCase{"empty_base",
                 [](DesktopImportTest& t) {
                     // The base before ".2kxd" is empty; the replace call returns false with the
                     // empty-node warning.
                     t.writePackage(".2kxd", {{Kind::File, "Desktop.xml", t.labDocument("Mine").toStdString()}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return int(b.importReplaceDesktop(s + "/.2kxd")); },
                 0,
                 kSample,
                 false,
                 {desktopEntry('W', 27, kTmp, QStringLiteral("import failed - empty desktop node"))}},
        EdgeCase{"control_character_in_base",
                 [](DesktopImportTest& t) {
                     // A tab in the base gets the same warning as an empty base.
                     t.writePackage("Ev\til.2kxd", {{Kind::File, "Desktop.xml", t.labDocument("Mine").toStdString()}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return importing(b, s, "Ev\til.2kxd"); },
                 DesktopAdmin::OIR_Failed,
                 kSample,
                 false,
                 {desktopEntry('W', 27, kTmp, QStringLiteral("import failed - empty desktop node"))}},
        EdgeCase{"symbolic_link_member",
                 [](DesktopImportTest& t) {
                     // A member that is a symbolic link makes the import fail with two warnings,
                     // both keyed by the package path.
                     t.writePackage("Evil.2kxd", {{Kind::File, "Desktop.xml", t.labDocument("Mine").toStdString()},
                                                  {Kind::SymLink, "Lab_user", "/etc"}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return importing(b, s, "Evil.2kxd"); },
                 DesktopAdmin::OIR_Failed,
                 kSample,
                 false,
                 {desktopEntry('W', 27, QStringLiteral("@/Evil.2kxd"),
                               QStringLiteral("package entry is a symbolic link: Lab_user")),
                  desktopEntry('W', 27, QStringLiteral("@/Evil.2kxd"),
                               QStringLiteral("import failed - not able to import file"))}},
        EdgeCase{"wrong_suffix",
                 [](DesktopImportTest& t) {
                     // ".2kxdl" is refused by the archive service first, and the desktop service
                     // then reports that it cannot import the file.
                     t.writePackage("Evil.2kxdl", {{Kind::File, "Desktop.xml", t.labDocument("Mine").toStdString()}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return importing(b, s, "Evil.2kxdl"); },
                 DesktopAdmin::OIR_Failed,
                 kSample,
                 false,
                 {archiveEntry(QStringLiteral("@/Evil.2kxdl"), QStringLiteral("no allowed import file")),
                  desktopEntry('W', 27, QStringLiteral("@/Evil.2kxdl"),
                               QStringLiteral("import failed - not able to import file"))}},
        EdgeCase{"missing_package",
                 [](DesktopImportTest&) {},
                 [](DesktopAdmin& b, const QString& s) { return int(b.importChangeNameDesktop(s + "/Gone.2kxd")); },
                 0,
                 kSample,
                 false,
                 {desktopEntry('W', 27, QStringLiteral("@/Gone.2kxd"), QStringLiteral("package cannot be read")),
                  desktopEntry('W', 27, QStringLiteral("@/Gone.2kxd"),
                               QStringLiteral("import failed - not able to import file"))}},
        EdgeCase{"user_and_desktops_without_a_user",
                 [](DesktopImportTest& t) {
                     // An earlier user import leaves its code as the last
                     // imported one; the package must not take that user.
                     ASSERT_TRUE(t.a().exportUserAndDesktops(t.stick(), QStringLiteral("Labor")));
                     // This earlier import succeeds and sets panel B's last imported user code
                     // before the package under test is read.
                     ASSERT_EQ(t.b().importUserAndDesktops(t.package("Labor.2kxud")), DesktopAdmin::OIR_Success);
                     const QByteArray inner = hostilearchive::tarOf(
                         {{Kind::File, "Desktop.xml", t.labDocument("Mine").toStdString()}}, std::string());
                     // "Lonely.2kxud" holds a desktop package and no user, and must fail without
                     // adding "Mine".
                     t.writePackage("Lonely.2kxud", {{Kind::File, "Mine.2kxd", inner.toStdString()}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return int(b.importUserAndDesktops(s + "/Lonely.2kxud")); },
                 DesktopAdmin::OIR_Failed,
                 kSample,
                 false,
                 {desktopEntry('E', 27, kTmp, QStringLiteral("import failed Lonely"))}},
        EdgeCase{"replacing_an_unlisted_code",
                 [](DesktopImportTest& t) {
                     // "Mine" is not a code panel B lists, so a replacement has nothing to replace
                     // and returns false.
                     t.writePackage("Evil.2kxd", {{Kind::File, "Desktop.xml", t.labDocument("Mine").toStdString()}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return int(b.importReplaceDesktop(s + "/Evil.2kxd")); },
                 0,
                 kSample,
                 false,
                 {desktopEntry('E', 27, kTmp, QStringLiteral("replace import failed Evil"))}},
        // A taken code loses its numeric ending and takes the first free
        // number; one ending in "_0" keeps it.
        EdgeCase{"code_taken_twice_over",
                 evilCoded("Lab", [](DesktopAdmin& b) { ASSERT_TRUE(b.createDesktop("Lab_1")); }),
                 underANewCode,
                 1,
                 {"Start", "Lab", "Lab_1", "Lab_2"},
                 false,
                 {},
                 [](DesktopImportTest& t) { EXPECT_EQ(t.b().getLastChangeDesktopCode(), QStringLiteral("Lab_2")); }},
        EdgeCase{"numbered_code_taken_with_its_root_free",
                 evilCoded("Lab_1",
                           [](DesktopAdmin& b) {
                               // With "Lab" removed and "Lab_1" created, the code "Lab_1" is
                               // taken; its ending is dropped to "Lab", and the first free number
                               // gives "Lab_2", though "Lab" itself is free, while "Lab_0" in the
                               // next row keeps its ending and becomes "Lab_0_1".
                               ASSERT_TRUE(b.removeDesktop("Lab"));
                               ASSERT_TRUE(b.createDesktop("Lab_1"));
                           }),
                 underANewCode,
                 1,
                 {"Start", "Lab_1", "Lab_2"},
                 false,
                 {}},
        EdgeCase{"code_ending_in_zero_taken",
                 evilCoded("Lab_0", [](DesktopAdmin& b) { ASSERT_TRUE(b.createDesktop("Lab_0")); }),
                 underANewCode,
                 1,
                 {"Start", "Lab", "Lab_0", "Lab_0_1"},
                 false,
                 {}},
        // A file stands where the new folder would be, and the import fails
        // (its "Desktop.xml" cannot be saved past the package's folder):
        // nothing below the desktops root changes, and the list stays as it
        // was.
        EdgeCase{"desktop_folder_blocked_by_a_file",
                 [](DesktopImportTest& t) {
                     // A plain file named "Mine" sits where the new folder would go.
                     ASSERT_TRUE(t.root.write(kDesktopsB + QStringLiteral("/Mine"), "in the way"));
                     // With "Desktop.xml.tmp/" in the package the save cannot finish, so the row
                     // runs the failing path with the file in the way.
                     t.writePackage("Mine.2kxd", {{Kind::File, "Desktop.xml", t.labDocument("Mine").toStdString()},
                                                  {Kind::Folder, "Desktop.xml.tmp/"},
                                                  {Kind::File, "Desktop.xml.tmp/keep", "folder"}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return importing(b, s, "Mine.2kxd"); },
                 DesktopAdmin::OIR_Failed,
                 kSample,
                 false,
                 {desktopEntry('E', 27, kTmp, QStringLiteral("import failed Mine"))},
                 [](DesktopImportTest& t) {
                     // The whole desktops root, the file "Mine" included, must checksum as before.
                     EXPECT_EQ(desktoptest::checksumListing(t.root.path(kDesktopsB)), t.desktopsBefore);
                 }},
        // Only ".2kxd" members are desktops of a user-and-desktops package.
        EdgeCase{"user_and_desktops_leaves_second_form_desktops_out",
                 [](DesktopImportTest& t) {
                     // Starts from "Labor" with "Lab", removed from panel B, as in the other user
                     // rows.
                     laborWithLab(t, QStringLiteral("Labor.2kxud"));
                     testsupport::HostilePackage outer;
                     ASSERT_TRUE(outer.read(t.package("Labor.2kxud")));
                     // A ".2kxd2" member is added to the outer package beside the ".2kxd" one.
                     outer.file("Extra.2kxd2", hostilearchive::tarOf(
                                                   {{Kind::File, "Desktop.xml", t.labDocument("Extra").toStdString()}},
                                                   std::string()));
                     ASSERT_TRUE(outer.write(t.package("Labor.2kxud")));
                 },
                 [](DesktopAdmin& b, const QString& s) { return userAndDesktops(b, s, "Labor.2kxud"); },
                 DesktopAdmin::OIR_Success,
                 kSample,
                 false,
                 {},
                 [](DesktopImportTest& t) {
                     // The new user lists "Lab" alone, and "Extra" is not among panel B's names.
                     EXPECT_EQ(t.b().getDesktopsFromUser(t.storeB().getLastUserCode()), QStringList{"Lab"});
                 }},
        // The outer base of a user-and-desktops package is refused as that
        // of any other package.
        EdgeCase{"user_and_desktops_with_a_control_character_in_its_base",
                 [](DesktopImportTest& t) { laborWithLab(t, QStringLiteral("Lab\x01or.2kxud")); },
                 [](DesktopAdmin& b, const QString& s) { return userAndDesktops(b, s, "Lab\x01or.2kxud"); },
                 DesktopAdmin::OIR_Failed,
                 {"Start"},
                 false,
                 {desktopEntry('W', 27, kTmp, QStringLiteral("import failed - empty desktop node"))},
                 usersUnchanged},
        EdgeCase{"user_and_desktops_with_an_empty_base",
                 [](DesktopImportTest& t) { laborWithLab(t, QStringLiteral(".2kxud")); },
                 [](DesktopAdmin& b, const QString& s) { return userAndDesktops(b, s, ".2kxud"); },
                 DesktopAdmin::OIR_Failed,
                 {"Start"},
                 false,
                 {desktopEntry('W', 27, kTmp, QStringLiteral("import failed - empty desktop node"))},
                 usersUnchanged},
        EdgeCase{"taken_code_under_a_free_one",
                 [](DesktopImportTest& t) {
                     // The code "Start" is taken, so the import under a new code gives "Start_1"
                     // and returns 1.
                     t.writePackage("Evil.2kxd", {{Kind::File, "Desktop.xml", t.labDocument("Start").toStdString()}});
                 },
                 [](DesktopAdmin& b, const QString& s) { return int(b.importChangeNameDesktop(s + "/Evil.2kxd")); },
                 1,
                 {"Start", "Lab", "Start_1"},
                 false,
                 {}}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

} // namespace
