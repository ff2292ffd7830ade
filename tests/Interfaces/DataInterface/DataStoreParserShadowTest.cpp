// The shadow copy of the selected program over the sample data: made by
// every program selection and released by the next, its accessors, the
// program checks on the copy and on the selected program, and the
// store-back.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QQmlEngine>

namespace {

using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreSignalRecorder;
using testsupport::ExpectedEntry;

const QString kFatalFault = QStringLiteral("FATAL FAULT!");

// Each test starts from the loaded sample data; a failed load in SetUp is fatal, so the test body
// is not run against a half-loaded store.
class DataStoreParserShadowTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sample.load()); }

    DataStoreParser& store() { return sample.store(); }

    // The && stops at the first refused selection and returns false without trying the later ones.
    // The order is user, then material, then program, the same order the loops in
    // EverySampleProgramIsValid use, where material names are listed only after a user is
    // selected.
    bool select(const char* user, const char* material, const char* program)
    {
        return store().setSelectedUser(QString::fromUtf8(user)) &&
               store().setSelectedMaterial(QString::fromUtf8(material)) &&
               store().setSelectedProgram(QString::fromUtf8(program));
    }

    // The Wash program's element in the user's data tree.
    QJsonObject washInTree()
    {
        // Always reads user Labor from the sample's tree, whatever user is selected, and follows
        // the store's selected indices. So the result is meaningful only after selecting Labor, a
        // material and the Wash program.
        const QJsonObject material = sample.user(QStringLiteral("Labor"))
                                         .value(QStringLiteral("_MaterialCollection"))
                                         .toArray()
                                         .at(store().materialList().miSelectedIndex)
                                         .toObject();
        // The program element holds its curve under its kind's key, and Wash is of kind Single,
        // which is why "Single" is taken here.
        return material.value(QStringLiteral("List"))
            .toObject()
            .value(QStringLiteral("Program"))
            .toArray()
            .at(store().programList().miSelectedIndex)
            .toObject()
            .value(QStringLiteral("Single"))
            .toObject();
    }

    // The engine is declared before sample, so it is built first and destroyed last, and it
    // outlives the store it is handed to.
    QQmlEngine engine;
    SampleStore sample{&engine};
};

// One sample program for each of the five curve kinds; kind is both the single key expected in the
// copy and the copy's curve name.
struct CopyKindCase
{
    const char* user;
    const char* material;
    const char* program;
    const char* kind;
};

class DataStoreParserShadowKindTest : public DataStoreParserShadowTest,
                                      public ::testing::WithParamInterface<CopyKindCase>
{};

