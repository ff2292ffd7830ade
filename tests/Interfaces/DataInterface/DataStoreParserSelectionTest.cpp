// The selection path over the sample data: the signals of each setter, the
// lists it refills and the data objects that follow the selection anchors.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QQmlEngine>

namespace {

using datastoretest::missingKeyEntry;
using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreSignalRecorder;
using testsupport::ExpectedEntry;

// Each test loads the sample data; selectDeepInOzri and changeElement prepare the selection or the
// tree.
class DataStoreParserSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sample.load()); }

    DataStoreParser& store() { return sample.store(); }

    // OZRI with its material Ceramic, the Press program Pressing of it and
    // its template Veneer.
    void selectDeepInOzri()
    {
        ASSERT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));
        ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Ceramic")));
        ASSERT_TRUE(store().setSelectedProgram(QStringLiteral("Pressing")));
        ASSERT_TRUE(store().setSelectedTemplate(QStringLiteral("Veneer")));
        // The selection's reports are dropped so the tests check only their own.
        sample.takeEntries();
    }

    // The data root with one member of one user's collection element
    // changed.
    void changeElement(const QString& node, const QString& collection, int index, const QString& key,
                       const QJsonValue& value)
    {
        // The tree goes through JSON: the element is changed in a copy, put back level by level,
        // and the whole root is replaced.
        QJsonObject data = QJsonObject::fromVariantMap(store().getRootData());
        QJsonObject user = data.value(node).toObject();
        QJsonArray elements = user.value(collection).toArray();
        QJsonObject element = elements.at(index).toObject();
        element[key] = value;
        elements[index] = element;
        user[collection] = elements;
        data[node] = user;
        store().setRootData(data.toVariantMap());
    }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

// The recorder lists signal names in firing order: the program copy and the program go first, then
// material, template and program, the new lists, and xSelectedUser last.
TEST_F(DataStoreParserSelectionTest, SelectingAnotherUserEmitsTheDeselectionsThenTheNewLists)
{
    selectDeepInOzri();
    StoreSignalRecorder recorder(store());
    EXPECT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    EXPECT_EQ(recorder.fired,
              (QStringList{"xShadowProgramCopy", "xSelectedProgram", "xProgramNames", "xSelectedMaterial",
                           "xSelectedTemplate", "xSelectedProgram", "xMaterialNames", "xTemplateNames",
                           "xSelectedUser"}));
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia"}));
    // Labor has no template, so the template list stays empty.
    EXPECT_TRUE(store().templateList().mqslOrder.isEmpty());
    EXPECT_TRUE(store().getProgramNames().isEmpty());
    EXPECT_EQ(store().getSelectedMaterial(), QString());
    EXPECT_EQ(store().getSelectedTemplate(), QString());
    EXPECT_EQ(store().getSelectedProgram(), QString());
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// Selecting the selected user again fires no signal and keeps material, template and program.
TEST_F(DataStoreParserSelectionTest, SelectingTheSelectedUserAgainEmitsNothing)
{
    selectDeepInOzri();
    StoreSignalRecorder recorder(store());
    EXPECT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));
    EXPECT_TRUE(recorder.fired.isEmpty());
    EXPECT_EQ(store().getSelectedMaterial(), QStringLiteral("Ceramic"));
    EXPECT_EQ(store().templateList().mqslOrder, QStringList{"Veneer"});
    EXPECT_EQ(store().getSelectedProgram(), QStringLiteral("Pressing"));
}

// An unknown user is reported twice and clears the whole selection; the current objects still
// exist but hold no result, and the program has no curve kind.
TEST_F(DataStoreParserSelectionTest, UnknownUserIsReportedAndEmptiesTheLists)
{
    selectDeepInOzri();
    EXPECT_FALSE(store().setSelectedUser(QStringLiteral("Nobody")));
    EXPECT_EQ(sample.takeEntries(),
              (QList<ExpectedEntry>{missingKeyEntry(QStringLiteral("Nobody")),
                                    storeEntry('E', QStringLiteral("Nobody"), QStringLiteral("failed to find"))}));
    EXPECT_EQ(store().getSelectedUser(), QString());
    EXPECT_EQ(store().getSelectedUserNode(), QString());
    EXPECT_TRUE(store().getMaterialNames().isEmpty());
    EXPECT_TRUE(store().templateList().mqslOrder.isEmpty());
    EXPECT_TRUE(store().getProgramNames().isEmpty());
    EXPECT_FALSE(store().getCurrentUser()->getResult());
    EXPECT_FALSE(store().getCurrentMaterial()->getResult());
    EXPECT_FALSE(store().getCurrentTemplate()->getResult());
    EXPECT_EQ(store().getCurrentProgram()->getCurveKind(), ENUM_LIST_PROGRAM_NONE);
}

