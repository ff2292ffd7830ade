// The program kinds against the test's own transcription of their member
// tables: on a new object, every key's property, getter and facet accessors
// answer the table's preset and static limits (reals exactly), every facet
// the table does not list is absent, the setters take the key's value type,
// and the class has no key property the table lacks; keys of other kinds or
// phases have no member. Setters store any value while the facets keep
// theirs. Everything goes through the meta-object, so the test builds
// whatever accessors a class offers.
#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"
#include "tests/Interfaces/DataInterface/ProgramKindObject.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QMetaProperty>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using dataclasstest::Kind;
using dataclasstest::KindReferences;
using dataclasstest::MemberRow;
using dataclasstest::MemberType;

// "<Kind>_<key>_<suffix>", naming the row in failure messages.
std::string rowName(Kind kind, const MemberRow& row)
{
    // Builds the label with QStringLiteral placeholders, so a row with key 3 and suffix
    // "ProcessBurnTemp" reads "<kind name>_3_ProcessBurnTemp"; it goes only into SCOPED_TRACE and
    // never affects a result.
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1String(dataclasstest::kindInfo(kind).name))
        .arg(row.key)
        .arg(QLatin1String(row.suffix))
        .toStdString();
}

// Holds what makeKindObject needs, so each test gets a fresh log, validator, parser, tree and
// references, because gtest builds a new fixture object for every test.
class ProgramKindObjectFixture
{
protected:
    std::unique_ptr<QObject> make(Kind kind)
    {
        // The last argument turns the key prefix on, and the tree starts empty, so the object
        // reads and writes nothing while its accessors are inspected.
        return dataclasstest::makeKindObject(kind, &tree, &parser, &log, references, true);
    }

    // The declaration order matters: members are built in this order, and the validator takes the
    // log's address while the parser takes both, so moving these lines would hand out pointers to
    // members not yet built.
    EventLog log{false};
    testsupport::TestValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    QJsonObject tree;
    // Defaults are used unless a test assigns fields before calling make;
    // ClassIdentityAndReferences relies on that order.
    KindReferences references;
};

// The property exists with the row's type, has no change signal and reads
// the preset.
void expectProperty(QObject& object, Kind kind, const MemberRow& row)
{
    const QMetaObject& meta = *object.metaObject();
    // propertyName and accessorStem are found by argument-dependent lookup through the
    // dataclasstest::Kind argument; a row with no property fails here and skips the rest of this
    // row's property checks.
    const int index = meta.indexOfProperty(qPrintable(propertyName(kind, row)));
    ASSERT_GE(index, 0);
    const QMetaProperty property = meta.property(index);
    EXPECT_EQ(property.userType(), dataclasstest::memberMetaType(row.type));
    // Localised names are read-only properties; every other member type must be writable.
    EXPECT_EQ(property.isWritable(), row.type != MemberType::Localised);
    EXPECT_FALSE(property.hasNotifySignal());
    // A localised name reads as a string list, empty on a new object, so the preset is compared
    // only for the other types.
    const QVariant value = property.read(&object);
    if (row.type == MemberType::Localised)
        EXPECT_EQ(value.toStringList(), QStringList());
    else
        EXPECT_TRUE(dataclasstest::sameValue(value, row.preset));
}

// The getter answers the preset (texts and localised names: registered
// without a result), every listed facet the row's value.
void expectGetterAndFacets(QObject& object, Kind kind, const MemberRow& row)
{
    const QString getter = QStringLiteral("get") + accessorStem(kind, row);
    const QMetaMethod plain = dataclasstest::findMethod(object, getter + QStringLiteral("()"));
    ASSERT_TRUE(plain.isValid()) << getter.toStdString();
    // Text and localised getters are registered with a void result, so their existence is the
    // whole check; calling them would give no value to compare.
    if (row.type == MemberType::Text || row.type == MemberType::Localised)
        EXPECT_EQ(plain.returnType(), QMetaType::Void);
    else
        EXPECT_TRUE(dataclasstest::sameValue(dataclasstest::callMethod(object, getter), row.preset));
    for (const dataclasstest::FacetName& facet : dataclasstest::facetNames()) {
        // row.facets is a bit set and each FacetName carries one bit, so a zero AND means the
        // table does not list that facet for this row.
        if ((row.facets & facet.facet) == 0)
            continue;
        const QString name = getter + QLatin1String(facet.suffix);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(dataclasstest::findMethod(object, name + QStringLiteral("()")).isValid());
        // Each listed facet getter must answer the table's own value, e.g. a "_Max" getter (facet
        // suffix plus "()") returning the row's upper limit.
        EXPECT_TRUE(dataclasstest::sameValue(dataclasstest::callMethod(object, name),
                                             dataclasstest::facetValue(row, facet.facet)));
    }
}

