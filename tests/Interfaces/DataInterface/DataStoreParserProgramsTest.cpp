// Programs of the sample material "Layering" of "Labor" (Wash, Dentin)
// created, copied, renamed, removed and put in a new order; the material
// file of a desktop's user written into the selected desktop's folder; and
// the refusals with their reports.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreFiles.h"
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QQmlEngine>
#include <QVariantMap>

#include <functional>

namespace {

using datastoretest::filesBelow;
using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreRoot;
using datastoretest::StoreSignalRecorder;
using datastoretest::valueAt;
using testsupport::ExpectedEntry;

// Hint of the warning the RenameEqual case expects; that case still returns true, so an equal
// rename counts as skipped rather than refused.
const QString kEqual = QStringLiteral("rename: equal both new and old codes (operation skipped)");

// Fixture over the loaded sample store, with user Labor and material Layering selected before each
// test, whose programs start as Wash at index 0 and Dentin at index 1.
class DataStoreParserProgramsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every check reads the sample's programs, so the test stops here if loading fails instead
        // of failing at each later check.
        ASSERT_TRUE(sample.load());
        select();
    }

    // AFailedSaveEndsTheCopy calls this again after breakLayeringFileName has replaced the root
    // data, so the selection is made over the changed data.
    void select()
    {
        ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
        ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
        // Drops the reports of the load and of the selection, so a later takeEntries holds only
        // what the test's own calls reported.
        sample.takeEntries();
    }

    DataStoreParser& store() { return sample.store(); }
    // Program [index] of Labor's Layering as the data root holds it.
    QJsonObject program(int index)
    {
        // Looks up the position of Layering in Labor's _MaterialCollection, then walks that
        // material's List/Program array to the given index; the path is rebuilt on each call, so
        // it follows the data root as changed by the calls before.
        const QJsonObject user = sample.user(QStringLiteral("Labor"));
        return valueAt(user, {"_MaterialCollection",
                              QString::number(datastoretest::materialIndex(user, QStringLiteral("Layering"))), "List",
                              "Program", QString::number(index)})
            .toObject();
    }
    // Raw bytes of Labor's Layering.xml below the users folder, compared so the tests see what the
    // writer put on disk rather than what the data root holds.
    QByteArray layeringFile() const
    {
        return sample.root.dir.read(StoreRoot::mcqsUsers + QStringLiteral("/Labor/Layering.xml"));
    }
    // Makes the file name of Layering one the writer refuses.
    void breakLayeringFileName()
    {
        // QJsonObject and QJsonArray are values, so the changed material is written back into the
        // collection, the collection into the user and the user into the root, and the whole root
        // is set again; changing only the inner object would leave the store as it was.
        QVariantMap root = store().getRootData();
        QJsonObject labor = QJsonObject::fromVariantMap(root.value("Labor").toMap());
        QJsonArray materials = labor.value("_MaterialCollection").toArray();
        const int index = datastoretest::materialIndex(labor, QStringLiteral("Layering"));
        QJsonObject layering = materials.at(index).toObject();
        // A name with a folder part; AFailedSaveEndsTheCopy expects the writer to refuse it with
        // "invalid file or folder name".
        layering["@ContextFile"] = QStringLiteral("a/b.xml");
        materials[index] = layering;
        labor["_MaterialCollection"] = materials;
        root["Labor"] = labor.toVariantMap();
        store().setRootData(root);
    }

    // Declared before sample, which is given its address, so the engine is destroyed after it:
    // members go in reverse order of declaration.
    QQmlEngine engine;
    SampleStore sample{&engine};
};