// The copy is a document of its own holding the one program, its kind the
// selected program's; only the accessors of that kind answer.
TEST_P(DataStoreParserShadowKindTest, SelectingAProgramMakesACopyOfItsKind)
{
    const CopyKindCase& test = GetParam();
    // The recorder is attached before the selection, so it sees the signals that the selection
    // itself emits.
    StoreSignalRecorder recorder(store());
    ASSERT_TRUE(select(test.user, test.material, test.program));
    EXPECT_TRUE(recorder.fired.contains(QStringLiteral("xShadowProgramCopy")));
    const QString kind = QString::fromUtf8(test.kind);
    const QVariantMap copy = store().getShadowProgramCopy();
    EXPECT_EQ(copy.keys(), QStringList{kind});
    // The copy must equal the program's kind element in the store's data tree at the moment of
    // selection. That element is reached by the selected user node and the material and program
    // lists' selected indices.
    EXPECT_EQ(copy.value(kind).toMap(), QJsonObject::fromVariantMap(store().getRootData())
                                            .value(store().getSelectedUserNode())
                                            .toObject()
                                            .value(QStringLiteral("_MaterialCollection"))
                                            .toArray()
                                            .at(store().materialList().miSelectedIndex)
                                            .toObject()
                                            .value(QStringLiteral("List"))
                                            .toObject()
                                            .value(QStringLiteral("Program"))
                                            .toArray()
                                            .at(store().programList().miSelectedIndex)
                                            .toObject()
                                            .value(kind)
                                            .toObject()
                                            .toVariantMap());
    // The same map must be readable through the meta-object property, which is the way QML reads
    // it.
    EXPECT_EQ(store().property("shadowProgramCopy").toMap(), copy);
    AutoGenIf_Program* program = store().getCurrentProgramCopy();
    ASSERT_NE(program, nullptr);
    // The copy is a separate program object, so edits to it leave the selected program's object
    // untouched.
    EXPECT_NE(program, store().getCurrentProgram());
    EXPECT_EQ(program->getCurveName(), kind);
    EXPECT_EQ(program->getNode(), store().getSelectedUserNode());
    // Both indices are 0 in every case: inside the copy's own document the program is the only
    // one, wherever it sits in the user's tree.
    EXPECT_EQ(program->getMaterialIndex(), 0);
    EXPECT_EQ(program->getProgramIndex(), 0);
    // The order of curves and flags must match, because the loop below pairs them by index.
    const QList<std::pair<QString, QObject*>> curves = {
        {"Single", store().getCurrentCopySingleCurve()}, {"Double", store().getCurrentCopyDoubleCurve()},
        {"Dry", store().getCurrentCopyDryCurve()},       {"Press", store().getCurrentCopyPressCurve()},
        {"Sinter", store().getCurrentCopySinterCurve()},
    };
    const QList<std::pair<QString, bool>> flags = {
        {"Single", store().isCurrentProgramCopySingleCurve()}, {"Double", store().isCurrentProgramCopyDoubleCurve()},
        {"Dry", store().isCurrentProgramCopyDryCurve()},       {"Press", store().isCurrentProgramCopyPressCurve()},
        {"Sinter", store().isCurrentProgramCopySinterCurve()},
    };
    // For each kind, only the accessor and flag of the named kind answer, with a non-null object
    // and true; the other four give null and false.
    for (int index = 0; index < curves.size(); ++index) {
        SCOPED_TRACE(curves.at(index).first.toStdString());
        const bool named = curves.at(index).first == kind;
        EXPECT_EQ(curves.at(index).second != nullptr, named);
        EXPECT_EQ(flags.at(index).second, named);
        // Property names are built from the kind; for example, "Single" gives
        // "currentCopySingleCurve" and "isSelectedCopySingleCurve". Each must agree with its
        // getter.
        const QByteArray copyCurve = "currentCopy" + curves.at(index).first.toUtf8() + "Curve";
        const QByteArray copyFlag = "isSelectedCopy" + curves.at(index).first.toUtf8() + "Curve";
        EXPECT_EQ(store().property(copyCurve.constData()).value<QObject*>(), curves.at(index).second);
        EXPECT_EQ(store().property(copyFlag.constData()).toBool(), named);
        // The copy's curve must differ from the selected program's curve of the same kind, read
        // through the program's "curve" plus kind property.
        if (named) {
            EXPECT_NE(curves.at(index).second, store().getCurrentProgram()->property(
                                                   ("curve" + curves.at(index).first.toUtf8()).constData())
                                                   .value<QObject*>());
        }
    }
    EXPECT_EQ(store().property("currentProgramCopy").value<QObject*>(), program);
    // A successful selection leaves no log entries.
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// Each instance is named by its kind, so failures read as Single, Double, Dry, Press or Sinter.
INSTANTIATE_TEST_SUITE_P(SampleKinds, DataStoreParserShadowKindTest,
                         ::testing::Values(CopyKindCase{"Labor", "Layering", "Wash", "Single"},
                                           CopyKindCase{"Labor", "Layering", "Dentin", "Double"},
                                           CopyKindCase{"OZRI", "Ceramic", "Drying", "Dry"},
                                           CopyKindCase{"OZRI", "Ceramic", "Pressing", "Press"},
                                           CopyKindCase{"Labor", "Zirconia", "Classic", "Sinter"}),
                         [](const ::testing::TestParamInfo<CopyKindCase>& info) { return info.param.kind; });

// After an empty selection there is no copy: every accessor answers null or
// false, and the check and the store-back of the copy are refused.
TEST_F(DataStoreParserShadowTest, AnEmptySelectionReleasesTheCopy)
{
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    // The recorder is attached after the first selection, so only the signals of the empty
    // selection are recorded.
    StoreSignalRecorder recorder(store());
    EXPECT_TRUE(store().setSelectedProgram(QString()));
    // The copy's signal comes before the selection's own signal.
    EXPECT_EQ(recorder.fired, (QStringList{"xShadowProgramCopy", "xSelectedProgram"}));
    EXPECT_EQ(store().getCurrentProgramCopy(), nullptr);
    EXPECT_TRUE(store().getShadowProgramCopy().isEmpty());
    EXPECT_EQ(store().getCurrentCopySingleCurve(), nullptr);
    EXPECT_EQ(store().getCurrentCopyDoubleCurve(), nullptr);
    EXPECT_EQ(store().getCurrentCopyDryCurve(), nullptr);
    EXPECT_EQ(store().getCurrentCopyPressCurve(), nullptr);
    EXPECT_EQ(store().getCurrentCopySinterCurve(), nullptr);
    EXPECT_FALSE(store().isCurrentProgramCopySingleCurve());
    EXPECT_FALSE(store().isCurrentProgramCopyDoubleCurve());
    EXPECT_FALSE(store().isCurrentProgramCopyDryCurve());
    EXPECT_FALSE(store().isCurrentProgramCopyPressCurve());
    EXPECT_FALSE(store().isCurrentProgramCopySinterCurve());
    EXPECT_TRUE(sample.takeEntries().isEmpty());
    // With no copy, validation is refused both with and without the argument. Each refusal, like
    // the store-back's, adds one error entry with kFatalFault, as the list below shows in call
    // order.
    EXPECT_FALSE(store().validateShadowProgramCopy(true));
    EXPECT_FALSE(store().validateShadowProgramCopy());
    EXPECT_FALSE(store().storeShadowProgramCopyBackToSelectedProgram());
    EXPECT_EQ(sample.takeEntries(),
              (QList<ExpectedEntry>{storeEntry('E', "validateShadowProgramCopy", kFatalFault),
                                    storeEntry('E', "validateShadowProgramCopy", kFatalFault),
                                    storeEntry('E', "storeShadowProgramCopyBackToSelectedProgram", kFatalFault)}));
}

// A failed selection leaves no copy either.
TEST_F(DataStoreParserShadowTest, AProgramNotListedLeavesNoCopy)
{
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    // The previous copy of Wash is released even though the new name is refused.
    EXPECT_FALSE(store().setSelectedProgram(QStringLiteral("Missing")));
    EXPECT_EQ(store().getCurrentProgramCopy(), nullptr);
    // The list's report of the missing key comes first, then the store's own "failed to find".
    EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{datastoretest::missingKeyEntry("Missing"),
                                                          storeEntry('E', "Missing", "failed to find")}));
}

