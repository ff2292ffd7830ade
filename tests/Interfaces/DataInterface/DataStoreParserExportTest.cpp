// The exchange files over the sample data: user packages (ustar archives of
// a user folder's flat files), material files (byte copies that never
// replace a file) and program files of each kind (the material with that
// program alone), with the refusals and their reports.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QQmlEngine>
#include <QXmlStreamReader>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using datastoretest::SampleStore;
using datastoretest::storeEntry;
using testsupport::ExpectedEntry;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct TarEntry
{
    QString name;
    char type;
    QByteArray content;
};

// The entries of a tar archive, read header by header; empty when a
// header is no ustar header.
QList<TarEntry> tarEntries(const QByteArray& archive)
{
    QList<TarEntry> entries;
    int offset = 0;
    while (offset + 512 <= archive.size() && archive.at(offset) != '\0') {
        const QByteArray header = archive.mid(offset, 512);
        if (header.mid(257, 6) != QByteArray("ustar\0", 6))
            return {};
        const qint64 size = header.mid(124, 12).trimmed().replace('\0', "").toLongLong(nullptr, 8);
        TarEntry entry{QString::fromUtf8(header.left(100).constData()), header.at(156),
                       archive.mid(offset + 512, static_cast<int>(size))};
        entries.append(entry);
        offset += 512 + static_cast<int>((size + 511) / 512 * 512);
    }
    return entries;
}

// The root element and the codes of the programs (with their kinds) of an
// XML data file.
struct ProgramFile
{
    QString root;
    QString materialCode;
    QList<QPair<QString, QString>> programs;
};

ProgramFile readProgramFile(const QString& path)
{
    ProgramFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QXmlStreamReader reader(&file);
    QStringList stack;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            if (stack.isEmpty())
                result.root = reader.name().toString();
            if (stack == QStringList{result.root, "Description"} && reader.name() == QLatin1String("Identification"))
                result.materialCode = reader.attributes().value("Code").toString();
            if (stack.size() == 4 && stack.at(1) == QLatin1String("List") &&
                reader.name() == QLatin1String("Identification"))
                result.programs.append({stack.at(3), reader.attributes().value("Code").toString()});
            stack.append(reader.name().toString());
        } else if (reader.isEndElement()) {
            stack.removeLast();
        }
    }
    return result;
}

class DataStoreParserExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sample.load());
        ASSERT_TRUE(QDir().mkpath(exportFolder()));
    }

    DataStoreParser& store() { return sample.store(); }
    // Name and content of each file of a user's folder.
    QStringList userFiles(const QString& user) const
    {
        QStringList files;
        const QDir folder(sample.userPath(user));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            files << name + ':' + QString::fromUtf8(fileBytes(folder.filePath(name)).toBase64());
        return files;
    }
    QString exportFolder() const { return sample.root.path("export"); }
    QString exported(const QString& name) const { return exportFolder() + QLatin1Char('/') + name; }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

