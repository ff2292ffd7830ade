// Materials of the sample user "Labor" created, copied within the user and
// into another user, renamed and removed: codes and file names made unique,
// the written files, "ml" and the selection, and the refusals with their
// reports.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreFiles.h"
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QQmlEngine>

#include <functional>

namespace {

using datastoretest::filesBelow;
using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreRoot;
using datastoretest::StoreSignalRecorder;
using datastoretest::valueAt;
using testsupport::ExpectedEntry;

// SetUp loads the sample store and selects "Labor". It then drops the reports collected so far, so
// each test sees only its own reports.
class DataStoreParserMaterialsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sample.load());
        ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
        sample.takeEntries();
    }

    DataStoreParser& store() { return sample.store(); }
    QJsonObject material(const QString& node, int index)
    {
        // Entries come in the order of the data. QJsonArray::at returns an undefined value past
        // the end, which gives an empty object.
        return sample.user(node).value("_MaterialCollection").toArray().at(index).toObject();
    }
    QJsonObject material(const QString& node, const QString& code)
    {
        const QJsonObject user = sample.user(node);
        return material(node, datastoretest::materialIndex(user, code));
    }
    QByteArray file(const QString& relative) const
    {
        return sample.root.dir.read(StoreRoot::mcqsUsers + QLatin1Char('/') + relative);
    }

    // The engine is declared before sample because sample is built with its address.
    QQmlEngine engine;
    SampleStore sample{&engine};
};

