// The imports of exchange files over the sample data: user packages,
// material files and program files written by the exports and taken back,
// with codes, folder and file names made unique; hostile packages refused
// whole with nothing changed outside the staging folder; the refusals
// before anything is read.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/ImportLimits.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/HostileImportFiles.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/SystemAccess/FSLib/HostileArchive.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QQmlEngine>

#include <functional>
#include <string>
#include <vector>

namespace {

using datastoretest::HostileImportFile;
using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreRoot;
using hostilearchive::Item;
using hostilearchive::Kind;
using testsupport::ExpectedEntry;

const QString kSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");

ExpectedEntry importEntry(char level, int code, const QString& key, const QString& hint)
{
    return {level, code, kSource, key, hint};
}

// The ustar header of a regular file of that name and size.
QByteArray ustarHeader(const QByteArray& name, qint64 size)
{
    // A ustar header is one 512-byte block; starting from all zeros leaves every field not set
    // below empty or NUL-terminated.
    QByteArray header(512, '\0');
    header.replace(0, name.size(), name);
    // Mode, owner and group are seven octal digits each, and the eighth byte of each field stays
    // NUL.
    header.replace(100, 7, "0000644");
    header.replace(108, 7, "0000000");
    header.replace(116, 7, "0000000");
    // The size is eleven octal digits; for example, 4096 bytes is 10000 in octal and is written as
    // "00000010000".
    header.replace(124, 11, QByteArray::number(size, 8).rightJustified(11, '0'));
    header.replace(136, 11, "00000000000");
    // A type flag of '0' marks a regular file.
    header[156] = '0';
    // The magic "ustar" with its NUL, then the version "00", mark the block as a ustar header.
    header.replace(257, 6, QByteArray("ustar\0", 6));
    header.replace(263, 2, "00");
    // The checksum is summed with its own eight bytes counted as spaces, so they are set to spaces
    // before the sum.
    header.replace(148, 8, "        ");
    // Each byte is summed as unsigned, so bytes above 127 add their full value.
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    // Six octal digits and a NUL overwrite the checksum field and keep its last space; for
    // example, a sum of 5000 becomes "011610".
    header.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    return header;
}

// One file that claims size bytes, followed by a hole of that many zero
// bytes and the end of the archive: a large package that takes no room on
// disk.
bool writeSparsePackage(const QString& path, const QByteArray& name, qint64 size)
{
    // Resizing past the one written header pads the file with zero bytes: the claimed data rounded
    // up to whole blocks, then two zero blocks that end the archive. For example, size 1000 gives
    // 512 + 1024 + 1024 = 2560 bytes.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(ustarHeader(name, size)) == 512 &&
           file.resize(512 + (size + 511) / 512 * 512 + 1024);
}

// count empty files, then the end of the archive.
bool writeManyEntries(const QString& path, int count)
{
    // Each header claims zero bytes, so no data blocks follow it, and the entries are named
    // f0.xml, f1.xml and so on.
    QByteArray tar;
    for (int i = 0; i < count; ++i)
        tar += ustarHeader("f" + QByteArray::number(i) + ".xml", 0);
    // Two zero blocks end the archive; for example, 3 entries make 3 * 512 + 1024 = 2560 bytes.
    tar += QByteArray(1024, '\0');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(tar) == tar.size();
}

// Each test gets a freshly loaded sample store under its own root, writes exports into "export"
// there, and has "data/tmp" below the root as the folder the imports stage into.
class DataStoreParserImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp stops the test before its body runs.
        ASSERT_TRUE(sample.load());
        ASSERT_TRUE(QDir().mkpath(exportFolder()));
    }

    DataStoreParser& store() { return sample.store(); }
    QString exportFolder() const { return sample.root.path("export"); }
    QString exported(const QString& name) const { return exportFolder() + QLatin1Char('/') + name; }
    // The round-trip tests expect this folder to be gone after an import that cleans up, and the
    // hostile tests leave it out of the listing.
    QString stagingRoot() const { return sample.root.path("data/tmp"); }
    QByteArray userFile(const QString& relative) const
    {
        // Reads a file given relative to the users folder of the test root.
        return sample.root.dir.read(StoreRoot::mcqsUsers + QLatin1Char('/') + relative);
    }

    // Every file below the test root but the staging root, with a checksum
    // of its content.
    QMap<QString, QString> listing() const
    {
        QMap<QString, QString> files;
        // Hidden and system entries are included so that dot files or special files created by an
        // import still show up.
        QDirIterator it(sample.root.dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The staging root and everything below it are skipped, since an import may leave
            // files there.
            if (path == stagingRoot() || path.startsWith(stagingRoot() + QLatin1Char('/')))
                continue;
            QFile file(path);
            // Folders and files that cannot be read hash as empty content, so they count by their
            // presence only.
            const QByteArray content = it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : "";
            // The SHA-256 in hex makes any change of content change the value stored for that
            // path.
            files.insert(path, QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        }
        return files;
    }

    // The paths whose entry differs between two listings.
    static std::string changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
    {
        // A path whose entry is missing afterwards reads as an empty string, which never equals a
        // hex digest, so removed paths are caught along with changed ones.
        QStringList paths;
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            if (after.value(it.key()) != it.value())
                paths.append(it.key());
        }
        // Paths that appear only afterwards are new files and are added to the list.
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            if (!before.contains(it.key()))
                paths.append(it.key());
        }
        // The paths are joined by spaces, so an empty string means nothing changed, and tests
        // compare against "".
        return paths.join(QLatin1Char(' ')).toStdString();
    }

    // The engine is declared before the sample, so it is built first and outlives the sample that
    // holds a pointer to it.
    QQmlEngine engine;
    SampleStore sample{&engine};
};

