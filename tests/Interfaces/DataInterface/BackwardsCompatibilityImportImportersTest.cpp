// The old-format importers through the intake, with small old files
// written here in ISO 8859-1: name cleaning, the choices of the program
// kinds' conversions, localised names by catalogue, the refusals and their
// reports, and the size limit of an old file.

#include "Interfaces/DataInterface/BackwardsCompatibilityImport.h"

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/ImportLimits.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/TreeEdit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QQmlEngine>
#include <QTextCodec>

namespace {

using datastoretest::SampleStore;
using datastoretest::treeValue;
using testsupport::ExpectedEntry;

const QString kImportSource = QStringLiteral("Interfaces/DataInterface/BackwardsCompatibilityImport");

// An old data class of the type with the named values.
QString oldClass(const QString& type, const QList<std::pair<QString, QString>>& values, const QString& lists = {})
{
    QString text = QStringLiteral("<data_class type=\"%1\">\n").arg(type);
    for (const auto& value : values)
        text += QStringLiteral("<data name=\"%1\" value=\"%2\"/>\n").arg(value.first, value.second);
    return text + lists + QStringLiteral("</data_class>\n");
}

QString oldList(const QString& name, int size, const QStringList& entries)
{
    return QStringLiteral("<data_list name=\"%1\" size=\"%2\">\n%3</data_list>\n")
        .arg(name)
        .arg(size)
        .arg(entries.join(QString()));
}

QByteArray oldDocument(const QString& content)
{
    return (QStringLiteral("<?xml version=\"1.0\"?>\n<root>\n") + content + QStringLiteral("</root>\n")).toLatin1();
}

class BackwardsCompatibilityImportImportersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        for (const char* language : {"en.tr", "de.tr"}) {
            QFile catalogue(QStringLiteral(KILN_SAMPLE_DATA_DIR "/localisation_old/") + language);
            ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
            ASSERT_TRUE(sample.root.write(QStringLiteral("usr/share/ozri/localisation_old/") + language,
                                          catalogue.readAll()));
        }
        ASSERT_TRUE(sample.load());
        ASSERT_TRUE(store().setSelectedUser("Labor"));
        ASSERT_TRUE(store().setSelectedMaterial("Zirconia"));
        sample.takeEntries();
    }

    DataStoreParser& store() { return sample.store(); }

    // The old file written below the test root and taken in.
    bool intake(const QString& name, const QByteArray& content)
    {
        EXPECT_TRUE(sample.root.write(QStringLiteral("stick/") + name, content));
        return store().importOld(sample.root.path(QStringLiteral("stick/") + name));
    }

    // The kind object of the selected material's last program.
    QJsonValue lastProgram(const QString& kind)
    {
        const QJsonArray materials = sample.user("Labor").value("_MaterialCollection").toArray();
        for (const QJsonValue& material : materials) {
            if (treeValue(material, {"Description", "Identification", "Code"}).toString() == "Zirconia")
                return treeValue(material, {"List", "Program"}).toArray().last().toObject().value(kind);
        }
        return QJsonValue();
    }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

TEST_F(BackwardsCompatibilityImportImportersTest, NamesAreCleanedIntoCodes)
{
    const std::pair<const char*, const char*> names[] = {
        {"J\xc3\xbcrgen Ost", "JxxrgenOst"},  // two bytes in UTF-8: two "x"
        {"Wash & Dentin-2.0", "WashDentin20"},
        {"#MAT_CERAMIC", "MATCERAMIC"},
        {"tab\there", "tab\there"},
        {"", ""},
    };
    for (const auto& name : names)
        EXPECT_EQ(BackwardsCompatibilityImport::cleanName(QString::fromUtf8(name.first)), name.second) << name.first;
}

