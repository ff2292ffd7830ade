// Each program kind as QML meets it: a small editor component of the test's
// own per kind, with the kind object over a material document as the context
// property "program". QML reads presets and facets, writes properties and
// calls setters of every value type, stores, undoes and reverts; after every
// step the test checks the document.
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/Interfaces/DataInterface/ProgramKindObject.h"

#include <QJSValue>
#include <QJsonArray>
#include <QMap>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using dataclasstest::Kind;
using dataclasstest::MemberRow;

// The four members a kind's editor works on, and the two values it writes
// into each: "first" only ever stays in the object, "second" is stored.
struct EditedMember
{
    // Key the editor's "presets" map uses for this member. Facet entries append the facet suffix
    // to it, such as "integer_Min".
    const char* role;
    // Row suffix, resolved to the member's row through rowOf.
    const char* suffix;
    // Written by writeProperties and then undone, never stored.
    QVariant first;
    QVariant second;
};

// One test parameter: a kind and the members its editor component edits.
struct QmlKindCase
{
    Kind kind;
    // The order matters: textGetters reads the text member as members.at(2).
    std::vector<EditedMember> members; // integer, real, text, flag
};

// Lets GoogleTest print a parameter as its kind name.
void PrintTo(const QmlKindCase& qmlCase, std::ostream* os)
{
    *os << dataclasstest::kindInfo(qmlCase.kind).name;
}

// Every integer and real lies within its row's min and max. All the reals are exact binary
// fractions (halves, quarters, eighths), so the exact comparisons are not upset by rounding. In
// each member the first and second values differ.
const std::vector<QmlKindCase> kQmlCases = {
    {Kind::Double,
     {{"integer", "ProcessBurnTemp", 800, 850},
      {"real", "ProcessHeatGradient", 45.5, 60.25},
      {"text", "IdentificationVersion", QStringLiteral("1.0.0.1"), QStringLiteral("2.3.4.5")},
      {"flag", "ProcessPhase2Enabled", true, false}}},
    {Kind::Dry,
     {{"integer", "ProcessBurnTemp", 200, 300},
      {"real", "ProcessHeatGradient", 12.5, 40.75},
      {"text", "IdentificationVersion", QStringLiteral("1.0.0.1"), QStringLiteral("2.3.4.5")},
      {"flag", "NightBurn", false, true}}},
    {Kind::Press,
     {{"integer", "ProcessPressPelletCount", 1, 2},
      {"real", "ProcessHeatGradient", 30.5, 90.125},
      {"text", "ProcessPressPressureLevel2", QStringLiteral("Level1"), QStringLiteral("Level2")},
      {"flag", "ProcessPressEnabled", false, true}}},
    {Kind::Single,
     {{"integer", "ProcessHeatStartTemp", 400, 600},
      {"real", "ProcessHeatGradient", 20.5, 100.5},
      {"text", "IdentificationVersion", QStringLiteral("1.0.0.1"), QStringLiteral("2.3.4.5")},
      {"flag", "ProcessedImport", false, true}}},
    {Kind::Sinter,
     {{"integer", "ProcessPhase3BurnTemp", 1500, 1550},
      {"real", "ProcessCoolingCoolP1Gradient", -12.5, -40.25},
      {"text", "ProcessCoolingCoolingMode", QStringLiteral("ModeC"), QStringLiteral("ModeB")},
      {"flag", "ProcessPreDryEnabled", false, true}}},
};

// Linear search over the joined table, so the row returned has its key already shifted by the node
// key. An unknown suffix throws, with the suffix as the message.
MemberRow rowOf(Kind kind, const char* suffix)
{
    for (const MemberRow& row : dataclasstest::memberRows(kind)) {
        if (qstrcmp(row.suffix, suffix) == 0)
            return row;
    }
    throw std::invalid_argument(suffix);
}