// Wash, Dentin and Glaze take indices 0 to 2 and orders 1 to 3, so the new program goes to index 3
// with order 4; its code Wash is taken by program 0, so it is stored as Wash_1.
TEST_F(DataStoreParserProgramsTest, CreateAddsTheKindsPresetsAtTheNextIndexAndOrder)
{
    ASSERT_TRUE(store().createProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Glaze"),
                                      QStringLiteral("Press")));
    // Made after the first create, so only the signals of the second call are recorded, and the
    // list must hold just xProgramNames.
    StoreSignalRecorder recorder(store());
    ASSERT_TRUE(store().createProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Wash"),
                                      QStringLiteral("Single")));

    EXPECT_EQ(recorder.fired, QStringList{"xProgramNames"});
    const PresentationProperties* entry = store().getProgramProperties(QStringLiteral("Wash_1"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getLevelBIndex(), 3);
    EXPECT_EQ(entry->getOrder(), 4u);
    EXPECT_EQ(store().getProgramNames(), (QStringList{"Wash", "Dentin", "Glaze", "Wash_1"}));
    const QJsonObject single = program(3).value("Single").toObject();
    EXPECT_EQ(valueAt(single, {"Identification", "Code"}), QJsonValue("Wash_1"));
    EXPECT_EQ(valueAt(single, {"Presentation", "Order"}), QJsonValue(4));
    const QJsonArray names = valueAt(single, {"Identification", "Loc"}).toArray();
    // One localised entry per key of LocalisationMap::mqslEnum, and the loop checks that each
    // carries the new code as its name.
    EXPECT_EQ(names.size(), LocalisationMap::mqslEnum.size());
    for (const QJsonValue& name : names)
        EXPECT_EQ(name.toObject().value("Name"), QJsonValue("Wash_1"));
    // The presets of the kind, not the values of the program "Wash".
    EXPECT_NE(valueAt(single, {"Process", "Burn", "Temp"}), valueAt(program(0), {"Single", "Process", "Burn", "Temp"}));
    // The create also writes the material file at once, so the new code is already in
    // Layering.xml.
    EXPECT_TRUE(layeringFile().contains("Code=\"Wash_1\""));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// Copying Dentin gives Dentin_1 at index 2 with order 3; everything else of the Double block must
// match the source.
TEST_F(DataStoreParserProgramsTest, CopyKeepsTheValuesAndNamesOfTheSource)
{
    ASSERT_TRUE(store().copyProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Dentin"),
                                    QStringLiteral("Dentin")));
    QJsonObject copy = program(2).value("Double").toObject();
    QJsonObject source = program(1).value("Double").toObject();
    EXPECT_EQ(valueAt(copy, {"Identification", "Code"}), QJsonValue("Dentin_1"));
    EXPECT_EQ(valueAt(copy, {"Presentation", "Order"}), QJsonValue(3));
    // Both objects are local copies, so removing the code and the Presentation block touches only
    // them and leaves the compared rest: the parts a copy must keep equal.
    for (QJsonObject* kind : {&copy, &source}) {
        QJsonObject identification = kind->value("Identification").toObject();
        identification.remove("Code");
        (*kind)["Identification"] = identification;
        kind->remove("Presentation");
    }
    EXPECT_EQ(copy, source);
    EXPECT_EQ(store().getProgramNames(), (QStringList{"Wash", "Dentin", "Dentin_1"}));
    EXPECT_TRUE(layeringFile().contains("Code=\"Dentin_1\""));
}

// A failed save ends the copy: the writer is asked once, nothing enters the
// data root or "pl".
TEST_F(DataStoreParserProgramsTest, AFailedSaveEndsTheCopy)
{
    // The file name is broken and the selection renewed before the snapshot of the root data is
    // taken, so the later comparisons see only what the copy and the create changed.
    breakLayeringFileName();
    select();
    const QVariantMap data = store().getRootData();

    EXPECT_FALSE(store().copyProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Wash"),
                                     QStringLiteral("Copy")));

    EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{storeEntry('E', QStringLiteral("a/b.xml"),
                                                                     QStringLiteral("invalid file or folder name"))}));
    EXPECT_EQ(store().getRootData(), data);
    EXPECT_EQ(store().getProgramNames(), (QStringList{"Wash", "Dentin"}));
    // With the file name still broken a create of kind Dry is refused as well, and the root data
    // stays equal to the snapshot.
    EXPECT_FALSE(store().createProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("New"),
                                       QStringLiteral("Dry")));
    EXPECT_EQ(store().getRootData(), data);
}