// --- Round trips ------------------------------------------------------------------

// A package of a folder and code that are both taken gives both the suffix
// _1, the order after the last user, and the user's files in the new folder.
TEST_F(DataStoreParserImportTest, UserPackageOfTakenFolderAndCodeGetsSuffixAndNextOrder)
{
    // The export writes Labor.2kxu, which the import below takes back while Labor still exists.
    ASSERT_TRUE(store().exportUser(exportFolder(), QStringLiteral("Labor")));
    const int before = store().getUserNames().size();
    // The export's entries are drained so that only the import's entries are compared.
    sample.takeEntries();

    ASSERT_TRUE(store().importUser(exported("Labor.2kxu")));

    // The free folder name was looked up once.
    const ExpectedEntry lookup{'W', 30, "Interfaces/DataInterface/OZRISortedList", "Labor_1", "node missed"};
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{lookup});
    const PresentationProperties* entry = store().getUserProperties(QStringLiteral("Labor_1"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getNode(), QStringLiteral("Labor_1"));
    // The order comes from the number of users counted before the import; for example, 2 users
    // give order 3.
    EXPECT_EQ(entry->getOrder(), static_cast<unsigned>(before + 1));
    EXPECT_EQ(store().getLastUserCode(), QStringLiteral("Labor_1"));
    EXPECT_EQ(QDir(sample.userPath("Labor_1")).entryList(QDir::Files, QDir::Name),
              (QStringList{"Layering.xml", "User.xml", "Zirconia.xml"}));
    EXPECT_EQ(entry->getContextPath(), sample.userPath("Labor_1/User.xml"));
    // The plain import removes its staged folder once it is done.
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor_1")));
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia"}));
}

// The reserved package is refused without replace (staging removed with
// cleanup) and taken as packed with it, after its user went.
TEST_F(DataStoreParserImportTest, ReservedPackageOnlyWithReplaceAndThenAsPacked)
{
    ASSERT_TRUE(store().exportUser(exportFolder(), QStringLiteral("OZRI")));
    sample.takeEntries();

    // OZRI still exists, so taking back its package without replace is refused with warning 27.
    EXPECT_FALSE(store().importUser(exported("Ozri.2kxu")));
    EXPECT_EQ(sample.takeEntries(),
              QList<ExpectedEntry>{importEntry('W', 27, "Ozri", "import (for user) not allowed")});
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));

    // Only after OZRI is removed does the replacing import take the package as packed.
    ASSERT_TRUE(store().removeUserForced(QStringLiteral("OZRI"), true));
    ASSERT_TRUE(store().importUserReplace(exported("Ozri.2kxu"), true));
    const PresentationProperties* entry = store().getUserProperties(QStringLiteral("OZRI"));
    ASSERT_NE(entry, nullptr);
    // The folder name comes from the package, "Ozri", while the code stays OZRI.
    EXPECT_EQ(entry->getNode(), QStringLiteral("Ozri"));
    EXPECT_TRUE(QFileInfo(sample.userPath("Ozri/User.xml")).isFile());
}

