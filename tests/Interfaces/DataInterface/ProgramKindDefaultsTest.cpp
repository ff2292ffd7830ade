// The program kinds against the test's own transcription of their member
// tables: on a new object, every key's property, getter and facet accessors
// answer the table's preset and static limits (reals exactly), every facet
// the table does not list is absent, and the class has no key property the
// table lacks. Everything goes through the meta-object, so the test builds
// whatever accessors a class offers.
#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"
#include "tests/Interfaces/DataInterface/ProgramKindObject.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QMetaProperty>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using dataclasstest::Kind;
using dataclasstest::KindReferences;
using dataclasstest::MemberRow;
using dataclasstest::MemberType;

// Rows where the generated class is known to differ from its table, by test
// name, each with the difference; their tests are disabled.
const QSet<QString> kKnownDifferences = {};

struct RowCase
{
    Kind kind;
    MemberRow row;
};

void PrintTo(const RowCase& rowCase, std::ostream* os)
{
    *os << dataclasstest::kindInfo(rowCase.kind).name << " key " << rowCase.row.key;
}

std::vector<RowCase> allRows()
{
    std::vector<RowCase> cases;
    for (const dataclasstest::KindInfo& info : dataclasstest::kinds()) {
        for (const MemberRow& row : dataclasstest::memberRows(info.kind))
            cases.push_back({info.kind, row});
    }
    return cases;
}

std::string rowName(const ::testing::TestParamInfo<RowCase>& info)
{
    const QString name = QStringLiteral("%1_%2_%3")
                             .arg(QLatin1String(dataclasstest::kindInfo(info.param.kind).name))
                             .arg(info.param.row.key)
                             .arg(QLatin1String(info.param.row.suffix));
    return (kKnownDifferences.contains(name) ? QStringLiteral("DISABLED_") + name : name).toStdString();
}

int metaTypeOf(MemberType type)
{
    switch (type) {
    case MemberType::Flag:
        return QMetaType::Bool;
    case MemberType::Integer:
        return QMetaType::Int;
    case MemberType::Real:
        return QMetaType::Double;
    case MemberType::Text:
        return QMetaType::QString;
    case MemberType::Localised:
        return QMetaType::QStringList;
    }
    return QMetaType::UnknownType;
}

const char* setterArgument(MemberType type)
{
    switch (type) {
    case MemberType::Flag:
        return "bool";
    case MemberType::Integer:
        return "int";
    case MemberType::Real:
        return "double";
    default:
        return "QString";
    }
}

const char* setterParameter(MemberType type)
{
    switch (type) {
    case MemberType::Flag:
        return "bVal";
    case MemberType::Integer:
        return "iVal";
    case MemberType::Real:
        return "dblVal";
    default:
        return "qsVal";
    }
}

// The value a facet must answer by the row.
QVariant expectedFacet(const MemberRow& row, dataclasstest::Facet facet)
{
    switch (facet) {
    case dataclasstest::kMinLen:
    case dataclasstest::kMin:
        return row.lower;
    case dataclasstest::kMaxLen:
    case dataclasstest::kMax:
        return row.upper;
    case dataclasstest::kRegExp:
        return QString::fromLatin1(row.regExp);
    default: // _Preset, _Fixed and _Reg
        return row.preset;
    }
}

class ProgramKindObjectFixture
{
protected:
    std::unique_ptr<QObject> make(Kind kind)
    {
        return dataclasstest::makeKindObject(kind, &tree, &parser, &log, references, true);
    }

    EventLog log{false};
    testsupport::TestValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    QJsonObject tree;
    KindReferences references;
};

class ProgramKindDefaultsTest : public ProgramKindObjectFixture, public ::testing::TestWithParam<RowCase>
{
};

TEST_P(ProgramKindDefaultsTest, PropertyReadsThePreset)
{
    const RowCase& param = GetParam();
    const std::unique_ptr<QObject> object = make(param.kind);
    const QMetaObject& meta = *object->metaObject();
    const int index = meta.indexOfProperty(qPrintable(propertyName(param.kind, param.row)));
    ASSERT_GE(index, 0);
    const QMetaProperty property = meta.property(index);
    EXPECT_EQ(property.userType(), metaTypeOf(param.row.type));
    EXPECT_EQ(property.isWritable(), param.row.type != MemberType::Localised);
    EXPECT_FALSE(property.hasNotifySignal());
    const QVariant value = property.read(object.get());
    if (param.row.type == MemberType::Localised)
        EXPECT_EQ(value.toStringList(), QStringList());
    else
        EXPECT_TRUE(dataclasstest::sameValue(value, param.row.preset));
}