// Every facet the row does not list is absent.
void expectNoOtherFacet(const QObject& object, Kind kind, const MemberRow& row)
{
    const QString getter = QStringLiteral("get") + accessorStem(kind, row);
    for (const dataclasstest::FacetName& facet : dataclasstest::facetNames()) {
        // The opposite of the loop above: only facets whose bit is clear are visited, and
        // indexOfMethod must give -1, meaning no such method is in the meta-object.
        if ((row.facets & facet.facet) != 0)
            continue;
        const QString signature = getter + QLatin1String(facet.suffix) + QStringLiteral("()");
        EXPECT_EQ(object.metaObject()->indexOfMethod(qPrintable(signature)), -1) << signature.toStdString();
    }
}

// The setter takes the value type with its parameter name; a localised name
// has its further accessors with their results.
void expectSetters(const QObject& object, Kind kind, const MemberRow& row)
{
    const QString stem = accessorStem(kind, row);
    // Every type but a localised name has exactly one setter, named from the stem with the type
    // text setterArgument gives, returning void and naming its single parameter as setterParameter
    // says.
    if (row.type != MemberType::Localised) {
        const QMetaMethod setter = dataclasstest::findMethod(
            object, QStringLiteral("set%1(%2)").arg(stem, QLatin1String(dataclasstest::setterArgument(row.type))));
        ASSERT_TRUE(setter.isValid());
        EXPECT_EQ(setter.returnType(), QMetaType::Void);
        EXPECT_EQ(setter.parameterNames(), QList<QByteArray>{dataclasstest::setterParameter(row.type)});
        return;
    }
    // A localised name has seven accessors instead; each pattern's %1 takes the stem, and the
    // second value is the expected result type, e.g. "set%1(QString,QString)" must return bool.
    const std::vector<std::pair<QString, int>> accessors = {
        {QStringLiteral("get%1()"), QMetaType::Void},
        {QStringLiteral("get%1(QString)"), QMetaType::QString},
        {QStringLiteral("get%1Keys()"), QMetaType::Void},
        {QStringLiteral("set%1(LocalisationMap)"), QMetaType::Void},
        {QStringLiteral("set%1(QString,QString)"), QMetaType::Bool},
        {QStringLiteral("rem%1(QString)"), QMetaType::Bool},
        {QStringLiteral("dump%1()"), QMetaType::Void},
    };
    for (const auto& accessor : accessors) {
        const QMetaMethod method = dataclasstest::findMethod(object, accessor.first.arg(stem));
        ASSERT_TRUE(method.isValid()) << accessor.first.arg(stem).toStdString();
        EXPECT_EQ(method.returnType(), accessor.second) << accessor.first.arg(stem).toStdString();
    }
}

// Combines the fixture with TestWithParam, so GetParam gives the kind and each instantiated test
// still gets its own fixture.
class ProgramKindDefaultsTest : public ProgramKindObjectFixture, public ::testing::TestWithParam<Kind>
{
};

TEST_P(ProgramKindDefaultsTest, NewObjectAnswersEveryRow)
{
    const Kind kind = GetParam();
    const std::unique_ptr<QObject> object = make(kind);
    // Every table row of the kind is checked against the same object, and SCOPED_TRACE tags any
    // failure with rowName.
    for (const MemberRow& row : dataclasstest::memberRows(kind)) {
        SCOPED_TRACE(rowName(kind, row));
        expectProperty(*object, kind, row);
        expectGetterAndFacets(*object, kind, row);
        expectNoOtherFacet(*object, kind, row);
        expectSetters(*object, kind, row);
    }
    // Building the object and reading all presets and facets must leave no diagnostic entries.
    EXPECT_TRUE(log.entries().isEmpty());
}