// The base name ends at the first dot; without cleanup the staged folder
// stays for the caller.
TEST_F(DataStoreParserImportTest, DottedBaseNameGivesFolderUpToFirstDot)
{
    // The third argument sets the file's base name, so the package is written as Anna.old.2kxu.
    ASSERT_TRUE(store().exportUser(exportFolder(), QStringLiteral("Labor"), QStringLiteral("Anna.old")));

    // With both flags false, the staged folder is left in place, as checked at the end of the
    // test.
    ASSERT_TRUE(store().importUserWithOptions(exported("Anna.old.2kxu"), false, false));

    // The code still comes from the packed content and is made unique, Labor_1, while the folder
    // comes from the file name.
    const PresentationProperties* entry = store().getUserProperties(QStringLiteral("Labor_1"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getNode(), QStringLiteral("Anna"));
    EXPECT_TRUE(QFileInfo(sample.userPath("Anna/User.xml")).isFile());
    EXPECT_TRUE(QFileInfo(stagingRoot() + "/Anna/User.xml").isFile());
}

// The code comes from the file's content and the file name from the file's
// name; both are made unique on their own; the order follows the array.
TEST_F(DataStoreParserImportTest, MaterialImportedTwiceGetsUniqueCodeAndFileName)
{
    // The material Layering is exported under the file name Glaze, so its code and file name
    // differ from the start.
    ASSERT_TRUE(store().exportMaterial(exportFolder(), QStringLiteral("Labor"), QStringLiteral("Layering"),
                                       QStringLiteral("Glaze")));
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    sample.takeEntries();

    // The first import takes the free file name Glaze.xml, and its code Layering is taken, so it
    // becomes Layering_1.
    ASSERT_TRUE(store().importMaterial(exported("Glaze.2kxm"), QStringLiteral("Labor")));
    EXPECT_EQ(store().getLastMaterialCode(), QStringLiteral("Layering_1"));
    ASSERT_TRUE(store().importMaterial(exported("Glaze.2kxm"), QStringLiteral("Labor")));
    EXPECT_EQ(store().getLastMaterialCode(), QStringLiteral("Layering_2"));

    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>());
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia", "Layering_1", "Layering_2"}));
    const PresentationProperties* second = store().getMaterialProperties(QStringLiteral("Layering_2"));
    ASSERT_NE(second, nullptr);
    // Order 4 is its place in the array, after Layering, Zirconia and Layering_1.
    EXPECT_EQ(second->getOrder(), 4u);
    EXPECT_EQ(second->getContextPath(), sample.userPath("Labor/Glaze_1.xml"));
    EXPECT_TRUE(QFileInfo(sample.userPath("Labor/Glaze.xml")).isFile());
    EXPECT_TRUE(QFileInfo(sample.userPath("Labor/Glaze_1.xml")).isFile());
}

// A material file name that would be hidden falls back to the code.
TEST_F(DataStoreParserImportTest, HiddenMaterialFileNameFallsBackToCode)
{
    ASSERT_TRUE(store().exportMaterial(exportFolder(), QStringLiteral("Labor"), QStringLiteral("Zirconia")));
    // After the rename, the package's file name begins with a dot.
    ASSERT_TRUE(QFile::rename(exported("Zirconia.2kxm"), exported(".hidden.2kxm")));
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));

    ASSERT_TRUE(store().importMaterial(exported(".hidden.2kxm"), QStringLiteral("OZRI")));

    // The stored file takes the material's code, Zirconia, in place of the dotted name.
    EXPECT_TRUE(QFileInfo(sample.userPath("Ozri/Zirconia.xml")).isFile());
}

// Each kind's program file is appended to the selected material under a
// code made unique, with its index as order.
TEST_F(DataStoreParserImportTest, ProgramFileOfEachKindIsAppendedWithIndexAsOrder)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
    // Each pair is a program kind and the extension its exported file carries.
    const QList<QPair<QString, QString>> kinds = {
        {"Double", ".2kxp2"}, {"Dry", ".2kxps"}, {"Press", ".2kxpp"}, {"Single", ".2kxp"}, {"Sinter", ".2kxpz"}};
    for (const auto& kind : kinds) {
        ASSERT_TRUE(store().createProgram("Labor", "Layering", "P" + kind.first, kind.first));
        // The export folder is given with a trailing slash; the import below still finds the file
        // by plain path.
        ASSERT_TRUE(store().exportProgram(exportFolder() + "/", "Labor", "Layering", "P" + kind.first));
    }
    sample.takeEntries();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first.toStdString());
        // The program count before each import is the index the appended program must get; for
        // example, 7 programs give index and order 7.
        const int index = store().getProgramNames().size();
        ASSERT_TRUE(store().importProgram(exported("P" + kind.first + kind.second), "Labor", "Layering"));
        EXPECT_EQ(store().getLastProgramCode(), "P" + kind.first + "_1");
        const PresentationProperties* entry = store().getProgramProperties("P" + kind.first + "_1");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getLevelBIndex(), index);
        EXPECT_EQ(entry->getOrder(), static_cast<unsigned>(index));
    }
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>());
}