// One package per listed user, named after its folder, the reserved user's
// among them; each holds the folder's files in name order with their bytes
// on disk, without hidden files or sub-folders.
TEST_F(DataStoreParserExportTest, UserListGivesOnePackagePerUserWithItsFlatFiles)
{
    ASSERT_TRUE(sample.root.write("system/user/Labor/.hidden", "x"));
    ASSERT_TRUE(sample.root.write("system/user/Labor/sub/inner.xml", "x"));
    EXPECT_TRUE(store().exportUserList(exportFolder()));
    EXPECT_EQ(QDir(exportFolder()).entryList(QDir::Files, QDir::Name), (QStringList{"Labor.2kxu", "Ozri.2kxu"}));
    const QList<QPair<QString, QStringList>> packages = {
        {"Labor", {"Layering.xml", "User.xml", "Zirconia.xml"}},
        {"Ozri", {"Ceramic.xml", "Metal.xml", "User.xml", "Veneer.xml"}},
    };
    for (const auto& package : packages) {
        SCOPED_TRACE(package.first.toStdString());
        const QList<TarEntry> entries = tarEntries(fileBytes(exported(package.first + ".2kxu")));
        QStringList names;
        for (const TarEntry& entry : entries) {
            names.append(entry.name);
            EXPECT_EQ(entry.type, '0');
            EXPECT_EQ(entry.content, fileBytes(sample.userPath(package.first + "/" + entry.name)));
        }
        EXPECT_EQ(names, package.second);
    }
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// A second package of the same name replaces the first; the package takes
// the files as they are on disk, the tree is not saved first.
TEST_F(DataStoreParserExportTest, SecondUserExportToTheSameNameReplaces)
{
    EXPECT_TRUE(store().exportUser(exportFolder(), "Labor", "Mine"));
    ASSERT_TRUE(QFile::remove(sample.userPath("Labor/Zirconia.xml")));
    EXPECT_TRUE(store().exportUser(exportFolder(), "Labor", "Mine"));
    QStringList names;
    for (const TarEntry& entry : tarEntries(fileBytes(exported("Mine.2kxu"))))
        names.append(entry.name);
    EXPECT_EQ(names, (QStringList{"Layering.xml", "User.xml"}));
    EXPECT_EQ(QDir(exportFolder()).entryList(QDir::Files), QStringList{"Mine.2kxu"});
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// Whatever a stick holds at the package's temporary name, the package goes
// into a file of its own: the user's files stay as they are.
TEST_F(DataStoreParserExportTest, UserPackageIsWrittenToAFreshTemporaryFile)
{
    DataStoreParser* parser = &store();
    const QString folder = exportFolder();
    const QStringList before = userFiles("Labor");
    preparedtemporary::expectSafeSaves(exported("Labor.2kxu"), sample.root.path("outside"),
                                       [parser, folder] { return parser->exportUser(folder, "Labor"); });
    EXPECT_EQ(userFiles("Labor"), before);
}

// A material file is a byte copy; a second export to the same name fails
// and keeps the first.
TEST_F(DataStoreParserExportTest, MaterialExportCopiesTheFileAndNeverReplaces)
{
    EXPECT_TRUE(store().exportMaterial(exportFolder(), "Labor", "Zirconia"));
    EXPECT_EQ(fileBytes(exported("Zirconia.2kxm")), fileBytes(sample.userPath("Labor/Zirconia.xml")));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
    EXPECT_TRUE(store().exportMaterial(exportFolder(), "OZRI", "Metal", "Zirconia") == false);
    EXPECT_EQ(fileBytes(exported("Zirconia.2kxm")), fileBytes(sample.userPath("Labor/Zirconia.xml")));
    EXPECT_EQ(sample.takeEntries(),
              QList<ExpectedEntry>{storeEntry('E', "copy Failed", "could not copy Material File")});
}

// A link at the material file's name, also one to a missing file, is
// never written through.
TEST_F(DataStoreParserExportTest, MaterialExportNeverWritesThroughALink)
{
    ASSERT_TRUE(QDir().mkpath(sample.root.path("outside")));
    const QString missing = sample.root.path("outside/missing.xml");
    ASSERT_TRUE(QFile::link(missing, exported("Zirconia.2kxm")));
    EXPECT_FALSE(store().exportMaterial(exportFolder(), "Labor", "Zirconia"));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QFileInfo(exported("Zirconia.2kxm")).isSymLink());
    EXPECT_EQ(sample.takeEntries(),
              QList<ExpectedEntry>{storeEntry('E', "copy Failed", "could not copy Material File")});
}

// A FIFO in place of the material's file fails the export at once instead
// of waiting for a writer; the export runs in a child under a deadline
// scaled from an ordinary one.
TEST_F(DataStoreParserExportTest, MaterialExportOfAFifoFailsAtOnce)
{
    DataStoreParser* parser = &store();
    const QString folder = exportFolder();
    const auto exportZirconia = [parser, folder] {
        return parser->exportMaterial(folder, "Labor", "Zirconia") ? 0 : 1;
    };
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(testsupport::ChildProcess::run(exportZirconia, 600000).exitCode, 0);
    const int deadlineMs = testsupport::hangBoundMs(timer.elapsed());
    ASSERT_TRUE(QFile::remove(exported("Zirconia.2kxm")));
    const QByteArray material = QFile::encodeName(sample.userPath("Labor/Zirconia.xml"));
    ASSERT_EQ(::unlink(material.constData()), 0);
    ASSERT_EQ(::mkfifo(material.constData(), 0644), 0);

    const platform::ProcessResult child = testsupport::ChildProcess::run(exportZirconia, deadlineMs);
    EXPECT_FALSE(child.timedOut);
    EXPECT_EQ(child.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(exported("Zirconia.2kxm")));
}

// Each kind's program file: the kind's extension, a "Material" document of
// the program's material whose list holds that program alone.
TEST_F(DataStoreParserExportTest, ProgramFileOfEachKindHoldsItsMaterialWithThatProgramAlone)
{
    const QList<QPair<QString, QString>> cases = {
        {"Glaze", "Glaze.2kxp"},        {"Dentin", "Dentin.2kxp2"},     {"Drying", "Drying.2kxps"},
        {"Pressing", "Pressing.2kxpp"}, {"Zirconia", "Zirconia.2kxpz"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first.toStdString());
        EXPECT_TRUE(store().exportProgram(exportFolder() + "/", "OZRI", "Ceramic", test.first));
        const ProgramFile file = readProgramFile(exported(test.second));
        EXPECT_EQ(file.root, QStringLiteral("Material"));
        EXPECT_EQ(file.materialCode, QStringLiteral("Ceramic"));
        ASSERT_EQ(file.programs.size(), 1);
        EXPECT_EQ(file.programs.first().second, test.first);
    }
    EXPECT_EQ(QDir(exportFolder()).entryList(QDir::Files).size(), cases.size());
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// The export name replaces the code; no separator is added to the folder.
TEST_F(DataStoreParserExportTest, ProgramFileTakesTheExportNameAndNoSeparatorIsAdded)
{
    EXPECT_TRUE(store().exportProgram(exportFolder() + "/", "Labor", "Zirconia", "Classic", "Mine"));
    EXPECT_TRUE(QFileInfo::exists(exported("Mine.2kxpz")));
    EXPECT_TRUE(store().exportProgram(exportFolder(), "Labor", "Zirconia", "Classic"));
    EXPECT_TRUE(QFileInfo::exists(sample.root.path("exportClassic.2kxpz")));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// The refusals of the exports and their reports; nothing is written.
TEST_F(DataStoreParserExportTest, RefusedExportsReportWhy)
{
    struct Case
    {
        const char* name;
        std::function<bool(DataStoreParser&, const QString&)> run;
        QList<ExpectedEntry> reports;
    };
    const std::vector<Case> cases = {
        {"emptyMaterialCode",
         [](DataStoreParser& s, const QString& f) { return s.exportMaterial(f, "Labor", ""); },
         {storeEntry('E', "invalid", "Materialcode is empty")}},
        {"materialOfAnUnknownUser",
         [](DataStoreParser& s, const QString& f) { return s.exportMaterial(f, "Nobody", "Zirconia"); },
         {storeEntry('E', "Nobody", "missed user code key")}},
        {"materialTheUserLacks",
         [](DataStoreParser& s, const QString& f) { return s.exportMaterial(f, "Labor", "Metal"); },
         {}},
        {"emptyProgramCode",
         [](DataStoreParser& s, const QString& f) { return s.exportProgram(f, "Labor", "Zirconia", ""); },
         {storeEntry('E', "invalid", "programcode is empty")}},
        {"programOfAnUnknownUser",
         [](DataStoreParser& s, const QString& f) { return s.exportProgram(f, "Nobody", "Zirconia", "Classic"); },
         {storeEntry('E', "Nobody", "missed user code key")}},
        {"programOfAMaterialTheUserLacks",
         [](DataStoreParser& s, const QString& f) { return s.exportProgram(f, "Labor", "Metal", "Classic"); },
         {storeEntry('E', "Metal", "missed material code key")}},
        {"programTheMaterialLacks",
         [](DataStoreParser& s, const QString& f) { return s.exportProgram(f, "Labor", "Zirconia", "Glaze"); },
         {}},
        {"unknownUser",
         [](DataStoreParser& s, const QString& f) { return s.exportUser(f, "Nobody"); },
         {datastoretest::missingKeyEntry("Nobody"), storeEntry('W', "Nobody", "serialise failed")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(test.run(store(), exportFolder() + "/"));
        EXPECT_EQ(sample.takeEntries(), test.reports);
    }
    EXPECT_TRUE(QDir(exportFolder()).isEmpty());
}

// Export names become file names: each that is no plain name is refused
// and nothing is created, neither outside the folder nor hidden in it.
TEST_F(DataStoreParserExportTest, ExportNamesThatAreNoPlainNamesAreRefused)
{
    const QStringList names = {"../evil", "a/b", ".x", QString(300, QLatin1Char('n'))};
    for (const QString& name : names) {
        SCOPED_TRACE(name.left(20).toStdString());
        const QString folder = exportFolder() + "/";
        EXPECT_FALSE(store().exportUser(exportFolder(), "Labor", name));
        EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{storeEntry('E', name, "invalid file or folder name"),
                                                              storeEntry('W', "Labor", "serialise failed")}));
        EXPECT_FALSE(store().exportMaterial(exportFolder(), "Labor", "Zirconia", name));
        EXPECT_FALSE(store().exportProgram(folder, "Labor", "Zirconia", "Classic", name));
        EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{storeEntry('E', name, "invalid file or folder name"),
                                                              storeEntry('E', name, "invalid file or folder name")}));
    }
    EXPECT_TRUE(QDir(exportFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(QDir(sample.root.path(QString())).entryList({"evil*", "*.2kx*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

} // namespace