TEST_F(DataStoreParserProgramsTest, RenameGivesTheCodeAndKeepsPlaceAndNames)
{
    PresentationProperties* entry = store().getProgramProperties(QStringLiteral("Wash"));
    int codeChanged = 0;
    // Counts xCode of the very entry held before the rename, so the check shows the rename reuses
    // that entry rather than making a new one.
    QObject::connect(entry, &PresentationProperties::xCode, [&codeChanged] { ++codeChanged; });
    StoreSignalRecorder recorder(store());

    ASSERT_TRUE(store().renameProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Wash"),
                                      QStringLiteral("Rinse")));

    EXPECT_EQ(codeChanged, 1);
    EXPECT_EQ(recorder.fired, QStringList{"xProgramNames"});
    EXPECT_EQ(store().getProgramNames(), (QStringList{"Rinse", "Dentin"}));
    EXPECT_EQ(valueAt(program(0), {"Single", "Identification", "Code"}), QJsonValue("Rinse"));
    EXPECT_TRUE(layeringFile().contains("Code=\"Rinse\""));
    // The rename changes only the code: the localised name of Wash is still written to the file.
    EXPECT_TRUE(layeringFile().contains("Name=\"Wash firing\""));
}

TEST_F(DataStoreParserProgramsTest, RemovalFlagsTheProgramUntilTheNextSave)
{
    ASSERT_TRUE(store().setSelectedProgram(QStringLiteral("Dentin")));
    ASSERT_TRUE(store().removeProgram(QStringLiteral("Wash")));
    EXPECT_EQ(store().getSelectedProgram(), QStringLiteral("Dentin"));
    EXPECT_EQ(store().getProgramNames(), QStringList{"Dentin"});
    EXPECT_EQ(valueAt(program(0), {"Single", "ArrayEntryRemoved"}), QJsonValue(true));
    EXPECT_TRUE(layeringFile().contains("Code=\"Wash\""));

    // Removing the selected program also clears the selection, so a second call finds nothing
    // selected and returns false.
    ASSERT_TRUE(store().removeSelectedProgram());
    EXPECT_EQ(store().getSelectedProgram(), QString());
    EXPECT_FALSE(store().removeSelectedProgram());
    ASSERT_TRUE(store().saveSelectedMaterial());
    // After both removals and the save, the file has no Program element left.
    EXPECT_FALSE(layeringFile().contains("<Program>"));
}

// With Glaze as program 2, the new list Glaze, Wash gives Glaze order 1 and Wash order 2 by list
// position, while Dentin, left out, stays in the array flagged ArrayEntryRemoved.
TEST_F(DataStoreParserProgramsTest, ANewOrderRemovesTheLeftOutProgramsAndNumbersTheOthers)
{
    ASSERT_TRUE(store().createProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Glaze"),
                                      QStringLiteral("Dry")));
    StoreSignalRecorder recorder(store());
    ASSERT_TRUE(store().setProgramNames({QStringLiteral("Glaze"), QStringLiteral("Wash")}));
    // Only the last two recorded signals are checked: xProgramNames followed by xRootData.
    EXPECT_EQ(recorder.fired.mid(recorder.fired.size() - 2), (QStringList{"xProgramNames", "xRootData"}));
    EXPECT_EQ(store().getProgramNames(), (QStringList{"Glaze", "Wash"}));
    EXPECT_EQ(valueAt(program(2), {"Dry", "Presentation", "Order"}), QJsonValue(1));
    EXPECT_EQ(valueAt(program(0), {"Single", "Presentation", "Order"}), QJsonValue(2));
    EXPECT_EQ(valueAt(program(1), {"Double", "ArrayEntryRemoved"}), QJsonValue(true));
}

// One call the store refuses or skips: name becomes the test's name, call runs on the store,
// result is the expected return and reports the exact reports in order.
struct ProgramCase
{
    const char* name;
    std::function<bool(DataStoreParser&)> call;
    bool result;
    QList<ExpectedEntry> reports;
};

class DataStoreParserProgramCaseTest : public DataStoreParserProgramsTest,
                                       public ::testing::WithParamInterface<ProgramCase>
{
};