TEST_F(DataStoreParserImportTest, OnlyProgramFileNamesAreProgramFiles)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
    // The names are refused for an upper-case extension, a foreign extension, no extension and an
    // extension that is not last, so the match is case-sensitive and anchored at the end.
    for (const QString name : {"x.2KXP", "x.xml", "x", "x.2kxp.bak"}) {
        SCOPED_TRACE(name.toStdString());
        sample.takeEntries();
        // None of these files exists, yet the report names only the file kind, so the name is
        // checked before anything is opened.
        EXPECT_FALSE(store().importProgram(exported(name), "Labor", "Layering"));
        EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{importEntry('E', 28, exported(name), "no Program file")});
    }
    // Folders in the path and extra dots before the extension do not matter.
    for (const QString name : {"x.2kxp", "x.2kxp2", "x.2kxpp", "x.2kxps", "x.2kxpz", "/a/b.c.2kxp"})
        EXPECT_TRUE(DataStoreParser::isProgramFile(name)) << name.toStdString();
}

// The selection is checked before the file is read: a missing file goes
// unreported.
TEST_F(DataStoreParserImportTest, ImportsForUnselectedItemsAreRefusedBeforeReading)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
    sample.takeEntries();

    // The refusal names the user and not the missing file, so nothing was read.
    EXPECT_FALSE(store().importMaterial(exported("missing.2kxm"), QStringLiteral("OZRI")));
    EXPECT_FALSE(store().importProgram(exported("missing.2kxp"), QStringLiteral("OZRI"), QStringLiteral("Layering")));
    // Labor is selected but Zirconia is not the selected material, so this refusal names the
    // material.
    EXPECT_FALSE(store().importProgram(exported("missing.2kxp"), QStringLiteral("Labor"), QStringLiteral("Zirconia")));

    EXPECT_EQ(sample.takeEntries(),
              (QList<ExpectedEntry>{storeEntry('E', "OZRI", "can proceed only for a selected user"),
                                    storeEntry('E', "OZRI", "can proceed only for a selected user"),
                                    storeEntry('E', "Zirconia", "can proceed only for a selected material")}));
}

// A pipe, a link to /dev/zero, a folder or an oversized file in place of a
// material or program file is refused before it is read, and nothing
// changes. A pipe that were opened would hold the import for good: the
// imports run in a child, which must end.
TEST_F(DataStoreParserImportTest, AnythingButARegularFileWithinTheLimitIsRefused)
{
    // The temporary folder holds the hostile files for both extensions and is removed when the
    // test ends.
    const testsupport::TempDir stick;
    const std::vector<HostileImportFile> materials = datastoretest::writeHostileImportFiles(stick, "2kxm");
    const std::vector<HostileImportFile> programs = datastoretest::writeHostileImportFiles(stick, "2kxp");
    // Without any hostile files the loops below would pass while checking nothing.
    ASSERT_FALSE(materials.empty() || programs.empty());
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
    sample.takeEntries();

    // The imports run in a child bounded by the hang limit, so an import blocked on a pipe ends as
    // a timeout instead of stalling the suite.
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [&]() {
            // The snapshot is taken inside the child, so it and the comparisons see the same
            // store.
            const QMap<QString, QString> before = listing();
            const QStringList materialNames = store().getMaterialNames();
            const QStringList programNames = store().getProgramNames();
            int failures = 0;
            const auto expectRefused = [&](bool imported, const HostileImportFile& file) {
                const QList<ExpectedEntry> expected{importEntry('E', 28, file.path, file.hint)};
                // Entries are drained for each file, so each refusal must report exactly its own
                // entry.
                const QList<ExpectedEntry> entries = sample.takeEntries();
                const std::string changed = changes(before, listing());
                EXPECT_FALSE(imported) << file.what.toStdString();
                EXPECT_EQ(entries, expected) << file.what.toStdString();
                EXPECT_EQ(changed, "") << file.what.toStdString();
                // Each failed condition adds one, since a bool converts to 0 or 1.
                failures += imported || entries != expected || !changed.empty();
            };
            for (const HostileImportFile& file : materials)
                expectRefused(store().importMaterial(file.path, QStringLiteral("Labor")), file);
            for (const HostileImportFile& file : programs)
                expectRefused(store().importProgram(file.path, QStringLiteral("Labor"), QStringLiteral("Layering")),
                              file);
            EXPECT_EQ(store().getMaterialNames(), materialNames);
            EXPECT_EQ(store().getProgramNames(), programNames);
            // The returned count is the child's result, which the parent sees only through
            // succeeded().
            return failures + (store().getMaterialNames() != materialNames) +
                   (store().getProgramNames() != programNames);
        },
        testsupport::hangBoundMs());
    // On a timeout the message says so; otherwise it shows the child's output.
    EXPECT_TRUE(child.succeeded()) << (child.timedOut ? "timed out" : child.output.constData());
}