TEST_P(ProgramKindDefaultsTest, PropertiesAreTheTableInKeyOrderThenTheReferences)
{
    const Kind kind = GetParam();
    const std::unique_ptr<QObject> object = make(kind);
    QStringList expected;
    for (const MemberRow& row : dataclasstest::memberRows(kind))
        expected.append(propertyName(kind, row));
    // The four reference properties must follow the table's properties, in exactly this order.
    expected << QStringLiteral("userNode") << QStringLiteral("materialIndex") << QStringLiteral("programIndex")
             << QStringLiteral("curveName");
    QStringList actual;
    const QMetaObject& meta = *object->metaObject();
    // Starting at propertyOffset skips properties inherited from base classes such as QObject's
    // objectName, so only the class's own properties are compared.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        actual.append(QString::fromLatin1(meta.property(i).name()));
    EXPECT_EQ(actual, expected);
}

TEST_P(ProgramKindDefaultsTest, ClassIdentityAndReferences)
{
    const Kind kind = GetParam();
    // Giving each kind its own curve name, and non-default indices 2 and 5, lets the property
    // reads below show the references actually reached the object.
    references.curve = QString::fromLatin1(dataclasstest::kindInfo(kind).name);
    references.material = 2;
    references.program = 5;
    const std::unique_ptr<QObject> object = make(kind);
    AutoGenCommonBase& base = dataclasstest::commonBase(*object);
    EXPECT_STREQ(base.getClassName(), dataclasstest::kindInfo(kind).className);
    EXPECT_EQ(base.getClassType(), dataclasstest::kindInfo(kind).classType);
    EXPECT_EQ(object->qt_metacast(dataclasstest::kindInfo(kind).className), object.get());
    // The test never sets the node, so the default references are expected to yield "u7".
    EXPECT_EQ(object->property("userNode"), QVariant(QStringLiteral("u7")));
    EXPECT_EQ(object->property("materialIndex"), QVariant(2));
    EXPECT_EQ(object->property("programIndex"), QVariant(5));
    EXPECT_EQ(object->property("curveName"), QVariant(references.curve));
    // Changing the references after construction must show through getProgramIndex, so the object
    // is expected to read the index at call time instead of keeping the value from construction.
    references.program = 6;
    EXPECT_EQ(base.getProgramIndex(), 6);
    EXPECT_TRUE(log.entries().isEmpty());
}

// Runs every test above once per kind; the name generator appends the kind's name from kindInfo to
// each test name.
INSTANTIATE_TEST_SUITE_P(Kinds, ProgramKindDefaultsTest,
                         ::testing::Values(Kind::Double, Kind::Dry, Kind::Press, Kind::Single, Kind::Sinter),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return std::string(dataclasstest::kindInfo(info.param).name);
                         });

// Setters store any value: limits and fixed values do not hold the member,
// and the facets keep answering the table.
struct SetterCase
{
    Kind kind;
    const char* suffix;
    // The setter is invoked with this QVariant's typeName, so its type must match the setter's
    // parameter exactly: 20 is an int, 150.5 and 5.0 are doubles, true is a bool.
    QVariant value;
};

const std::vector<SetterCase> kSetterCases = {
    {Kind::Double, "ProcessTempDelta1", 20},
    {Kind::Double, "ProcessHeatGradient", 150.5},
    {Kind::Dry, "ProcessCoolTemp", 60},
    {Kind::Dry, "ProcessCoolEnabled", true},
    {Kind::Dry, "ProcessPreDryTemp", 10},
    {Kind::Press, "ProcessPressPelletCount", 5},
    {Kind::Press, "ProcessHeatLift", 0},
    {Kind::Single, "ProcessPreDryPreVacuumLift", 50},
    {Kind::Single, "ProcessBurnTemp", 1500},
    {Kind::Single, "PresentationColour", -5},
    {Kind::Sinter, "ProcessCoolingCoolP1Gradient", 5.0},
    {Kind::Sinter, "ProcessPreDryStartPos", 7},
    {Kind::Sinter, "ProcessTempDelta", 0},
    {Kind::Sinter, "ProcessCoolingCoolP3Gradient", -30.0},
};

// Linear search by suffix within one kind; an unknown suffix throws invalid_argument, which gtest
// reports as a failure of the whole test.
MemberRow rowOf(Kind kind, const char* suffix)
{
    for (const MemberRow& row : dataclasstest::memberRows(kind)) {
        if (qstrcmp(row.suffix, suffix) == 0)
            return row;
    }
    throw std::invalid_argument(suffix);
}

