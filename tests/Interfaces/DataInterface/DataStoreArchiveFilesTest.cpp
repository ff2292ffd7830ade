/*
 * Tests the archive object's package and backup imports, folder exports, full backup, purges,
 * clearing of the staging root and folder copies, on real files below the fixture's folder.
 * Fixtures write files, hidden entries and symbolic links in SetUp, pack packages with tar and
 * list archive entries back. Parameterised suites map a package name and flag set to the staging
 * folder expected, and export arguments to the exact archive listing. Failures are checked through
 * event log entries or captured Qt messages.
 */
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "tests/Interfaces/DataInterface/ArchiveFixture.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

// The archive object's operations on packages, exports and folders.

namespace {

using archivefixture::ArchiveTest;
using archivefixture::kSource;

// A package of one user folder, packed by GNU tar.
class PackageTest : public ArchiveTest
{
protected:
    // Every package packs src/Lab, so an import can be checked by reading Lab/Lab.xml and
    // Lab/Glaze.xml back.
    void SetUp() override
    {
        ArchiveTest::SetUp();
        ASSERT_TRUE(dir.write("src/Lab/Lab.xml", "<User/>"));
        ASSERT_TRUE(dir.write("src/Lab/Glaze.xml", "<Material/>"));
    }

    // Packs the user folder as stick/<name>.
    QString package(const QString& name)
    {
        // EXPECT, not ASSERT: gtest's ASSERT works only in void functions, so a failed pack is
        // reported and the path is still returned.
        EXPECT_TRUE(tarPack("stick/" + name, "src", {"Lab"}));
        return path("stick/" + name);
    }
};

// One import case: the package file name, the flags handed to handleUserImport, and the folder
// expected below system/data/tmp.
struct ImportCase
{
    const char* name; // of the package
    bool isDesktop;
    bool isUserDesktop;
    bool isDesktopLink;
    bool isBin;
    const char* staged; // the staging folder, or null when the suffix is refused
};

// Names the case by its package in gtest output instead of printing the struct's bytes.
void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

class HandleUserImportTest : public PackageTest, public ::testing::WithParamInterface<ImportCase>
{
};

TEST_P(HandleUserImportTest, FirstFlagSetChoosesTheSuffixes)
{
    const ImportCase& c = GetParam();
    const QString packagePath = package(c.name);
    // The flags go in as isDesktop, destination, isDesktopLink, isBin, isUserDesktop; an empty
    // destination stages below system/data/tmp. The package path is remembered whether the import
    // succeeds or not.
    const bool imported =
        archive.handleUserImport(packagePath, c.isDesktop, QString(), c.isDesktopLink, c.isBin, c.isUserDesktop);
    EXPECT_EQ(imported, c.staged != nullptr);
    EXPECT_EQ(archive.currentArchive(), packagePath);
    if (c.staged) {
        EXPECT_TRUE(log.entries().isEmpty());
        EXPECT_EQ(dir.read(QString("system/data/tmp/%1/Lab/Lab.xml").arg(c.staged)), QByteArray("<User/>"));
    } else {
        EXPECT_TRUE(testsupport::entriesMatch(log, {{'E', 28, kSource, packagePath, "no allowed import file"}}));
        EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    }
}

// The cases show the first true flag choosing the suffixes: isDesktop over isUserDesktop
// (Both.2kxd staged, Both.2kxud refused), isUserDesktop over isDesktopLink, isDesktopLink over
// isBin. Suffix case matters (Lab.2KXU refused), the staged folder is the name up to its first dot
// (Lab.Test.2kxu gives Lab), and a bare suffix is refused.
INSTANTIATE_TEST_SUITE_P(Packages, HandleUserImportTest,
                         ::testing::Values(ImportCase{"Lab.2kxu", false, false, false, false, "Lab"},
                                           ImportCase{"Lab.Test.2kxu", false, false, false, false, "Lab"},
                                           ImportCase{"Lab.2KXU", false, false, false, false, nullptr},
                                           ImportCase{"Lab.2kxd", false, false, false, false, nullptr},
                                           ImportCase{"2kxu", false, false, false, false, nullptr},
                                           ImportCase{"Desk.2kxd", true, false, false, false, "Desk"},
                                           ImportCase{"Desk.2kxd2", true, false, false, false, "Desk"},
                                           ImportCase{"Desk.2kxu", true, false, false, false, nullptr},
                                           ImportCase{"Both.2kxd", true, true, false, false, "Both"},
                                           ImportCase{"Both.2kxud", true, true, false, false, nullptr},
                                           ImportCase{"Mine.2kxud", false, true, false, false, "Mine"},
                                           ImportCase{"Mine.2kxdl", false, true, true, false, nullptr},
                                           ImportCase{"Link.2kxdl", false, false, true, false, "Link"},
                                           ImportCase{"Link.bin", false, false, true, true, nullptr},
                                           ImportCase{"Update.bin", false, false, false, true, "Update"}),
                         [](const ::testing::TestParamInfo<ImportCase>& info) {
                             // gtest allows only letters, digits and underscores in parameter
                             // names, so dots become underscores, and the index keeps names
                             // unique: case 5 gives "5_Desk_2kxd".
                             std::string name = std::to_string(info.index) + "_" + info.param.name;
                             for (char& c : name) {
                                 if (c == '.')
                                     c = '_';
                             }
                             return name;
                         });

// The staging folder starts empty: no file of an earlier package joins.
TEST_F(PackageTest, ImportStagesIntoTheGivenFolderEmptiedFirst)
{
    // Old.xml stands for a leftover of an earlier package. The package lands in dest/Lab, a folder
    // named after the package, so its own Lab folder ends up as dest/Lab/Lab.
    ASSERT_TRUE(dir.write("dest/Lab/Old.xml", "old"));
    ASSERT_TRUE(dir.write("dest/Lab/Lab/Lab.xml", "replaced"));
    EXPECT_TRUE(archive.handleUserImport(package("Lab.2kxu"), false, path("dest"), false, false, false));
    EXPECT_EQ(dir.read("dest/Lab/Lab/Lab.xml"), QByteArray("<User/>"));
    EXPECT_EQ(dir.read("dest/Lab/Lab/Glaze.xml"), QByteArray("<Material/>"));
    EXPECT_FALSE(QFileInfo::exists(path("dest/Lab/Old.xml")));
    // With a destination given, the default staging root is never created.
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

TEST_F(PackageTest, ImportOfWhatIsNoFileFails)
{
    // A folder carrying a package name must fail just like a missing file.
    ASSERT_TRUE(QDir().mkpath(path("stick/Folder.2kxu")));
    const QString cases[] = {path("stick/Missing.2kxu"), path("stick/Folder.2kxu")};
    for (const QString& packagePath : cases) {
        SCOPED_TRACE(packagePath.toStdString());
        // Cleared for each case so entriesMatch sees only that case's single entry.
        log.clear();
        EXPECT_FALSE(archive.handleUserImport(packagePath, false, QString(), false, false, false));
        EXPECT_TRUE(testsupport::entriesMatch(log, {{'E', 28, kSource, packagePath, "no such file"}}));
    }
}

TEST_F(PackageTest, BackupImportTakesAnySuffix)
{
    // A backup import accepts any suffix and extracts straight into the destination, with no
    // folder named after the package: stick/Lab/Lab.xml.
    EXPECT_TRUE(archive.handleBackupImport(package("backup.zzz"), path("stick")));
    EXPECT_EQ(dir.read("stick/Lab/Lab.xml"), QByteArray("<User/>"));

    // An empty destination extracts into system/data/tmp, again without a package folder.
    EXPECT_TRUE(archive.handleBackupImport(package("backup"), QString()));
    EXPECT_EQ(dir.read("system/data/tmp/Lab/Glaze.xml"), QByteArray("<Material/>"));

    EXPECT_FALSE(archive.handleBackupImport(path("stick/none.tar"), path("stick")));
    EXPECT_TRUE(testsupport::entriesMatch(log, {{'E', 28, kSource, path("stick/none.tar"), "no such file"}}));
}

TEST_F(ArchiveTest, ClearingTheStagingRootRemovesItWithoutFollowingLinks)
{
    // With no staging root present, clearing reports false.
    EXPECT_FALSE(archive.clearUnTarUserDestination());

    ASSERT_TRUE(dir.write("system/data/tmp/Lab/Lab.xml", "<User/>"));
    ASSERT_TRUE(dir.write("keep/file.txt", "keep"));
    // A link inside the staging root to a folder outside it: clearing must remove the link, not
    // what it names.
    ASSERT_TRUE(symLink(path("keep"), "system/data/tmp/Lab/out"));
    EXPECT_TRUE(archive.clearUnTarUserDestination());
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    // Only the staging root goes; its parent system/data stays.
    EXPECT_TRUE(QFileInfo::exists(path("system/data")));
    EXPECT_EQ(dir.read("keep/file.txt"), QByteArray("keep"));
}

// Another process may leave a link in the staging root's place: the link
// goes, the folder it names stays whole.
TEST_F(ArchiveTest, ClearingAStagingRootThatIsALinkRemovesTheLinkAlone)
{
    ASSERT_TRUE(dir.write("keep/file.txt", "keep"));
    ASSERT_TRUE(dir.write("keep/Lab/Lab.xml", "<User/>"));
    ASSERT_TRUE(QDir().mkpath(path("system/data")));
    // Here the staging root itself is the link to keep.
    ASSERT_TRUE(symLink(path("keep"), "system/data/tmp"));
    EXPECT_TRUE(archive.clearUnTarUserDestination());
    EXPECT_FALSE(QFileInfo(stagingRoot()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    EXPECT_EQ(dir.read("keep/file.txt"), QByteArray("keep"));
    EXPECT_EQ(dir.read("keep/Lab/Lab.xml"), QByteArray("<User/>"));
}

// A user root with what every listing leaves out: hidden entries and
// symbolic links, and a settings folder beside it.
class ExportTest : public ArchiveTest
{
protected:
    // Hidden entries are .hidden.xml, .cache, .note and .hidden; links are alias.xml, linked,
    // noteLink and link.xml. None of them may show up in an archive.
    void SetUp() override
    {
        ArchiveTest::SetUp();
        ASSERT_TRUE(dir.write("user/Labor/Labor.xml", "<User/>"));
        ASSERT_TRUE(dir.write("user/Labor/Glaze.xml", "<Material/>"));
        ASSERT_TRUE(dir.write("user/Labor/.hidden.xml", "h"));
        ASSERT_TRUE(dir.write("user/Labor/sub/deep.xml", "d"));
        ASSERT_TRUE(symLink("Labor.xml", "user/Labor/alias.xml"));
        ASSERT_TRUE(dir.write("user/Ozri/Ozri.xml", "<User/>"));
        ASSERT_TRUE(dir.write("user/.cache/c.xml", "c"));
        ASSERT_TRUE(symLink(path("user/Labor"), "user/linked"));
        ASSERT_TRUE(dir.write("user/note.txt", "n"));
        ASSERT_TRUE(dir.write("user/.note", "n"));
        ASSERT_TRUE(symLink(path("user/note.txt"), "user/noteLink"));
        ASSERT_TRUE(dir.write("settings/Settings.xml", "<Settings/>"));
        ASSERT_TRUE(dir.write("settings/Backlight.txt", "100"));
        ASSERT_TRUE(dir.write("settings/.hidden", "h"));
        ASSERT_TRUE(dir.write("settings/sub/x.xml", "x"));
        ASSERT_TRUE(symLink(path("settings/Settings.xml"), "settings/link.xml"));
    }
};

// One export: the subfolder below the root, whether top-level files join the folders, an optional
// other root, and the archive entries expected in order.
struct ExportCase
{
    const char* what;
    const char* subFolder;
    bool includeFiles;
    const char* sourceRoot; // relative; null: the user root
    QStringList entries;
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.what;
}

class ExportFolderTest : public ExportTest, public ::testing::WithParamInterface<ExportCase>
{
};

TEST_P(ExportFolderTest, ArchivesTheListedEntriesUnderTheirNames)
{
    const ExportCase& c = GetParam();
    // A null source root becomes an empty string, and the export then reads from the user root.
    const QString root = c.sourceRoot ? path(c.sourceRoot) : QString();
    EXPECT_TRUE(archive.exportFolder(path("out.tar"), c.subFolder, c.includeFiles, root));
    EXPECT_EQ(tarEntries("out.tar"), c.entries);
}

// Within a folder, folders come before files and names are sorted, so sub/ precedes Glaze.xml; a
// trailing slash marks a folder, and alias.xml and .hidden.xml are absent.
const QStringList kLaborEntries = {"Labor/", "Labor/sub/", "Labor/sub/deep.xml", "Labor/Glaze.xml", "Labor/Labor.xml"};

// A named subfolder with files gives its files flat, without its folders or its own name. With no
// subfolder, includeFiles adds note.txt after the folders. The settings root shows the same rules
// on another tree.
INSTANTIATE_TEST_SUITE_P(
    Exports, ExportFolderTest,
    ::testing::Values(ExportCase{"files_of_a_subfolder_flat", "Labor", true, nullptr, {"Glaze.xml", "Labor.xml"}},
                      ExportCase{"folders", "", false, nullptr, kLaborEntries + QStringList{"Ozri/", "Ozri/Ozri.xml"}},
                      ExportCase{"folders_and_files", "", true, nullptr,
                                 kLaborEntries + QStringList{"Ozri/", "Ozri/Ozri.xml", "note.txt"}},
                      ExportCase{
                          "other_root", "", true, "settings", {"Backlight.txt", "Settings.xml", "sub/", "sub/x.xml"}}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.what); });

TEST_F(ExportTest, FullBackupHoldsTheUserFoldersThenTheSettingsFiles)
{
    // The user folders come first, then only the top-level files of the settings folder: sub/ is
    // left out, unlike an export of that folder with files.
    EXPECT_TRUE(archive.fullBackup(path("backup.tar")));
    const QStringList ozriThenSettings = {"Ozri/", "Ozri/Ozri.xml", "Backlight.txt", "Settings.xml"};
    EXPECT_EQ(tarEntries("backup.tar"), kLaborEntries + ozriThenSettings);
    // The backup also becomes the current archive.
    EXPECT_EQ(archive.currentArchive(), path("backup.tar"));
}

// Hidden entries and symbolic links are never listed, so they stay, and so
// do the folders that hold them; a link is never followed.
TEST_F(ExportTest, PurgeKeepsTopLevelFilesHiddenEntriesAndLinks)
{
    ASSERT_TRUE(dir.write("keep/file.txt", "keep"));
    ASSERT_TRUE(symLink(path("keep"), "user/external"));
    // Lists hidden and system entries too, sorted by name, so everything the purge left is seen.
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    testsupport::QtMessageCapture capture;
    archive.purgeDataSubfolders();
    // Top-level files, hidden entries and links stay. Labor stays because its hidden file and link
    // stay, while Ozri goes whole.
    const QStringList kept = {".cache", ".note", "Labor", "external", "linked", "note.txt", "noteLink"};
    EXPECT_EQ(QDir(userRoot).entryList(everything, QDir::Name), kept);
    EXPECT_EQ(QDir(path("user/Labor")).entryList(everything, QDir::Name), QStringList({".hidden.xml", "alias.xml"}));
    EXPECT_EQ(dir.read("keep/file.txt"), QByteArray("keep"));
    // The purge reports the failed removal of the non-empty Labor as a Qt message and goes on.
    EXPECT_EQ(capture.messages(), QStringList({"errno 39 ('Directory not empty') @ DataStoreArchive::purgeFolder('" +
                                               path("user/Labor") + "')"}));

    capture.clear();
    // A missing file is reported in the same message form, naming purgeFile and the path.
    archive.purgeFile(path("user/none.xml"));
    EXPECT_EQ(capture.messages(), QStringList({"errno 2 ('No such file or directory') @ "
                                               "DataStoreArchive::purgeFile('" +
                                               path("user/none.xml") + "')"}));
}

TEST_F(ArchiveTest, PurgeOfEmptyFoldersLeavesTheOthers)
{
    // Empty is removed, while a folder holding only a hidden file counts as not empty.
    ASSERT_TRUE(QDir().mkpath(path("user/Empty")));
    ASSERT_TRUE(dir.write("user/Lab/Lab.xml", "<User/>"));
    ASSERT_TRUE(dir.write("user/OnlyHidden/.h", "h"));
    archive.purgeEmptyDataSubfolders();
    EXPECT_FALSE(QFileInfo::exists(path("user/Empty")));
    EXPECT_TRUE(QFileInfo::exists(path("user/Lab/Lab.xml")));
    EXPECT_TRUE(QFileInfo::exists(path("user/OnlyHidden/.h")));

    // purgeSubfolders removes folders with content as well, so Lab goes with its file.
    archive.purgeSubfolders(path("user"));
    EXPECT_FALSE(QFileInfo::exists(path("user/Lab")));
}

// A desktop folder with a hidden file, a subfolder, and links to a file and
// a folder inside it.
class CopyFolderTest : public ArchiveTest
{
protected:
    // Both links are relative: current.xml names Desktop.xml and pictures names icons.
    void SetUp() override
    {
        ArchiveTest::SetUp();
        ASSERT_TRUE(dir.write("from/Desktop.xml", "new desktop"));
        ASSERT_TRUE(dir.write("from/.order", "new order"));
        ASSERT_TRUE(dir.write("from/icons/a.png", "new a"));
        ASSERT_TRUE(symLink("Desktop.xml", "from/current.xml"));
        ASSERT_TRUE(symLink("icons", "from/pictures"));
    }
};

TEST_F(CopyFolderTest, CopiesHiddenEntriesAndFollowsLinks)
{
    // The target and its missing parent are created, and links are copied as the file and folder
    // they name, so the copy holds no links.
    EXPECT_TRUE(archive.copyFolder(path("from"), path("to/deep"), false));
    EXPECT_EQ(dir.read("to/deep/Desktop.xml"), QByteArray("new desktop"));
    EXPECT_EQ(dir.read("to/deep/.order"), QByteArray("new order"));
    EXPECT_EQ(dir.read("to/deep/icons/a.png"), QByteArray("new a"));
    EXPECT_EQ(dir.read("to/deep/current.xml"), QByteArray("new desktop"));
    EXPECT_EQ(dir.read("to/deep/pictures/a.png"), QByteArray("new a"));
    EXPECT_FALSE(QFileInfo(path("to/deep/current.xml")).isSymLink());
    EXPECT_FALSE(QFileInfo(path("to/deep/pictures")).isSymLink());
}

TEST_F(CopyFolderTest, ExistingFilesStayWithoutOverwriteAndAreReplacedWithIt)
{
    ASSERT_TRUE(dir.write("to/Desktop.xml", "old desktop"));
    ASSERT_TRUE(dir.write("to/icons/a.png", "old a"));
    ASSERT_TRUE(dir.write("to/mine.txt", "mine"));
    // Without overwrite, existing files are kept and the call returns false, yet the rest (.order,
    // pictures) is still copied.
    EXPECT_FALSE(archive.copyFolder(path("from"), path("to"), false));
    EXPECT_EQ(dir.read("to/Desktop.xml"), QByteArray("old desktop"));
    EXPECT_EQ(dir.read("to/icons/a.png"), QByteArray("old a"));
    EXPECT_EQ(dir.read("to/.order"), QByteArray("new order"));
    EXPECT_EQ(dir.read("to/pictures/a.png"), QByteArray("new a"));

    // With overwrite the files are replaced, and files only in the target, like mine.txt, stay.
    EXPECT_TRUE(archive.copyFolder(path("from"), path("to"), true));
    EXPECT_EQ(dir.read("to/Desktop.xml"), QByteArray("new desktop"));
    EXPECT_EQ(dir.read("to/icons/a.png"), QByteArray("new a"));
    EXPECT_EQ(dir.read("to/mine.txt"), QByteArray("mine"));
}

TEST_F(CopyFolderTest, SourceThatIsNoFolderFails)
{
    // A missing source and a file source both fail before any target folder is created.
    EXPECT_FALSE(archive.copyFolder(path("none"), path("to"), true));
    EXPECT_FALSE(archive.copyFolder(path("from/Desktop.xml"), path("to"), true));
    EXPECT_FALSE(QFileInfo::exists(path("to")));
}

// Links back to a folder that holds them (which an extracted package may
// carry) would copy without end: such a folder is not copied again.
TEST_F(CopyFolderTest, LinkBackToAnEnclosingFolderIsNotFollowedAgain)
{
    // "again" names icons itself and "up" names from, so both point back to a folder that encloses
    // them.
    ASSERT_TRUE(symLink(".", "from/icons/again"));
    ASSERT_TRUE(symLink("..", "from/icons/up"));
    // The call returns false, everything else is copied, and each looping link becomes an empty
    // folder.
    EXPECT_FALSE(archive.copyFolder(path("from"), path("to"), false));
    EXPECT_EQ(dir.read("to/icons/a.png"), QByteArray("new a"));
    EXPECT_EQ(dir.read("to/Desktop.xml"), QByteArray("new desktop"));
    EXPECT_TRUE(QDir(path("to/icons/again")).isEmpty());
    EXPECT_TRUE(QDir(path("to/icons/up")).isEmpty());
}

} // namespace