// --- Hostile packages -----------------------------------------------------------------

struct HostileRow
{
    // Also names the test instance, through the generator at the end of the instantiation.
    const char* what;
    // Writes the package to the given path; root is passed on to tarOf and resolved, or used to
    // place files.
    std::function<bool(const QString& package, const QByteArray& userXml, const std::string& root)> build;
    // The refusal passes if any reported entry's hint contains this text.
    const char* hint;
};

std::vector<Item> userWith(const QByteArray& userXml, std::vector<Item> more)
{
    // User.xml goes first, so apart from the added items the package looks like a valid user
    // package.
    more.insert(more.begin(), Item{Kind::File, "User.xml", userXml.toStdString()});
    return more;
}

bool writeTar(const QString& path, const std::vector<Item>& items, const std::string& root)
{
    QFile file(path);
    // Only a write error is caught here; a short write still counts as success.
    return file.open(QIODevice::WriteOnly) && file.write(hostilearchive::tarOf(items, root)) >= 0;
}

class HostilePackageTest : public DataStoreParserImportTest, public ::testing::WithParamInterface<HostileRow>
{
};

// Each package fails its import with a clear report; nothing outside the
// staging root changes, nor do the data root and "ul".
TEST_P(HostilePackageTest, IsRefusedAndChangesNothing)
{
    // The real user file makes every package valid except for its one hostile part.
    const QByteArray userXml = userFile("Labor/User.xml");
    ASSERT_FALSE(userXml.isEmpty());
    // outside.txt is the target of the links and the external entity, so its checksum in the
    // listing catches a write through them.
    ASSERT_TRUE(sample.root.write("outside.txt", "outside"));
    // The staging root's parent is there on a panel.
    ASSERT_TRUE(QDir().mkpath(sample.root.path("data")));
    const QString package = exported("Evil.2kxu");
    // The package is built before the listing, so the package file itself is part of the "before"
    // state.
    ASSERT_TRUE(GetParam().build(package, userXml, sample.root.dir.path().toStdString()));
    const QMap<QString, QString> before = listing();
    const QVariantMap data = store().getRootData();
    const QStringList users = store().getUserNames();
    sample.takeEntries();

    EXPECT_FALSE(store().importUser(package));

    const QList<ExpectedEntry> entries = sample.takeEntries();
    bool named = false;
    // The hint may appear in any of the entries, and further entries are allowed.
    for (const ExpectedEntry& entry : entries)
        named = named || entry.hint.contains(QLatin1String(GetParam().hint));
    EXPECT_TRUE(named) << ::testing::PrintToString(entries);
    EXPECT_EQ(changes(before, listing()), "");
    EXPECT_EQ(store().getRootData(), data);
    EXPECT_EQ(store().getUserNames(), users);
    // The staged folder is gone after a refusal, including the stale files one row places there
    // beforehand.
    EXPECT_FALSE(QFileInfo::exists(stagingRoot() + "/Evil"));
}

// Each entity expands the one before it tenfold: a is 10 characters, b is 100, c is 1000, and d is
// 10000.
const char* const kBomb = R"(<?xml version="1.0"?>
<!DOCTYPE User [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>
<User><Identification Code="&d;"/></User>
)";

// If the parser resolved the external entity, the code would take the content of outside.txt.
const char* const kExternal = R"(<?xml version="1.0"?>
<!DOCTYPE User [<!ENTITY secret SYSTEM "file://@/outside.txt">]>
<User><Identification Code="&secret;"/></User>
)";