// Marking Ozri's first template's context file removed hides Veneer, its only template, while both
// materials stay listed.
TEST_F(DataStoreParserSelectionTest, RemovedTemplateIsNotListed)
{
    changeElement(QStringLiteral("Ozri"), QStringLiteral("_TemplateCollection"), 0,
                  QStringLiteral("@ContextFileRemoved"), true);
    EXPECT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));
    EXPECT_TRUE(store().templateList().mqslOrder.isEmpty());
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Ceramic", "Metal"}));
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// The list entry outlives the element it was made of.
TEST_F(DataStoreParserSelectionTest, MaterialBeyondItsCollectionIsSelectedWithoutPrograms)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));
    const PresentationProperties* metal = store().getMaterialProperties(QStringLiteral("Metal"));
    ASSERT_NE(metal, nullptr);
    const int index = metal->getLevelAIndex();
    QJsonObject data = QJsonObject::fromVariantMap(store().getRootData());
    QJsonObject user = data.value(QStringLiteral("Ozri")).toObject();
    QJsonArray materials = user.value(QStringLiteral("_MaterialCollection")).toArray();
    // Everything from Metal's index on is removed: with Metal at index 1 only element 0 remains.
    while (materials.size() > index)
        materials.removeLast();
    user[QStringLiteral("_MaterialCollection")] = materials;
    data[QStringLiteral("Ozri")] = user;
    store().setRootData(data.toVariantMap());

    StoreSignalRecorder recorder(store());
    // Metal is still listed, so the selection succeeds without programs: only the program signals
    // and xSelectedMaterial fire.
    EXPECT_TRUE(store().setSelectedMaterial(QStringLiteral("Metal")));
    EXPECT_EQ(store().getSelectedMaterial(), QStringLiteral("Metal"));
    EXPECT_TRUE(store().getProgramNames().isEmpty());
    EXPECT_EQ(recorder.fired, (QStringList{"xSelectedProgram", "xProgramNames", "xSelectedMaterial"}));
}

TEST_F(DataStoreParserSelectionTest, DataObjectsFollowTheAnchors)
{
    selectDeepInOzri();
    DataStoreParser& s = store();
    EXPECT_EQ(s.getSelectedUserNode(), QStringLiteral("Ozri"));
    EXPECT_TRUE(s.getCurrentUser()->getResult());
    EXPECT_EQ(s.getCurrentUser()->getUserIdentificationCode(), QStringLiteral("OZRI"));
    EXPECT_TRUE(s.getCurrentMaterial()->getResult());
    EXPECT_EQ(s.getCurrentMaterial()->getMaterialDescriptionIdentificationCode(), QStringLiteral("Ceramic"));
    EXPECT_TRUE(s.getCurrentTemplate()->getResult());
    EXPECT_EQ(s.getCurrentTemplate()->getMaterialTemplateIdentificationCode(), QStringLiteral("Veneer"));
    EXPECT_TRUE(s.getCurrentProgram()->getResult());
    EXPECT_TRUE(s.isCurrentProgramPressCurve());
    ASSERT_NE(s.getCurrentPressCurve(), nullptr);
    EXPECT_EQ(s.getCurrentPressCurve()->getMaterialListProgramPressIdentificationCode(), QStringLiteral("Pressing"));
    EXPECT_EQ(s.getCurrentSinterCurve(), nullptr);
    // The curve name of the press program Pressing is "Press".
    EXPECT_EQ(s.getSelectedProgramCurveName(), QStringLiteral("Press"));
    EXPECT_EQ(s.getSelectedProgramProperties()->getCode(), QStringLiteral("Pressing"));
    EXPECT_EQ(s.getSelectedMaterialProperties()->getCode(), QStringLiteral("Ceramic"));
    EXPECT_EQ(s.getSelectedUserProperties()->getCode(), QStringLiteral("OZRI"));

    // An empty program code clears the program and succeeds; an unknown code fails and leaves no
    // program.
    EXPECT_TRUE(s.setSelectedProgram(QString()));
    EXPECT_FALSE(s.getCurrentProgram()->getResult());
    EXPECT_FALSE(s.setSelectedProgram(QStringLiteral("Missing")));
    EXPECT_FALSE(s.getCurrentProgram()->getResult());
    EXPECT_TRUE(s.setSelectedTemplate(QString()));
    EXPECT_FALSE(s.getCurrentTemplate()->getResult());

    // Switching to Labor clears the material object until a material of Labor is selected.
    EXPECT_TRUE(s.setSelectedUser(QStringLiteral("Labor")));
    EXPECT_EQ(s.getSelectedUserNode(), QStringLiteral("Labor"));
    EXPECT_EQ(s.getCurrentUser()->getUserIdentificationCode(), QStringLiteral("Labor"));
    EXPECT_FALSE(s.getCurrentMaterial()->getResult());
    EXPECT_TRUE(s.setSelectedMaterial(QStringLiteral("Zirconia")));
    // Zirconia has the one program Classic, a sinter curve, so the press curve is null.
    EXPECT_EQ(s.getProgramNames(), QStringList{"Classic"});
    EXPECT_TRUE(s.setSelectedProgram(QStringLiteral("Classic")));
    EXPECT_TRUE(s.isCurrentProgramSinterCurve());
    EXPECT_NE(s.getCurrentSinterCurve(), nullptr);
    EXPECT_EQ(s.getCurrentPressCurve(), nullptr);

    // An empty user code succeeds and clears user, material and program.
    EXPECT_TRUE(s.setSelectedUser(QString()));
    EXPECT_FALSE(s.getCurrentUser()->getResult());
    EXPECT_FALSE(s.getCurrentMaterial()->getResult());
    EXPECT_EQ(s.getCurrentProgram()->getCurveKind(), ENUM_LIST_PROGRAM_NONE);
    EXPECT_EQ(s.getSelectedUserNode(), QString());
    EXPECT_EQ(s.getSelectedUserProperties(), nullptr);
}