TEST_P(ProgramKindDefaultsTest, GetterAndListedFacetsAnswerTheTable)
{
    const RowCase& param = GetParam();
    const std::unique_ptr<QObject> object = make(param.kind);
    const QString getter = QStringLiteral("get") + accessorStem(param.kind, param.row);
    const QMetaMethod plain = dataclasstest::findMethod(*object, getter + QStringLiteral("()"));
    ASSERT_TRUE(plain.isValid()) << getter.toStdString();
    if (param.row.type == MemberType::Text || param.row.type == MemberType::Localised)
        EXPECT_EQ(plain.returnType(), QMetaType::Void);
    else
        EXPECT_TRUE(dataclasstest::sameValue(dataclasstest::callMethod(*object, getter), param.row.preset));
    for (const dataclasstest::FacetName& facet : dataclasstest::facetNames()) {
        if ((param.row.facets & facet.facet) == 0)
            continue;
        const QString name = getter + QLatin1String(facet.suffix);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(dataclasstest::findMethod(*object, name + QStringLiteral("()")).isValid());
        EXPECT_TRUE(
            dataclasstest::sameValue(dataclasstest::callMethod(*object, name), expectedFacet(param.row, facet.facet)));
    }
}

TEST_P(ProgramKindDefaultsTest, FacetsTheTableLeavesOutAreAbsent)
{
    const RowCase& param = GetParam();
    const std::unique_ptr<QObject> object = make(param.kind);
    const QString getter = QStringLiteral("get") + accessorStem(param.kind, param.row);
    for (const dataclasstest::FacetName& facet : dataclasstest::facetNames()) {
        if ((param.row.facets & facet.facet) != 0)
            continue;
        const QString signature = getter + QLatin1String(facet.suffix) + QStringLiteral("()");
        EXPECT_EQ(object->metaObject()->indexOfMethod(qPrintable(signature)), -1) << signature.toStdString();
    }
}

TEST_P(ProgramKindDefaultsTest, SettersTakeTheirValueType)
{
    const RowCase& param = GetParam();
    const std::unique_ptr<QObject> object = make(param.kind);
    const QString stem = accessorStem(param.kind, param.row);
    if (param.row.type != MemberType::Localised) {
        const QMetaMethod setter = dataclasstest::findMethod(
            *object, QStringLiteral("set%1(%2)").arg(stem, QLatin1String(setterArgument(param.row.type))));
        ASSERT_TRUE(setter.isValid());
        EXPECT_EQ(setter.returnType(), QMetaType::Void);
        EXPECT_EQ(setter.parameterNames(), QList<QByteArray>{setterParameter(param.row.type)});
        return;
    }
    // The localised name's accessors and their results.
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
        const QMetaMethod method = dataclasstest::findMethod(*object, accessor.first.arg(stem));
        ASSERT_TRUE(method.isValid()) << accessor.first.arg(stem).toStdString();
        EXPECT_EQ(method.returnType(), accessor.second) << accessor.first.arg(stem).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramKindDefaultsTest, ::testing::ValuesIn(allRows()), rowName);

class ProgramKindMembersTest : public ProgramKindObjectFixture, public ::testing::TestWithParam<Kind>
{
};

TEST_P(ProgramKindMembersTest, PropertiesAreTheTableInKeyOrderThenTheReferences)
{
    const Kind kind = GetParam();
    const std::unique_ptr<QObject> object = make(kind);
    QStringList expected;
    for (const MemberRow& row : dataclasstest::memberRows(kind))
        expected.append(propertyName(kind, row));
    expected << QStringLiteral("userNode") << QStringLiteral("materialIndex") << QStringLiteral("programIndex")
             << QStringLiteral("curveName");
    QStringList actual;
    const QMetaObject& meta = *object->metaObject();
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        actual.append(QString::fromLatin1(meta.property(i).name()));
    EXPECT_EQ(actual, expected);
}