INSTANTIATE_TEST_SUITE_P(
    Rows, HostilePackageTest,
    ::testing::Values(
        HostileRow{"dot_dot",
                   [](const QString& p, const QByteArray& u, const std::string& r) {
                       // The entry's path climbs out of the package folder.
                       return writeTar(p, userWith(u, {{Kind::File, "../escape.xml", "x"}}), r);
                   },
                   "no plain file: ../escape.xml"},
        HostileRow{"absolute",
                   [](const QString& p, const QByteArray& u, const std::string& r) {
                       return writeTar(p, userWith(u, {{Kind::File, "@/absolute.xml", "x"}}), r);
                   },
                   "no plain file"},
        HostileRow{"symbolic_link",
                   [](const QString& p, const QByteArray& u, const std::string& r) {
                       // The link points outside the test root's package.
                       return writeTar(p, userWith(u, {{Kind::SymLink, "link.xml", "@/outside.txt"}}), r);
                   },
                   "no plain file: link.xml"},
        HostileRow{"hard_link_outside",
                   [](const QString& p, const QByteArray& u, const std::string& r) {
                       return writeTar(p, userWith(u, {{Kind::HardLink, "hard.xml", "@/outside.txt"}}), r);
                   },
                   "no plain file: hard.xml"},
        HostileRow{"folder_entry",
                   [](const QString& p, const QByteArray& u, const std::string& r) {
                       return writeTar(p, userWith(u, {{Kind::Folder, "sub", "", 0755}}), r);
                   },
                   "no plain file: sub"},
        HostileRow{"too_many_entries",
                   [](const QString& p, const QByteArray&, const std::string&) {
                       // One entry over the limit, each entry an empty header.
                       return writeManyEntries(p, ImportLimits::mciPackageEntries + 1);
                   },
                   "more than 4096 entries"},
        HostileRow{"too_large",
                   [](const QString& p, const QByteArray&, const std::string&) {
                       // One byte over the limit, claimed by a single entry without taking up the
                       // bytes.
                       return writeSparsePackage(p, "User.xml", ImportLimits::mciPackageBytes + 1);
                   },
                   "more than 67108864 bytes"},
        HostileRow{"truncated",
                   [](const QString& p, const QByteArray&, const std::string&) {
                       QFile file(p);
                       // The header claims 4096 bytes, but no data and no end blocks follow it.
                       return file.open(QIODevice::WriteOnly) && file.write(ustarHeader("User.xml", 4096)) == 512;
                   },
                   "package cannot be read"},
        HostileRow{"cut_after_a_header",
                   [](const QString& p, const QByteArray&, const std::string&) {
                       QFile file(p);
                       // Two empty headers follow each other with no end blocks after them.
                       return file.open(QIODevice::WriteOnly) &&
                              file.write(ustarHeader("User.xml", 0) + ustarHeader("Other.xml", 0)) == 1024;
                   },
                   "import failed Evil"},
        HostileRow{"stale_staging_files",
                   [](const QString& p, const QByteArray& u, const std::string& r) {
                       // A user file left from an earlier package must not
                       // complete a package that holds none.
                       const QString stale = QString::fromStdString(r) + "/data/tmp/Evil/User.xml";
                       // The stale User.xml sits in the very folder this package would be staged
                       // into, and the package itself holds only Notes.txt.
                       QFile file(stale);
                       return QDir().mkpath(QFileInfo(stale).path()) && file.open(QIODevice::WriteOnly) &&
                              file.write(u) == u.size() &&
                              writeTar(p, {{Kind::File, "Notes.txt", "no user here"}}, r);
                   },
                   "import failed Evil"},
        HostileRow{"malformed_xml",
                   [](const QString& p, const QByteArray&, const std::string& r) {
                       // The element is never closed, so the XML is malformed.
                       return writeTar(p, {{Kind::File, "User.xml", "<User><Identification Code=\"x\">"}}, r);
                   },
                   "import failed Evil"},
        HostileRow{"entity_bomb",
                   [](const QString& p, const QByteArray&, const std::string& r) {
                       return writeTar(p, {{Kind::File, "User.xml", kBomb}}, r);
                   },
                   "import failed Evil"},
        HostileRow{"external_entity",
                   [](const QString& p, const QByteArray&, const std::string& r) {
                       return writeTar(p, {{Kind::File, "User.xml", hostilearchive::resolved(kExternal, r)}}, r);
                   },
                   "import failed Evil"}),
    [](const ::testing::TestParamInfo<HostileRow>& info) { return std::string(info.param.what); });

} // namespace