// The larger of the vacuum and pre-drying temperatures; the pressure
// levels; the program's "#" name in the panel's language.
TEST_F(BackwardsCompatibilityImportImportersTest, ConversionsChooseByTheOldValues)
{
    struct Row
    {
        int vacuum;
        int preDry;
        int heatTemp;
    };
    for (const Row& row : {Row{500, 600, 600}, Row{600, 500, 600}}) {
        ASSERT_TRUE(intake("single.kxp", oldDocument(oldClass("Cprogram", {{"name", "Single"},
                                                                            {"vac_temp", QString::number(row.vacuum)},
                                                                            {"predry_temp", QString::number(row.preDry)}}))));
        EXPECT_EQ(treeValue(lastProgram("Single"), {"Process", "Heat", "Temp"}).toInt(), row.heatTemp);
    }
    const std::pair<const char*, const char*> levels[] = {{"0", "Level1"}, {"1", "Level1"}, {"2", "Level2"}};
    for (const auto& level : levels) {
        ASSERT_TRUE(intake("press.kxpp", oldDocument(oldClass("Cpressprogram", {{"name", "#PRG_PRESS"},
                                                                                 {"compression_joint1", level.first}}))));
        EXPECT_EQ(treeValue(lastProgram("Press"), {"Process", "Press", "PressureLevel1"}).toString(), level.second);
    }
    const QJsonArray names = treeValue(lastProgram("Press"), {"Identification", "Loc"}).toArray();
    ASSERT_FALSE(names.isEmpty());
    for (const QJsonValue& name : names)
        EXPECT_EQ(name.toObject().value("Name").toString(), "Press firing") << name.toObject().value("Lang").toString().toStdString();
}

// An unknown class, a list whose size does not match, a user without
// materials: each refused with its report, nothing of it listed.
TEST_F(BackwardsCompatibilityImportImportersTest, BrokenOldFilesAreRefusedWithTheirReports)
{
    const QStringList programs = store().getProgramNames();
    EXPECT_FALSE(intake("other.kxp", oldDocument(oldClass("Cfancyprogram", {{"name", "Fancy"}}))));
    const ExpectedEntry unknown{'E', 28, kImportSource, "unknown program type", "import failed"};
    EXPECT_TRUE(sample.takeEntries().contains(unknown));
    EXPECT_EQ(store().getProgramNames(), programs);

    const QString material = oldClass("Cmaterial", {{"name", "Glaze"}, {"type", "999"}, {"curve_type", "0"}},
                                      oldList("programs", 1, {oldClass("Cprogram", {{"name", "P"}})}));
    const QStringList users = store().getUserNames();
    EXPECT_FALSE(intake("size.kxu", oldDocument(oldClass("Cuser", {{"name", "Size"}},
                                                         oldList("materials", 3, {material, material})))));
    const ExpectedEntry mismatch{'E', 28, kImportSource, "materials", "import failed size mismatch"};
    EXPECT_TRUE(sample.takeEntries().contains(mismatch));
    EXPECT_FALSE(intake("none.kxu", oldDocument(oldClass("Cuser", {{"name", "None"}}))));
    const ExpectedEntry noList{'E', 28, kImportSource, "Cuser", "import failed"};
    EXPECT_TRUE(sample.takeEntries().contains(noList));
    EXPECT_EQ(store().getUserNames(), users);

    // One material with an unknown icon type: empty icon and background.
    ASSERT_TRUE(intake("one.kxu", oldDocument(oldClass("Cuser", {{"name", "One"}}, oldList("materials", 1, {material})))));
    const QJsonObject glaze = sample.user("One").value("_MaterialCollection").toArray().first().toObject();
    EXPECT_EQ(treeValue(glaze, {"Description", "Presentation", "Icon"}).toString(), "");
    EXPECT_EQ(treeValue(glaze, {"Description", "Presentation", "Background"}).toString(), "");
}

TEST_F(BackwardsCompatibilityImportImportersTest, AnOldUserWithoutACleanNameIsRefused)
{
    const QStringList users = store().getUserNames();
    EXPECT_FALSE(intake("blank.kxu", oldDocument(oldClass("Cuser", {{"name", "-.-"}}))));
    const ExpectedEntry refusal{'E', 28, kImportSource, "name", "import failed"};
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{refusal});
    EXPECT_EQ(store().getUserNames(), users);
}

// An old file beyond the per-file limit is refused before it is read.
TEST_F(BackwardsCompatibilityImportImportersTest, AnOldFileBeyondTheLimitIsRefused)
{
    const QString path = sample.root.path("stick/large.kxp");
    ASSERT_TRUE(sample.root.write("stick/large.kxp", QByteArray()));
    QFile large(path);
    ASSERT_TRUE(large.resize(ImportLimits::mciFileBytes + 1));
    EXPECT_FALSE(store().importOld(path));
    const QList<ExpectedEntry> entries = sample.takeEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().hint, QStringLiteral("file larger than %1 bytes").arg(ImportLimits::mciFileBytes));
}

} // namespace