// Snapshots of file bytes and root data are taken before the call; every case, even RenameEqual
// with its true result, must leave both, and the two program names, as they were.
TEST_P(DataStoreParserProgramCaseTest, AnswersWithItsReportsAndChangesNothing)
{
    const QByteArray file = layeringFile();
    const QVariantMap data = store().getRootData();

    EXPECT_EQ(GetParam().call(store()), GetParam().result);

    EXPECT_EQ(sample.takeEntries(), GetParam().reports);
    EXPECT_EQ(layeringFile(), file);
    EXPECT_EQ(store().getRootData(), data);
    EXPECT_EQ(store().getProgramNames(), (QStringList{"Wash", "Dentin"}));
}

// The rename refusals for another user or material are warnings keyed by the selected user or
// material, while the create refusals are errors keyed by the code passed; a missing copy source
// returns false without any report.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataStoreParserProgramCaseTest,
    ::testing::Values(
        ProgramCase{"CreateEmpty",
                    [](DataStoreParser& s) { return s.createProgram("Labor", "Layering", "", "Dry"); },
                    false,
                    {storeEntry('E', "invalid", "New ProgramCode is empty")}},
        ProgramCase{"CreateOtherUser",
                    [](DataStoreParser& s) { return s.createProgram("OZRI", "Layering", "P", "Dry"); },
                    false,
                    {storeEntry('E', "OZRI", "can proceed only for a selected user")}},
        ProgramCase{"CreateOtherMaterial",
                    [](DataStoreParser& s) { return s.createProgram("Labor", "Zirconia", "P", "Dry"); },
                    false,
                    {storeEntry('E', "Zirconia", "can proceed only for a selected material")}},
        ProgramCase{"CopyEmptySource",
                    [](DataStoreParser& s) { return s.copyProgram("Labor", "Layering", "", "P"); },
                    false,
                    {storeEntry('E', "invalid", "programcode is empty")}},
        ProgramCase{"CopyEmptyCode",
                    [](DataStoreParser& s) { return s.copyProgram("Labor", "Layering", "Wash", ""); },
                    false,
                    {storeEntry('E', "invalid", "new program code is empty")}},
        ProgramCase{"CopyMissingSource",
                    [](DataStoreParser& s) { return s.copyProgram("Labor", "Layering", "None", "P"); },
                    false,
                    {}},
        ProgramCase{"RenameEqual",
                    [](DataStoreParser& s) { return s.renameProgram("Labor", "Layering", "Wash", "Wash"); },
                    true,
                    {storeEntry('W', "Wash", kEqual)}},
        ProgramCase{"RenameOtherUser",
                    [](DataStoreParser& s) { return s.renameProgram("OZRI", "Layering", "Wash", "P"); },
                    false,
                    {storeEntry('W', "Labor", "rename Material: choosen User is not selected User")}},
        ProgramCase{"RenameOtherMaterial",
                    [](DataStoreParser& s) { return s.renameProgram("Labor", "Zirconia", "Wash", "P"); },
                    false,
                    {storeEntry('W', "Layering", "rename Material: choosen Material is not selected Material")}},
        ProgramCase{"RenameEmptyOld",
                    [](DataStoreParser& s) { return s.renameProgram("Labor", "Layering", "", "P"); },
                    false,
                    {storeEntry('E', "invalid", "old Program code is empty")}},
        ProgramCase{"RenameEmptyNew",
                    [](DataStoreParser& s) { return s.renameProgram("Labor", "Layering", "Wash", ""); },
                    false,
                    {storeEntry('E', "invalid", "new Program code is empty")}},
        ProgramCase{"RemoveUnknown",
                    [](DataStoreParser& s) { return s.removeProgram("None"); },
                    false,
                    {datastoretest::missingKeyEntry("None"), storeEntry('W', "None", "removing program failed")}}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

// Only the last report is checked, an error keyed by the unknown kind Bake; reports before it are
// not compared.
TEST_F(DataStoreParserProgramsTest, AnUnknownKindCreatesNothing)
{
    const QVariantMap data = store().getRootData();
    EXPECT_FALSE(store().createProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("P"),
                                       QStringLiteral("Bake")));
    const QList<ExpectedEntry> reports = sample.takeEntries();
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), storeEntry('E', QStringLiteral("Bake"), QStringLiteral("missed to add program")));
    EXPECT_EQ(store().getRootData(), data);
    EXPECT_EQ(store().getProgramNames(), (QStringList{"Wash", "Dentin"}));
}