class ProgramKindSetterTest : public ProgramKindObjectFixture, public ::testing::Test
{
};

TEST_F(ProgramKindSetterTest, StoresTheValueWhileTheFacetsStay)
{
    for (const SetterCase& setterCase : kSetterCases) {
        const MemberRow row = rowOf(setterCase.kind, setterCase.suffix);
        SCOPED_TRACE(rowName(setterCase.kind, row));
        // A fresh object per case, so earlier setter calls cannot leak into later cases.
        const std::unique_ptr<QObject> object = make(setterCase.kind);
        const QString stem = accessorStem(setterCase.kind, row);
        const QMetaMethod setter = dataclasstest::findMethod(
            *object, QStringLiteral("set%1(%2)").arg(stem, QLatin1String(dataclasstest::setterArgument(row.type))));
        ASSERT_TRUE(setter.isValid());
        // invoke returns false when the argument's type name does not match the method's parameter
        // type, which the ASSERT turns into a fatal failure for the whole test.
        ASSERT_TRUE(setter.invoke(object.get(), Qt::DirectConnection,
                                  QGenericArgument(setterCase.value.typeName(), setterCase.value.constData())));
        // The plain getter must return the stored value exactly, whatever the row's limits or
        // fixed values say.
        EXPECT_TRUE(dataclasstest::sameValue(dataclasstest::callMethod(*object, QStringLiteral("get") + stem),
                                             setterCase.value));
        // Only the facets the row lists are rechecked; each must still return the table value
        // after the set.
        for (const dataclasstest::FacetName& facet : dataclasstest::facetNames()) {
            if ((row.facets & facet.facet) == 0)
                continue;
            const QString facetGetter = QStringLiteral("get") + stem + QLatin1String(facet.suffix);
            EXPECT_TRUE(dataclasstest::sameValue(dataclasstest::callMethod(*object, facetGetter),
                                                 dataclasstest::facetValue(row, facet.facet)))
                << facet.suffix;
        }
    }
    EXPECT_TRUE(log.entries().isEmpty());
}

// Members one kind has and another lacks: neither property nor getter.
struct AbsentMember
{
    Kind kind;
    const char* suffix;
};

// A plain TEST with no fixture, so it builds its own log, validator and parser in the same
// dependency order as the fixture.
TEST(ProgramKindAbsentMembersTest, KeysOfOtherKindsOrPhasesHaveNoMember)
{
    const std::vector<AbsentMember> absent = {
        {Kind::Sinter, "ProcessPhase2Enabled"},
        {Kind::Sinter, "ProcessPhase3Enabled"},
        {Kind::Sinter, "ProcessPhase2HeatStartTemp"},
        {Kind::Sinter, "ProcessPhase3HeatStartTemp"},
        {Kind::Double, "ProcessTempDelta"},
        {Kind::Double, "ProcessedImport"},
        {Kind::Dry, "ProcessedImport"},
        {Kind::Press, "ProcessedImport"},
        {Kind::Sinter, "ProcessedImport"},
        {Kind::Dry, "ProcessHeatTemp"},
    };
    EventLog log(false);
    testsupport::TestValidator validator(&log);
    testsupport::TestParser parser(&log, &validator);
    QJsonObject tree;
    KindReferences references;
    for (const AbsentMember& member : absent) {
        const std::unique_ptr<QObject> object =
            dataclasstest::makeKindObject(member.kind, &tree, &parser, &log, references, true);
        // The full property name joins "materialListProgram", the kind's name and the suffix, e.g.
        // "materialListProgram<name>ProcessedImport".
        const QString name =
            QStringLiteral("materialListProgram%1%2")
                .arg(QLatin1String(dataclasstest::kindInfo(member.kind).name), QLatin1String(member.suffix));
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(object->metaObject()->indexOfProperty(qPrintable(name)), -1);
        // The getter name upper-cases the first letter of the property name after "get", e.g.
        // "getMaterialListProgram<name>ProcessedImport()".
        const QString getter = QStringLiteral("get") + name.left(1).toUpper() + name.mid(1) + QStringLiteral("()");
        EXPECT_EQ(object->metaObject()->indexOfMethod(qPrintable(getter)), -1);
    }
}

} // namespace