// A result of QML as plain variants (arrays as lists, objects as maps).
QVariant plain(const QVariant& value)
{
    // QML functions return JavaScript values wrapped as QJSValue; toVariant turns arrays into
    // lists and objects into maps so the checks can compare them.
    return value.userType() == qMetaTypeId<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

// Equal values, numbers compared exactly whatever their variant type.
::testing::AssertionResult sameQmlValue(const QVariant& actual, const QVariant& expected)
{
    // QML may hand a number back as an int or as a double. Numbers are therefore compared as
    // doubles, so 800 matches 800.0; other values use QVariant equality.
    const bool number = expected.userType() == QMetaType::Int || expected.userType() == QMetaType::Double;
    if (number ? actual.canConvert<double>() && actual.toDouble() == expected.toDouble() : actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toString().toStdString() << " (" << actual.typeName()
                                         << "), expected " << expected.toString().toStdString();
}

class ProgramKindQmlTest : public ::testing::TestWithParam<QmlKindCase>
{
protected:
    // The context property must be set before component.create() so the editor finds "program"
    // while it is built. references.program is 1, the index of the kind's node in
    // materialDocument.
    void SetUp() override
    {
        ASSERT_TRUE(engine.loaded);
        references.program = 1;
        references.curve = QLatin1String(dataclasstest::kindInfo(kind()).name);
        // Without the key prefix the object works on the material document form of tree.
        object = dataclasstest::makeKindObject(kind(), &tree, &engine.parser, &engine.log, references, false);
        qml.rootContext()->setContextProperty(QStringLiteral("program"), object.get());
        // For Double this resolves to "<dir>/DoubleProgramEditor.qml". The directory comes from a
        // string-literal macro.
        const QString file = QStringLiteral(KILN_PROGRAM_KIND_QML_DIR "/%1ProgramEditor.qml")
                                 .arg(QLatin1String(dataclasstest::kindInfo(kind()).name));
        QQmlComponent component(&qml, QUrl::fromLocalFile(file));
        editor.reset(component.create());
        // create() returns null when the component fails to load, and the component's errors are
        // then reported.
        ASSERT_NE(editor, nullptr) << component.errorString().toStdString();
    }

    Kind kind() const { return GetParam().kind; }

    // At most four arguments fit in args. Unused slots keep empty QGenericArgument values, so the
    // QML function receives only the given ones.
    QVariant call(const char* function, const QVariantList& arguments = {})
    {
        QVariant result;
        QGenericArgument args[4];
        for (int i = 0; i < arguments.size(); ++i)
            args[i] = Q_ARG(QVariant, arguments.at(i));
        // EXPECT rather than ASSERT, so a failed invoke is reported and the test continues with an
        // invalid result.
        EXPECT_TRUE(QMetaObject::invokeMethod(editor.get(), function, Q_RETURN_ARG(QVariant, result), args[0], args[1],
                                              args[2], args[3]))
            << function;
        return plain(result);
    }

    // The member pointer picks the first or second column, in the order integer, real, text, flag.
    QVariantList values(QVariant EditedMember::*which) const
    {
        QVariantList list;
        for (const EditedMember& member : GetParam().members)
            list.append(member.*which);
        return list;
    }

    QJsonObject kindNode() const
    {
        // The node of the tested kind at program index 1, the path materialDocument lays out.
        return dataclasstest::valueAt(tree, QStringLiteral("_MaterialCollection/0/List/Program/1/%1")
                                                .arg(QLatin1String(dataclasstest::kindInfo(kind()).name)))
            .toObject();
    }

    QJsonValue stored(const char* suffix) const
    {
        // Reads the row's relative path, such as "Process/Burn/Temp", below the kind node.
        return dataclasstest::valueAt(kindNode(), QLatin1String(rowOf(kind(), suffix).path));
    }

    void expectMembers(QVariant EditedMember::*which)
    {
        for (const EditedMember& member : GetParam().members) {
            const QString name = dataclasstest::propertyName(kind(), rowOf(kind(), member.suffix));
            // The property name has the form "materialListProgramDoubleProcessBurnTemp". Because
            // sameValue is strict about types, an integer property must come back as Int.
            EXPECT_TRUE(dataclasstest::sameValue(object->property(qPrintable(name)), member.*which)) << member.suffix;
        }
    }

    void expectStored(QVariant EditedMember::*which)
    {
        for (const EditedMember& member : GetParam().members)
            EXPECT_EQ(stored(member.suffix).toVariant(), member.*which) << member.suffix;
        QMap<QString, QString> names;
        // The localised names are an array of {Lang, Name} objects, keyed here by language; a
        // repeated language keeps the later name.
        for (const QJsonValue& entry : stored("IdentificationLoc").toArray())
            names.insert(entry.toObject().value(QStringLiteral("Lang")).toString(),
                         entry.toObject().value(QStringLiteral("Name")).toString());
        const QMap<QString, QString> expected{{QStringLiteral("de"), QStringLiteral("Programm")},
                                              {QStringLiteral("en"), QStringLiteral("Program")}};
        EXPECT_EQ(names, expected);
    }

    // Loads the empty program, then stores the second values with both
    // localised names.
    void editAndStore()
    {
        // load, write, set and store must run in this order. Clearing the log at the end leaves
        // the calling test with only its own entries.
        ASSERT_EQ(call("load"), QVariant(true));
        call("writeProperties", values(&EditedMember::second));
        ASSERT_EQ(call("callSetters", values(&EditedMember::second)), QVariant(QVariantList{true, true, false}));
        ASSERT_EQ(call("store"), QVariant(true));
        engine.log.clear();
    }

    // Declaration order fixes destruction order: editor, then qml, then object, then tree,
    // references and engine. The object therefore outlives neither the tree, the references nor
    // the parser and log it points into, and the QML engine goes before the object it exposes.
    dataclasstest::ClassTestEngine engine;
    dataclasstest::KindReferences references;
    QJsonObject tree = dataclasstest::materialDocument(GetParam().kind);
    std::unique_ptr<QObject> object;
    QQmlEngine qml;
    std::unique_ptr<QObject> editor;
};

TEST_P(ProgramKindQmlTest, ReadsPresetsAndFacets)
{
    // Besides the per-member entries, the presets map holds a "languages" entry that is expected
    // to be 0.
    QVariantMap expected{{QStringLiteral("languages"), 0}};
    for (const EditedMember& member : GetParam().members) {
        const MemberRow row = rowOf(kind(), member.suffix);
        expected.insert(QLatin1String(member.role), row.preset);
        // For Double's ProcessBurnTemp (facets Min, Max, Preset, Reg) this adds integer_Min 70,
        // integer_Max 1190, integer_Preset 820 and integer_Reg 820, since Reg yields the preset.
        for (const dataclasstest::FacetName& facet : dataclasstest::facetNames()) {
            if ((row.facets & facet.facet) == 0)
                continue;
            expected.insert(QLatin1String(member.role) + QLatin1String(facet.suffix),
                            dataclasstest::facetValue(row, facet.facet));
        }
    }
    const QVariantMap seen = call("presets").toMap();
    // QMap keys are sorted, so this comparison catches missing and extra entries alike.
    EXPECT_EQ(seen.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_TRUE(sameQmlValue(seen.value(it.key()), it.value())) << it.key().toStdString();
}

TEST_P(ProgramKindQmlTest, WritesAndSettersChangeOnlyTheObjectUntilStored)
{
    // The copy shows whether anything reached the tree before store.
    const QJsonObject empty = tree;
    ASSERT_EQ(call("load"), QVariant(true));
    EXPECT_EQ(tree, empty);

    call("writeProperties", values(&EditedMember::first));
    expectMembers(&EditedMember::first);
    EXPECT_EQ(tree, empty);

    EXPECT_EQ(call("callSetters", values(&EditedMember::second)), QVariant(QVariantList{true, true, false}));
    expectMembers(&EditedMember::second);
    EXPECT_EQ(tree, empty);
    // The setters leave exactly one log entry, and its code must be 33.
    ASSERT_EQ(engine.log.entries().size(), 1);
    EXPECT_EQ(engine.log.entries().first()->code(), 33);

    EXPECT_EQ(call("store"), QVariant(true));
    expectStored(&EditedMember::second);
    // After store the kind node must hold only the four edited paths and Identification/Loc, the
    // localised array counting as one leaf. The list is sorted because QMap keys come out sorted.
    QStringList written;
    for (const EditedMember& member : GetParam().members)
        written.append(QLatin1String(rowOf(kind(), member.suffix).path));
    written.append(QStringLiteral("Identification/Loc"));
    QMap<QString, QJsonValue> leaves;
    dataclasstest::collectLeaves(kindNode(), QString(), leaves);
    written.sort();
    EXPECT_EQ(leaves.keys(), written);
    EXPECT_EQ(engine.notifications(), QList<bool>({false, true}));
}

TEST_P(ProgramKindQmlTest, UndoAndUndoJsonTakeEditsBack)
{
    editAndStore();
    const QJsonObject storedTree = tree;

    // The first values are written but never stored. undo must restore the second values in the
    // object without touching the tree.
    call("writeProperties", values(&EditedMember::first));
    EXPECT_EQ(call("undo"), QVariant(true));
    expectMembers(&EditedMember::second);
    EXPECT_EQ(tree, storedTree);

    call("writeProperties", values(&EditedMember::first));
    EXPECT_EQ(call("undoJson"), QVariant(true));
    expectMembers(&EditedMember::second);
    expectStored(&EditedMember::second);
    // After undoJson every row of the kind has a value in the node, not only the five that store
    // wrote.
    for (const MemberRow& row : dataclasstest::memberRows(kind()))
        EXPECT_FALSE(dataclasstest::valueAt(kindNode(), QLatin1String(row.path)).isUndefined()) << row.path;
    // Neither undo adds a log entry.
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

TEST_P(ProgramKindQmlTest, TextGettersGiveNoResultWhileThePropertiesReadTheTexts)
{
    editAndStore();
    // The text member's stored value, taken from members.at(2).
    const QString text = GetParam().members.at(2).second.toString();
    // The four getter results read as "undefined" in QML. They are followed by the text property,
    // the German localised name and the number 2.
    const QVariantList expected{QStringLiteral("undefined"),
                                QStringLiteral("undefined"),
                                QStringLiteral("undefined"),
                                QStringLiteral("undefined"),
                                text,
                                QStringLiteral("Programm"),
                                2};
    const QVariantList seen = call("textGetters").toList();
    // Checking the size first keeps the index loop within both lists.
    ASSERT_EQ(seen.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(sameQmlValue(seen.at(i), expected.at(i))) << i;
}

TEST_P(ProgramKindQmlTest, ReadsTheCurveNameAndTheReferences)
{
    const QString name = QLatin1String(dataclasstest::kindInfo(kind()).name);
    // The order is curve, node, material, program. The start values are the kind name from SetUp,
    // "u7" and 0 from KindReferences, and program 1.
    EXPECT_EQ(call("references"), QVariant(QVariantList{name, QStringLiteral("u7"), 0, 1}));
    // The object is not rebuilt, yet the second call must see these values, because it holds the
    // addresses of these fields.
    references.curve = QStringLiteral("Other");
    references.node = QStringLiteral("u9");
    references.material = 3;
    references.program = 4;
    EXPECT_EQ(call("references"), QVariant(QVariantList{QStringLiteral("Other"), QStringLiteral("u9"), 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramKindQmlTest, ::testing::ValuesIn(kQmlCases),
                         [](const ::testing::TestParamInfo<QmlKindCase>& info) {
                             // Names each instance by kind, for example
                             // Kinds/ProgramKindQmlTest.ReadsPresetsAndFacets/Double.
                             return std::string(dataclasstest::kindInfo(info.param.kind).name);
                         });

} // namespace