// The material is cleared first and then the user, so each failed rename gives one report with its
// own hint; both hints end in a space.
TEST_F(DataStoreParserProgramsTest, RenameWithoutSelection)
{
    ASSERT_TRUE(store().setSelectedMaterial(QString()));
    EXPECT_FALSE(store().renameProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Wash"),
                                       QStringLiteral("P")));
    ASSERT_TRUE(store().setSelectedUser(QString()));
    EXPECT_FALSE(store().renameProgram(QStringLiteral("Labor"), QStringLiteral("Layering"), QStringLiteral("Wash"),
                                       QStringLiteral("P")));
    const QList<ExpectedEntry> reports = sample.takeEntries();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports.at(0).hint, QStringLiteral("rename Program: no Material choosen "));
    EXPECT_EQ(reports.at(1).hint, QStringLiteral("rename Program: no User choosen "));
}

// --- A desktop's user ------------------------------------------------------------------

// The desktop administration as the store sees it: the selected desktop's
// folder, or none.
class FakeDesktops : public UpperAdminInterface
{
public:
    // The store's notifications are ignored here; only the desktop path matters.
    void notifyDataChanged(AutoGenCommonBase*, bool) override {}
    void validateDataObject(AutoGenCommonBase*) override {}
    // Reports a desktop only while folder is non-empty; clearing folder makes the store see no
    // selected desktop.
    bool getSelectedDesktopPath(QString& out) override
    {
        if (folder.isEmpty())
            return false;
        out = folder;
        return true;
    }

    QString folder;
};

// The material file of a desktop's user lives in the selected desktop's
// folder; the user root gets nothing.
TEST_F(DataStoreParserProgramsTest, ADesktopUsersProgramsGoToTheSelectedDesktopsFolder)
{
    // Builds a desktop "one" holding user Desk with material Mat, hands the fake administration to
    // the store and parses the desktop folder before selecting Desk and Mat.
    const QString desktop = sample.root.path(StoreRoot::mcqsDesktops + QStringLiteral("/one"));
    const QString base = StoreRoot::mcqsDesktops + QStringLiteral("/one/Desk/");
    ASSERT_TRUE(sample.root.write(base + QStringLiteral("User.xml"), "<User><Identification Code=\"Desk\"/></User>"));
    ASSERT_TRUE(sample.root.write(base + QStringLiteral("Mat.xml"),
                                  "<Material><Description><Identification Code=\"Mat\"/></Description></Material>"));
    FakeDesktops desktops;
    desktops.folder = desktop;
    store().setUpperAdmin(&desktops);
    store().parseDataFolder(desktop, true);
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Desk")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Mat")));
    // Listing of the user root taken before the writes, so the later comparison shows the create
    // and rename added nothing there.
    const QStringList userRoot = filesBelow(sample.userPath(QString()));

    ASSERT_TRUE(store().createProgram(QStringLiteral("Desk"), QStringLiteral("Mat"), QStringLiteral("P"),
                                      QStringLiteral("Sinter")));
    EXPECT_TRUE(sample.root.dir.read(base + QStringLiteral("Mat.xml")).contains("<Sinter"));
    ASSERT_TRUE(
        store().renameProgram(QStringLiteral("Desk"), QStringLiteral("Mat"), QStringLiteral("P"), QStringLiteral("Q")));
    EXPECT_TRUE(sample.root.dir.read(base + QStringLiteral("Mat.xml")).contains("Code=\"Q\""));
    EXPECT_EQ(filesBelow(sample.userPath(QString())), userRoot);
    EXPECT_TRUE(sample.takeEntries().isEmpty());

    // Without a selected desktop the user root is used, with the error.
    desktops.folder.clear();
    // Only the first report is checked: an error keyed by the material.
    EXPECT_FALSE(
        store().copyProgram(QStringLiteral("Desk"), QStringLiteral("Mat"), QStringLiteral("Q"), QStringLiteral("R")));
    const QList<ExpectedEntry> reports = sample.takeEntries();
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.first(), storeEntry('E', QStringLiteral("Mat"), QStringLiteral("something went wrong!?")));
}

} // namespace