TEST_F(DataStoreParserSelectionTest, SelectingAProgramMarksAFreshSelection)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
    // The flag is reset before each selection, so a true value afterwards comes from that
    // selection.
    store().validator().setFreshSelection(false);
    StoreSignalRecorder recorder(store());
    EXPECT_TRUE(store().setSelectedProgram(QStringLiteral("Wash")));
    EXPECT_TRUE(store().validator().mbFreshSelection);
    store().validator().setFreshSelection(false);
    EXPECT_TRUE(store().setSelectedProgram(QStringLiteral("Wash")));
    EXPECT_TRUE(store().validator().mbFreshSelection);
    // The same program again: the old copy goes, a new one is made.
    EXPECT_EQ(recorder.fired, (QStringList{"xShadowProgramCopy", "xSelectedProgram", "xShadowProgramCopy",
                                           "xShadowProgramCopy", "xSelectedProgram"}));
}

TEST_F(DataStoreParserSelectionTest, LookupsByCodeAndNode)
{
    EXPECT_EQ(store().getUserNode(QStringLiteral("OZRI")), QStringLiteral("Ozri"));
    // An empty code gives an empty node and a null result without a report.
    EXPECT_EQ(store().getUserNode(QString()), QString());
    EXPECT_EQ(store().getUserPropertiesByNode(QStringLiteral("Ozri"))->getCode(), QStringLiteral("OZRI"));
    EXPECT_EQ(store().getUserPropertiesByNode(QString()), nullptr);
    EXPECT_EQ(store().getUserProperties(QString()), nullptr);
    // No user is selected, so Ceramic's properties are not found and a missing-key report is
    // logged.
    EXPECT_EQ(store().getMaterialProperties(QStringLiteral("Ceramic")), nullptr);
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{missingKeyEntry(QStringLiteral("Ceramic"))});
    EXPECT_EQ(store().getUserNode(QStringLiteral("Nobody")), QString());
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{missingKeyEntry(QStringLiteral("Nobody"))});
}

// Boxing the selected user out writes its changed members into the tree;
// with no user held nothing is written.
TEST_F(DataStoreParserSelectionTest, ReBoxingWritesTheSelectedUsersChanges)
{
    // No user is selected: the change is not written, and Labor's Order stays 1.
    store().getCurrentUser()->setUserPresentationOrder(9);
    store().reBoxSelectedUser();
    EXPECT_EQ(
        sample.user(QStringLiteral("Labor")).value("User").toObject().value("Presentation").toObject().value("Order"),
        QJsonValue(1));
    // Once Labor is selected, the same change reaches the tree as Order 9.
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    store().getCurrentUser()->setUserPresentationOrder(9);
    store().reBoxSelectedUser();
    EXPECT_EQ(
        sample.user(QStringLiteral("Labor")).value("User").toObject().value("Presentation").toObject().value("Order"),
        QJsonValue(9));
}

} // namespace