TEST_F(DataStoreParserShadowTest, CheckingWithoutAProgramSelectedWarns)
{
    // A user is selected, but no material or program; the warning names the program as "?".
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    EXPECT_FALSE(store().validateSelectedProgram());
    EXPECT_EQ(sample.takeEntries(), QList<ExpectedEntry>{storeEntry('W', "?", "no program selected")});
}

// The copy is made from the selected program only while it holds its item,
// and only once.
TEST_F(DataStoreParserShadowTest, AllocationIsRefusedWithACopyOrWithoutAnItem)
{
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    AutoGenIf_Program* copy = store().getCurrentProgramCopy();
    // A second allocation while a copy exists is refused and keeps the same copy object.
    store().allocateSelectedProgramCopy(*store().getCurrentProgram());
    EXPECT_EQ(store().getCurrentProgramCopy(), copy);
    EXPECT_TRUE(store().setSelectedProgram(QString()));
    // After the empty selection, the program passed holds no item, so allocation is refused and no
    // copy appears.
    store().allocateSelectedProgramCopy(*store().getCurrentProgram());
    EXPECT_EQ(store().getCurrentProgramCopy(), nullptr);
    const ExpectedEntry refused = storeEntry('E', "allocateSelectedProgramCopy", "FATAL ERROR!");
    // Both refusals log the same error entry.
    EXPECT_EQ(sample.takeEntries(), (QList<ExpectedEntry>{refused, refused}));
}

// A value beyond its dynamic limit fails the rules while it is only in the
// copy's curve object.
TEST_F(DataStoreParserShadowTest, AValueBeyondItsDynamicLimitFailsBeforeBoxOut)
{
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    AutoGenIf_Single* curve = store().getCurrentCopySingleCurve();
    ASSERT_NE(curve, nullptr);
    // The value is kept to prove below that the copy's document still holds it.
    const int stored = curve->mProcessPreDryTempP3;
    // The member is written directly, one above its dynamic maximum, without a setter and without
    // a box-out.
    curve->mProcessPreDryTempP3 = curve->mProcessPreDryTempP3Max + 1;
    EXPECT_FALSE(store().validateShadowProgramCopy());
    EXPECT_FALSE(sample.takeEntries().isEmpty());
    // The rules read the curve object, but the copy's map still holds the old value, because
    // nothing moved the member into the document.
    EXPECT_EQ(store().getShadowProgramCopy()
                  .value(QStringLiteral("Single"))
                  .toMap()
                  .value(QStringLiteral("Process"))
                  .toMap()
                  .value(QStringLiteral("PreDry"))
                  .toMap()
                  .value(QStringLiteral("TempP3")),
              QVariant(stored));
}