// A taken code gets "_1"; the file name is made unique on its own against
// the folder's files, whatever their extension.
TEST_F(DataStoreParserMaterialsTest, CreateMakesCodeAndFileNameUniqueSeparately)
{
    // This stray file takes the name "Layering_1" in the folder. The code "Layering" is taken, so
    // the new code is "Layering_1"; its file name collides with the stray file, so the file
    // becomes "Layering_1_1.xml".
    ASSERT_TRUE(sample.root.write(StoreRoot::mcqsUsers + QStringLiteral("/Labor/Layering_1.txt"), "stray"));
    StoreSignalRecorder recorder(store());

    ASSERT_TRUE(store().createMaterial(QStringLiteral("Labor"), QStringLiteral("Layering")));

    EXPECT_EQ(recorder.fired, QStringList{"xMaterialNames"});
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia", "Layering_1"}));
    const PresentationProperties* entry = store().getMaterialProperties(QStringLiteral("Layering_1"));
    ASSERT_NE(entry, nullptr);
    // The new material follows the two sample materials: level-A index 2 and order 3.
    EXPECT_EQ(entry->getLevelAIndex(), 2);
    EXPECT_EQ(entry->getOrder(), 3u);
    const QJsonObject created = material(QStringLiteral("Labor"), 2);
    EXPECT_EQ(created.value("@ContextFile"), QJsonValue("Layering_1_1.xml"));
    EXPECT_EQ(created.value("@ContextPath"), QJsonValue(sample.userPath(QStringLiteral("Labor/Layering_1_1.xml"))));
    const QJsonArray names = valueAt(created, {"Description", "Identification", "Loc"}).toArray();
    // There is one localised name per language of the localisation map, and each carries the new
    // code.
    EXPECT_EQ(names.size(), LocalisationMap::mqslEnum.size());
    for (const QJsonValue& name : names)
        EXPECT_EQ(name.toObject().value("Name"), QJsonValue("Layering_1"));
    // Not the preset of the template code, the empty text, which the
    // schema's length and pattern refuse, but the material's own code.
    EXPECT_EQ(valueAt(created, {"Description", "TemplateCode"}), QJsonValue("Layering_1"));
    EXPECT_TRUE(file(QStringLiteral("Labor/Layering_1_1.xml")).contains("TemplateCode=\"Layering_1\""));
    EXPECT_FALSE(created.contains("List"));
    EXPECT_TRUE(file(QStringLiteral("Labor/Layering_1_1.xml")).contains("Code=\"Layering_1\""));
    // A successful creation leaves no reports.
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// A new material, saved with its user, passes the schema check in memory
// and after a start-up that reads it back.
TEST_F(DataStoreParserMaterialsTest, CreatedMaterialPassesTheCheckAfterAStartUp)
{
    ASSERT_TRUE(store().createMaterial(QStringLiteral("Labor"), QStringLiteral("Glaze")));
    ASSERT_TRUE(store().saveUser(QStringLiteral("Labor")));
    EXPECT_TRUE(store().validateData());

    QQmlEngine otherEngine;
    // A second access object with its own engine starts up again from the same root. That proves
    // the saved file, not the data in memory, passes the check.
    DataStoreAccess again(&otherEngine);
    ASSERT_TRUE(sample.root.init(again));
    DataStoreParser& reloaded = *again.getDataStoreParser();
    ASSERT_TRUE(reloaded.setSelectedUser(QStringLiteral("Labor")));
    EXPECT_TRUE(reloaded.getMaterialNames().contains(QStringLiteral("Glaze")));
    EXPECT_TRUE(reloaded.validateData());
}

TEST_F(DataStoreParserMaterialsTest, CopyKeepsProgramsAndNamesUnderANewCodeAndFile)
{
    // "Layering" is copied under the code "Zirconia". That code is taken, so the copy gets
    // "Zirconia_1" and a file of the same name.
    ASSERT_TRUE(store().copyMaterial(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Zirconia")));

    const QJsonObject source = material(QStringLiteral("Labor"), QStringLiteral("Layering"));
    const QJsonObject copy = material(QStringLiteral("Labor"), 2);
    EXPECT_EQ(valueAt(copy, {"Description", "Identification", "Code"}), QJsonValue("Zirconia_1"));
    // The localised names are copied unchanged; only the code and the file are new.
    EXPECT_EQ(valueAt(copy, {"Description", "Identification", "Loc"}),
              valueAt(source, {"Description", "Identification", "Loc"}));
    EXPECT_EQ(valueAt(copy, {"Description", "Presentation", "Order"}), QJsonValue(3));
    EXPECT_EQ(copy.value("List"), source.value("List"));
    EXPECT_EQ(copy.value("@ContextFile"), QJsonValue("Zirconia_1.xml"));
    EXPECT_EQ(filesBelow(sample.userPath(QStringLiteral("Labor"))),
              (QStringList{"Layering.xml", "User.xml", "Zirconia.xml", "Zirconia_1.xml"}));
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia", "Zirconia_1"}));
}

// "ml" holds Labor's materials; the copy into the reserved user must not
// take a code that user has, and "ml" stays as it was.
TEST_F(DataStoreParserMaterialsTest, CopyIntoAnUnselectedUserAvoidsThatUsersCodes)
{
    StoreSignalRecorder recorder(store());
    // The reserved user already holds "Ceramic", so the copy gets "Ceramic_1". Its file lands in
    // that user's folder "Ozri".
    ASSERT_TRUE(store().copyMaterialToUserInternal(QStringLiteral("Labor"), QStringLiteral("Layering"),
                                                   QStringLiteral("OZRI"), QStringLiteral("Ceramic"), QString()));

    const QJsonObject copy = material(QStringLiteral("Ozri"), 2);
    EXPECT_EQ(valueAt(copy, {"Description", "Identification", "Code"}), QJsonValue("Ceramic_1"));
    EXPECT_EQ(valueAt(copy, {"Description", "Presentation", "Order"}), QJsonValue(3));
    EXPECT_EQ(copy.value("@ContextPath"), QJsonValue(sample.userPath(QStringLiteral("Ozri/Ceramic_1.xml"))));
    EXPECT_TRUE(file(QStringLiteral("Ozri/Ceramic_1.xml")).contains("Code=\"Ceramic_1\""));
    // No signal fires because the copy went into a user that is not selected, so "ml" is
    // untouched.
    EXPECT_TRUE(recorder.fired.isEmpty());
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia"}));

    // Into the selected user, "ml" gets the entry.
    ASSERT_TRUE(store().copyMaterialToUser(QStringLiteral("OZRI"), QStringLiteral("Metal"), QStringLiteral("Labor"),
                                           QStringLiteral("Metal")));
    EXPECT_EQ(recorder.fired, QStringList{"xMaterialNames"});
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia", "Metal"}));
}

TEST_F(DataStoreParserMaterialsTest, RenameKeepsFileNamesAndPlace)
{
    // The entry is taken before the rename; the single xCode emission shows the rename updates
    // this same object in place.
    PresentationProperties* entry = store().getMaterialProperties(QStringLiteral("Layering"));
    int codeChanged = 0;
    QObject::connect(entry, &PresentationProperties::xCode, [&codeChanged] { ++codeChanged; });

    ASSERT_TRUE(store().renameMaterial(QStringLiteral("Labor"), QStringLiteral("Stack"), QStringLiteral("Layering")));

    EXPECT_EQ(codeChanged, 1);
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Stack", "Zirconia"}));
    // The file keeps its old name and the localised name is kept; only the code inside the file
    // changes.
    const QByteArray text = file(QStringLiteral("Labor/Layering.xml"));
    EXPECT_TRUE(text.contains("Code=\"Stack\""));
    EXPECT_TRUE(text.contains("Name=\"Schichtung\""));
    EXPECT_EQ(material(QStringLiteral("Labor"), QStringLiteral("Stack")).value("@ContextFile"),
              QJsonValue("Layering.xml"));
}

TEST_F(DataStoreParserMaterialsTest, RemovalFlagsTheMaterialAndTheNextSaveDeletesItsFile)
{
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
    // Removing a material other than the selected one keeps the selection.
    ASSERT_TRUE(store().removeMaterial(QStringLiteral("Zirconia")));
    EXPECT_EQ(store().getSelectedMaterial(), QStringLiteral("Layering"));
    EXPECT_EQ(store().getMaterialNames(), QStringList{"Layering"});
    // The removed material stays in the data, flagged, and its file stays on disk until the user's
    // materials are saved.
    EXPECT_EQ(material(QStringLiteral("Labor"), QStringLiteral("Zirconia")).value("@ContextFileRemoved"),
              QJsonValue(true));
    EXPECT_TRUE(QFileInfo::exists(sample.userPath(QStringLiteral("Labor/Zirconia.xml"))));

    // With "Layering" selected, this removes it and clears the selection; the second call has
    // nothing selected and fails.
    ASSERT_TRUE(store().removeSelectedMaterial());
    EXPECT_EQ(store().getSelectedMaterial(), QString());
    EXPECT_TRUE(store().getMaterialNames().isEmpty());
    EXPECT_FALSE(store().removeSelectedMaterial());

    // Saving deletes the files of both flagged materials, leaving only the user file.
    ASSERT_TRUE(store().saveUserMaterials(QStringLiteral("Labor")));
    EXPECT_EQ(filesBelow(sample.userPath(QStringLiteral("Labor"))), QStringList{"User.xml"});
}

struct MaterialCase
{
    const char* name;
    std::function<bool(DataStoreParser&)> call;
    bool result;
    QList<ExpectedEntry> reports;
};

class DataStoreParserMaterialCaseTest : public DataStoreParserMaterialsTest,
                                        public ::testing::WithParamInterface<MaterialCase>
{
};

// Nothing is written anywhere below the temporary root and "ml" stays.
TEST_P(DataStoreParserMaterialCaseTest, AnswersWithItsReportsAndChangesNothing)
{
    // The snapshots cover every file below the temporary root and the whole root data, so any
    // write made by a refused call shows up.
    const QStringList before = filesBelow(sample.root.dir.path());
    const QVariantMap data = store().getRootData();

    EXPECT_EQ(GetParam().call(store()), GetParam().result);

    // The reports must match exactly, in number and in order.
    EXPECT_EQ(sample.takeEntries(), GetParam().reports);
    EXPECT_EQ(filesBelow(sample.root.dir.path()), before);
    EXPECT_EQ(store().getRootData(), data);
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia"}));
}

// Adding ".xml" to these 253 characters gives a 257-character file name, which the create case
// expects to be refused.
const QString kLong = QString(253, QLatin1Char('m'));
const QString kEqual = QStringLiteral("rename: equal both new and old codes (operation skipped)");

// Each case leaves files, data and "ml" unchanged. Some return values differ from the rest: an
// equal rename answers true with a warning, a missing copy source fails with no report, and an
// unknown removal gives two reports.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataStoreParserMaterialCaseTest,
    ::testing::Values(
        MaterialCase{"CreateEmpty",
                     [](DataStoreParser& s) { return s.createMaterial("Labor", ""); },
                     false,
                     {storeEntry('E', "invalid", "new Material code is empty")}},
        MaterialCase{"CreateUnselected",
                     [](DataStoreParser& s) { return s.createMaterial("OZRI", "M"); },
                     false,
                     {storeEntry('E', "OZRI", "can proceed only for a selected user")}},
        MaterialCase{"CreateParent",
                     [](DataStoreParser& s) { return s.createMaterial("Labor", "../evil"); },
                     false,
                     {storeEntry('E', "../evil.xml", "invalid file or folder name")}},
        MaterialCase{"CreateSlash",
                     [](DataStoreParser& s) { return s.createMaterial("Labor", "a/b"); },
                     false,
                     {storeEntry('E', "a/b.xml", "invalid file or folder name")}},
        MaterialCase{"CreateHidden",
                     [](DataStoreParser& s) { return s.createMaterial("Labor", ".x"); },
                     false,
                     {storeEntry('E', ".x.xml", "invalid file or folder name")}},
        MaterialCase{"CreateOverLong",
                     [](DataStoreParser& s) { return s.createMaterial("Labor", kLong); },
                     false,
                     {storeEntry('E', kLong + ".xml", "invalid file or folder name")}},
        MaterialCase{"CopyEmptySource",
                     [](DataStoreParser& s) { return s.copyMaterial("Labor", "", "M"); },
                     false,
                     {storeEntry('E', "invalid", "Materialcode is empty")}},
        MaterialCase{"CopyEmptyCode",
                     [](DataStoreParser& s) { return s.copyMaterial("Labor", "Layering", ""); },
                     false,
                     {storeEntry('E', "invalid", "new Material code is empty")}},
        MaterialCase{
            "CopyMissingSource", [](DataStoreParser& s) { return s.copyMaterial("Labor", "None", "M"); }, false, {}},
        MaterialCase{"CopyIntoEvil",
                     [](DataStoreParser& s) { return s.copyMaterial("Labor", "Layering", "../evil"); },
                     false,
                     {storeEntry('E', "../evil.xml", "invalid file or folder name")}},
        MaterialCase{"CopyToUserEmptySource",
                     [](DataStoreParser& s) { return s.copyMaterialToUser("Labor", "", "OZRI", "M"); },
                     false,
                     {storeEntry('E', "invalid", "new Materialcode is empty")}},
        MaterialCase{"CopyToUnknownUser",
                     [](DataStoreParser& s) { return s.copyMaterialToUser("Labor", "Layering", "Nobody", "M"); },
                     false,
                     {storeEntry('E', "Nobody", "missed desktop user code key")}},
        MaterialCase{"CopyFromUnknownUser",
                     [](DataStoreParser& s) { return s.copyMaterialToUser("Nobody", "Layering", "Labor", "M"); },
                     false,
                     {storeEntry('E', "Nobody", "missed user code key")}},
        MaterialCase{"RenameEqual",
                     [](DataStoreParser& s) { return s.renameMaterial("Labor", "Layering", "Layering"); },
                     true,
                     {storeEntry('W', "Layering", kEqual)}},
        MaterialCase{"RenameUnselected",
                     [](DataStoreParser& s) { return s.renameMaterial("OZRI", "M", "Metal"); },
                     false,
                     {storeEntry('W', "Labor", "rename Material: no User selected ")}},
        MaterialCase{"RenameEmptyOld",
                     [](DataStoreParser& s) { return s.renameMaterial("Labor", "M", ""); },
                     false,
                     {storeEntry('E', "invalid", "old Material code is empty")}},
        MaterialCase{"RenameEmptyNew",
                     [](DataStoreParser& s) { return s.renameMaterial("Labor", "", "Layering"); },
                     false,
                     {storeEntry('E', "invalid", "new Material code is empty")}},
        MaterialCase{"RemoveUnknown",
                     [](DataStoreParser& s) { return s.removeMaterial("None"); },
                     false,
                     {datastoretest::missingKeyEntry("None"), storeEntry('W', "None", "removing material failed")}}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) { return std::string(info.param.name); });

TEST_F(DataStoreParserMaterialsTest, RenameWithoutSelectedUserAndTheReservedUsersMaterial)
{
    ASSERT_TRUE(store().setSelectedUser(QString()));
    // With no user selected, renaming a material of "Labor" fails.
    EXPECT_FALSE(store().renameMaterial(QStringLiteral("Labor"), QStringLiteral("M"), QStringLiteral("Layering")));
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));
    // Reports from the failed rename and the selection are dropped, so exactly one report remains
    // for the removal.
    sample.takeEntries();
    EXPECT_FALSE(store().removeMaterial(QStringLiteral("Metal")));
    const QList<ExpectedEntry> reports = sample.takeEntries();
    ASSERT_EQ(reports.size(), 1);
    // The reserved user's material is refused with a single warning, and its two materials stay
    // listed.
    EXPECT_EQ(reports.at(0), storeEntry('W', QStringLiteral("Metal"), QStringLiteral("cannot remove")));
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Ceramic", "Metal"}));
}

} // namespace
