// A small QML view of the test's own over the data store loaded from the
// sample data, shown headless: it lists users and materials, selects from
// QML and reads objects, keys, the collected reports and the curves.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "tests/Interfaces/DataInterface/SampleStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QVector>

namespace {

using datastoretest::SampleStore;

// Loads the sample store, shows DataStoreView.qml headless in a QQuickView on the same engine, and
// drives it through functions of the QML root object. Each test goes through call(), which returns
// the QVariant the function returns, and most of these functions return a list or map of results
// that is compared whole. Selections made from QML are read back from the store and from the label
// item named selectedUserLabel. Saves, exports and imports are checked by listing files under the
// sample's root.
class DataStoreQmlViewTest : public ::testing::Test
{
protected:
    // Registers through DataStoreParser's own function rather than the panel's start-up, once
    // before the suite.
    static void SetUpTestSuite() { DataStoreParser::registerQmlTypes(); }

    void SetUp() override
    {
        // The sample is loaded before the QML source is set, so the view is created over a store
        // that already holds its data.
        ASSERT_TRUE(sample.load());
        view.setSource(QUrl::fromLocalFile(QStringLiteral(KILN_DATA_STORE_QML_DIR "/DataStoreView.qml")));
        // When the error list is empty, errors().value(0) gives an empty error, so the failure
        // message is then blank.
        ASSERT_EQ(view.status(), QQuickView::Ready) << qPrintable(view.errors().value(0).toString());
        view.show();
    }

    // With no argument, the invalid default QVariant selects the invocation without Q_ARG, so an
    // invalid QVariant is never passed to a QML function.
    QVariant call(const char* function, const QVariant& argument = QVariant())
    {
        QVariant result;
        const bool called =
            argument.isValid() ? QMetaObject::invokeMethod(view.rootObject(), function, Q_RETURN_ARG(QVariant, result),
                                                           Q_ARG(QVariant, argument))
                               : QMetaObject::invokeMethod(view.rootObject(), function, Q_RETURN_ARG(QVariant, result));
        // A failed invoke is recorded but does not stop the test; result then stays an invalid
        // QVariant, which fails the caller's comparison.
        EXPECT_TRUE(called) << function;
        return result;
    }
    QString label() const
    {
        // Finds the label by its objectName, so the QML item must keep the objectName
        // selectedUserLabel.
        return view.rootObject()
            ->findChild<QQuickItem*>(QStringLiteral("selectedUserLabel"))
            ->property("text")
            .toString();
    }