TEST_P(ProgramKindMembersTest, ClassIdentityAndReferences)
{
    const Kind kind = GetParam();
    references.curve = QString::fromLatin1(dataclasstest::kindInfo(kind).name);
    references.material = 2;
    references.program = 5;
    const std::unique_ptr<QObject> object = make(kind);
    AutoGenCommonBase& base = dataclasstest::commonBase(*object);
    EXPECT_STREQ(base.getClassName(), dataclasstest::kindInfo(kind).className);
    EXPECT_EQ(base.getClassType(), dataclasstest::kindInfo(kind).classType);
    EXPECT_EQ(object->qt_metacast(dataclasstest::kindInfo(kind).className), object.get());
    EXPECT_EQ(object->property("userNode"), QVariant(QStringLiteral("u7")));
    EXPECT_EQ(object->property("materialIndex"), QVariant(2));
    EXPECT_EQ(object->property("programIndex"), QVariant(5));
    EXPECT_EQ(object->property("curveName"), QVariant(references.curve));
    references.program = 6;
    EXPECT_EQ(base.getProgramIndex(), 6);
    EXPECT_TRUE(log.entries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramKindMembersTest,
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
    QVariant value;
};

void PrintTo(const SetterCase& setterCase, std::ostream* os)
{
    *os << dataclasstest::kindInfo(setterCase.kind).name << " " << setterCase.suffix;
}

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

MemberRow rowOf(Kind kind, const char* suffix)
{
    for (const MemberRow& row : dataclasstest::memberRows(kind)) {
        if (qstrcmp(row.suffix, suffix) == 0)
            return row;
    }
    throw std::invalid_argument(suffix);
}

class ProgramKindSetterTest : public ProgramKindObjectFixture, public ::testing::TestWithParam<SetterCase>
{
};

TEST_P(ProgramKindSetterTest, StoresTheValueWhileTheFacetsStay)
{
    const SetterCase& param = GetParam();
    const MemberRow row = rowOf(param.kind, param.suffix);
    const std::unique_ptr<QObject> object = make(param.kind);
    const QString stem = accessorStem(param.kind, row);
    const QMetaMethod setter = dataclasstest::findMethod(
        *object, QStringLiteral("set%1(%2)").arg(stem, QLatin1String(setterArgument(row.type))));
    ASSERT_TRUE(setter.isValid());
    ASSERT_TRUE(setter.invoke(object.get(), Qt::DirectConnection,
                              QGenericArgument(param.value.typeName(), param.value.constData())));
    EXPECT_TRUE(
        dataclasstest::sameValue(dataclasstest::callMethod(*object, QStringLiteral("get") + stem), param.value));
    for (const dataclasstest::FacetName& facet : dataclasstest::facetNames()) {
        if ((row.facets & facet.facet) == 0)
            continue;
        const QString facetGetter = QStringLiteral("get") + stem + QLatin1String(facet.suffix);
        EXPECT_TRUE(
            dataclasstest::sameValue(dataclasstest::callMethod(*object, facetGetter), expectedFacet(row, facet.facet)))
            << facet.suffix;
    }
    EXPECT_TRUE(log.entries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramKindSetterTest, ::testing::ValuesIn(kSetterCases),
                         [](const ::testing::TestParamInfo<SetterCase>& info) {
                             return std::string(dataclasstest::kindInfo(info.param.kind).name) + "_" +
                                    info.param.suffix;
                         });

// Members one kind has and another lacks: neither property nor getter.
struct AbsentMember
{
    Kind kind;
    const char* suffix;
};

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
        const QString name =
            QStringLiteral("materialListProgram%1%2")
                .arg(QLatin1String(dataclasstest::kindInfo(member.kind).name), QLatin1String(member.suffix));
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(object->metaObject()->indexOfProperty(qPrintable(name)), -1);
        const QString getter = QStringLiteral("get") + name.left(1).toUpper() + name.mid(1) + QStringLiteral("()");
        EXPECT_EQ(object->metaObject()->indexOfMethod(qPrintable(getter)), -1);
    }
}

} // namespace