// The rules see the copy's values at once; the schema check sees its
// document, which takes the values with the precalculation or a box-out.
TEST_F(DataStoreParserShadowTest, ASchemaFaultCountsOnceTheValuesAreInTheDocument)
{
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    // Passing true precalculates first, which carries the curve's values into the copy's document
    // before the schema check.
    EXPECT_TRUE(store().validateShadowProgramCopy(true));
    AutoGenIf_Single* curve = store().getCurrentCopySingleCurve();
    ASSERT_NE(curve, nullptr);
    // "?" is a code that fails the schema check but not the rules.
    curve->setMaterialListProgramSingleIdentificationCode(QStringLiteral("?"));
    // Without precalculation, the document still holds the old code, so the check passes.
    EXPECT_TRUE(store().validateShadowProgramCopy(false));
    // With precalculation, "?" reaches the document and the schema check fails.
    EXPECT_FALSE(store().validateShadowProgramCopy(true));
    EXPECT_FALSE(sample.takeEntries().isEmpty());

    // Selecting Wash again makes a fresh copy from the tree, so the earlier "?" is gone.
    ASSERT_TRUE(store().setSelectedProgram(QStringLiteral("Wash")));
    curve = store().getCurrentCopySingleCurve();
    curve->setMaterialListProgramSingleIdentificationCode(QStringLiteral("?"));
    EXPECT_TRUE(store().validateShadowProgramCopy());
    // The box-out moves "?" into the copy's document, so a check without precalculation now sees
    // it.
    ASSERT_TRUE(curve->boxOutOfClassMemberToDataObject());
    EXPECT_FALSE(store().validateShadowProgramCopy());
    // The tree still holds "Wash", because neither validation nor the box-out stores the copy
    // back.
    EXPECT_EQ(washInTree().value(QStringLiteral("Identification")).toObject().value(QStringLiteral("Code")),
              QStringLiteral("Wash"));
}

// Every program of the sample data passes the rules of its kind and the
// schema check, as selected and as a copy precalculated first, in the
// sample settings' GUI type 1 with the sample thresholds.
TEST_F(DataStoreParserShadowTest, EverySampleProgramIsValid)
{
    // The rules are checked under GUI type 1, which is the sample settings' type.
    ASSERT_EQ(store().getGuiType(), 1);
    int programs = 0;
    for (const QString& user : store().getUserNames()) {
        ASSERT_TRUE(store().setSelectedUser(user));
        for (const QString& material : store().getMaterialNames()) {
            ASSERT_TRUE(store().setSelectedMaterial(material));
            for (const QString& program : store().getProgramNames()) {
                SCOPED_TRACE((user + "/" + material + "/" + program).toStdString());
                ASSERT_TRUE(store().setSelectedProgram(program));
                EXPECT_TRUE(store().validateSelectedProgram());
                EXPECT_TRUE(store().validateShadowProgramCopy(true));
                EXPECT_TRUE(store().validateShadowProgramCopy());
                // Entries are taken after each program, so a report is traced to the program that
                // caused it and never piles up across them.
                EXPECT_TRUE(sample.takeEntries().isEmpty());
                ++programs;
            }
        }
    }
    // The sample data holds 9 programs across all users and materials.
    EXPECT_EQ(programs, 9);
}

// The store-back writes the copy's values into the selected program and its
// list entry; the copy stays and takes further edits.
TEST_F(DataStoreParserShadowTest, StoringBackChangesTheSelectedProgramAndKeepsTheCopy)
{
    ASSERT_TRUE(select("Labor", "Layering", "Wash"));
    AutoGenIf_Single* curve = store().getCurrentCopySingleCurve();
    ASSERT_NE(curve, nullptr);
    // Both edits are made only on the copy's curve object.
    curve->setMaterialListProgramSingleProcessBurnTemp(950);
    curve->setMaterialListProgramSinglePresentationOrder(7);
    EXPECT_TRUE(store().storeShadowProgramCopyBackToSelectedProgram());
    const QJsonObject stored = washInTree();
    // The store-back writes the burn temperature into the Wash element of the tree.
    EXPECT_EQ(stored.value(QStringLiteral("Process")).toObject().value(QStringLiteral("Burn")).toObject().value(
                  QStringLiteral("Temp")),
              950);
    // The selected program's curve object holds the new value as well.
    EXPECT_EQ(store().getCurrentSingleCurve()->getMaterialListProgramSingleProcessBurnTemp(), 950);
    // The presentation order reaches the selected program's list entry.
    EXPECT_EQ(store().getSelectedProgramProperties()->getOrder(), 7u);
    // The copy keeps the same curve object after the store-back.
    EXPECT_EQ(store().getCurrentCopySingleCurve(), curve);

    // A further edit on the same copy object is stored back again.
    curve->setMaterialListProgramSingleProcessBurnTemp(940);
    EXPECT_TRUE(store().storeShadowProgramCopyBackToSelectedProgram());
    EXPECT_EQ(washInTree()
                  .value(QStringLiteral("Process"))
                  .toObject()
                  .value(QStringLiteral("Burn"))
                  .toObject()
                  .value(QStringLiteral("Temp")),
              940);
    EXPECT_EQ(curve->getMaterialListProgramSingleProcessBurnTemp(), 940);
}

} // namespace