    // Declared before sample and view so it is built first and destroyed last, after both objects
    // that use it.
    QQmlEngine engine;
    SampleStore sample{&engine};
    QQuickView view{&engine, nullptr};
};

TEST_F(DataStoreQmlViewTest, ListsUsersAndFollowsASelectionMadeFromQml)
{
    // OZRI is listed with the suffix " (read-only)", but the selection below still uses the plain
    // code OZRI.
    EXPECT_EQ(call("userTexts").toStringList(), (QStringList{"Labor", "OZRI (read-only)"}));
    EXPECT_TRUE(call("materialTexts").toStringList().isEmpty());
    call("selectUser", QStringLiteral("Labor"));
    EXPECT_EQ(sample.store().getSelectedUser(), QStringLiteral("Labor"));
    EXPECT_EQ(label(), QStringLiteral("User: Labor"));
    EXPECT_EQ(call("materialTexts").toStringList(), (QStringList{"Layering", "Zirconia"}));
    call("selectUser", QStringLiteral("OZRI"));
    EXPECT_EQ(call("materialTexts").toStringList(), (QStringList{"Ceramic", "Metal"}));
    // An empty code clears the selection: there are no materials, and the label keeps only its
    // prefix.
    call("selectUser", QString());
    EXPECT_TRUE(call("materialTexts").toStringList().isEmpty());
    EXPECT_EQ(label(), QStringLiteral("User: "));
}

TEST_F(DataStoreQmlViewTest, ReadsObjectsKeysAndReports)
{
    call("selectUser", QStringLiteral("Labor"));
    EXPECT_EQ(call("userAccess").toString(), QStringLiteral("object:Labor"));
    EXPECT_EQ(call("guiType"), QVariant(1));
    EXPECT_TRUE(call("missingKeyIsUndefined").toBool());
    // The QML function returns its readings as one flat list, compared whole and in order.
    EXPECT_EQ(call("eventLogTwice").toList(), (QVariantList{true, 2, QStringLiteral("failed to find"), true, 0}));
}

TEST_F(DataStoreQmlViewTest, ReadsTheCurvesOfASelectedPressProgram)
{
    ASSERT_TRUE(call("selectPressProgram").toBool());
    const QVariantMap curves = call("curves").toMap();
    EXPECT_EQ(curves.value("isSelectedPressCurve"), QVariant(true));
    EXPECT_EQ(curves.value("isSelectedSinterCurve"), QVariant(false));
    EXPECT_EQ(curves.value("isCurrentProgramPressCurve"), QVariant(true));
    EXPECT_EQ(curves.value("isCurrentProgramSingleCurve"), QVariant(false));
    EXPECT_EQ(curves.value("pressCode"), QVariant(QStringLiteral("Pressing")));
    EXPECT_EQ(curves.value("pressGetterIsProperty"), QVariant(true));
    EXPECT_EQ(curves.value("sinterIsNull"), QVariant(true));
    EXPECT_EQ(curves.value("singleIsNull"), QVariant(true));
    EXPECT_EQ(curves.value("curveName"), QVariant(QStringLiteral("Press")));
}

TEST_F(DataStoreQmlViewTest, EditsAShadowCopyAndPushesItIntoASlot)
{
    // The map holds the outcome of each step of the QML edit: the copy, the push into a slot, and
    // the release.
    const QVariantMap copy = call("shadowCopy").toMap();
    EXPECT_EQ(copy.value("selected"), QVariant(true));
    EXPECT_EQ(copy.value("copyChanges"), QVariant(1));
    EXPECT_EQ(copy.value("copyKeys").toStringList(), QStringList{"Single"});
    EXPECT_EQ(copy.value("isSelectedCopySingleCurve"), QVariant(true));
    EXPECT_EQ(copy.value("isSelectedCopyDoubleCurve"), QVariant(false));
    EXPECT_EQ(copy.value("isCurrentProgramCopySingleCurve"), QVariant(true));
    EXPECT_EQ(copy.value("copyCode"), QVariant(QStringLiteral("Wash")));
    EXPECT_EQ(copy.value("copyIsNotTheProgram"), QVariant(true));
    EXPECT_EQ(copy.value("copyGetterIsProperty"), QVariant(true));
    EXPECT_EQ(copy.value("curveGetterIsProperty"), QVariant(true));
    EXPECT_EQ(copy.value("doubleIsNull"), QVariant(true));
    EXPECT_EQ(copy.value("valid"), QVariant(true));
    EXPECT_EQ(copy.value("validSelected"), QVariant(true));
    EXPECT_EQ(copy.value("pushed"), QVariant(true));
    EXPECT_EQ(copy.value("slotKeys").toStringList(), QStringList{"Single"});
    EXPECT_EQ(copy.value("slotUser"), QVariant(QStringLiteral("Labor")));
    EXPECT_EQ(copy.value("slotMaterial"), QVariant(QStringLiteral("Layering")));
    EXPECT_EQ(copy.value("storedBack"), QVariant(true));
    EXPECT_EQ(copy.value("releasedChanges"), QVariant(2));
    EXPECT_EQ(copy.value("releasedCopyIsNull"), QVariant(true));
    EXPECT_EQ(copy.value("releasedCopyIsEmpty"), QVariant(true));
}

// Saves and exports called from QML reach their files.
TEST_F(DataStoreQmlViewTest, SavesAndExportsFromQmlWriteTheirFiles)
{
    const QString folder = sample.root.path(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QVariantList results = call("saveAndExport", folder).toList();
    EXPECT_EQ(results, QVector<QVariant>(10, QVariant(true)).toList());
    QFile ceramic(sample.userPath(QStringLiteral("Ozri/Ceramic.xml")));
    ASSERT_TRUE(ceramic.open(QIODevice::ReadOnly));
    // The saved Ceramic file must contain the attribute Temp="901".
    EXPECT_TRUE(ceramic.readAll().contains("Temp=\"901\""));
    // Only files are listed, sorted by name, so the comparison does not depend on directory order.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"Labor.2kxu", "Metal.2kxm", "Ozri.2kxu", "Pressing.2kxpp"}));
}

// The exports are taken back by the imports called from QML.
TEST_F(DataStoreQmlViewTest, ImportsFromQmlTakeBackTheExports)
{
    const QString folder = sample.root.path(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(call("saveAndExport", folder).toList(), QVector<QVariant>(10, QVariant(true)).toList());
    // The second entry is the code under which the imported user arrives: Labor_1, beside the
    // existing Labor.
    EXPECT_EQ(call("importExported", folder).toList(), (QVariantList{true, "Labor_1", true, true, "Pressing"}));
    EXPECT_EQ(QDir(sample.userPath(QStringLiteral("Labor"))).entryList(QDir::Files, QDir::Name),
              (QStringList{"Layering.xml", "Metal.xml", "User.xml", "Zirconia.xml"}));
}

// Files of the previous generation imported from QML into the selection;
// the new material's order is its index (2), which it shares with the
// second sample material.
TEST_F(DataStoreQmlViewTest, OldFilesFromQmlGoIntoTheSelection)
{
    // Each result comes back as a string; the fourth is the selection's material codes in their
    // order.
    EXPECT_EQ(call("importOldFiles", QStringLiteral(KILN_OLD_FORMAT_DIR)).toStringList(),
              (QStringList{"true", "false", "true", "Layering,MATCERAMIC,Zirconia", "true", "true"}));
}

// The lists follow the operations called from QML; a renamed entry tells
// its new code through xCode.
TEST_F(DataStoreQmlViewTest, MaterialsAndProgramsMadeCopiedRenamedAndRemovedFromQml)
{
    const QVariantList steps = call("editMaterialsAndPrograms").toList();
    // Results alternate between the success of each operation and the list of codes it leaves,
    // first for materials and then for programs.
    EXPECT_EQ(steps, (QVariantList{true, "Layering,Zirconia,Glass", true, "Layering,Zirconia,Glass,Glass_1", true,
                                   "Layering,Zirconia,Glass,Frit", true, "Layering,Zirconia,Frit", true, "Fast", true,
                                   "Fast,Fast_1", true, "Fast,Slow", true, "Slow"}));
    // Only the two renames announced a code, so announcedCodes holds Frit and Slow and nothing
    // from the adds, copies or removals.
    EXPECT_EQ(view.rootObject()->property("announcedCodes").toStringList(), (QStringList{"Frit", "Slow"}));
    EXPECT_EQ(QDir(sample.userPath(QStringLiteral("Labor"))).entryList(QDir::Files, QDir::Name),
              (QStringList{"Glass.xml", "Glass_1.xml", "Layering.xml", "User.xml", "Zirconia.xml"}));
}

} // namespace
