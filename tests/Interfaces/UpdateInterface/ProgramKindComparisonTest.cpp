// The comparison of two programs of one kind, against a transcription of the
// compared members per kind written as the description of the factory-user
// update lists them (braces for several leaves under one branch): changing
// any one listed member makes two programs differ; changing any other
// member of the kind class, except the localised-name keys, does not.

#include "Interfaces/UpdateInterface/ProgramKindComparison.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/LocalisationMap.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaProperty>
#include <QRegularExpression>

#include <memory>

namespace {

// One kind's expected comparison set; count is the number of members the text expands to, and it
// is checked before any property is tried.
struct KindMembers
{
    const char* name;
    int kind;
    int count;
    const char* members;
};

// Each member is written with its branch path; expansion drops the slashes to match the property
// suffix.
const KindMembers kKinds[] = {
    {"Double", ENUM_LIST_PROGRAM_Double, 42,
     "Identification/Loc; Presentation/{Background, Colour, Icon, Order}; Process/{Clean, TempDelta1}; "
     "Process/Burn/{Duration, Temp}; Process/Cool/{Duration, Enabled, Lift, Temp}; "
     "Process/Heat/{Duration, Gradient, Lift, Pressure, StartTemp, Temp, VacDuration}; Process/Phase2/Enabled; "
     "Process/Phase2/Burn/{Duration, Temp}; Process/Phase2/Heat/{Duration, Gradient, Lift, Pressure, Temp, "
     "VacDuration}; Process/PreDry/{Duration, DurationP1, DurationP2, LiftP1, LiftP2, LiftP3, TempP1, TempP2, "
     "TempP3}; Process/PreDry/PreVacuum/{Duration, Lift, Pressure, Temp}"},
    {"Dry", ENUM_LIST_PROGRAM_Dry, 17,
     "Identification/Loc; Presentation/{Background, Colour, Icon, Order}; Process/TempDelta; "
     "Process/Burn/{Duration, Temp}; Process/Cool/{Duration, Enabled, Lift, Temp}; "
     "Process/Heat/{Duration, Gradient, Lift}; Process/PreDry/{Lift, Temp}"},
    {"Press", ENUM_LIST_PROGRAM_Press, 24,
     "Identification/Loc; Presentation/{Background, Colour, Icon, Order}; Process/TempDelta; "
     "Process/Burn/{Duration, Temp}; Process/Cool/{Duration, Enabled, Lift, Temp}; "
     "Process/Heat/{Duration, Gradient, Lift, Pressure, StartTemp, Temp}; Process/Press/{Enabled, PelletCount, "
     "PressureLevel1, PressureLevel2, PressureTime1, PressureTime2}"},
    {"Single", ENUM_LIST_PROGRAM_Single, 33,
     "Identification/Loc; Presentation/{Background, Colour, Icon, Order}; Process/{Clean, TempDelta}; "
     "Process/Burn/{Duration, Temp}; Process/Cool/{Duration, Enabled, Lift, Temp}; "
     "Process/Heat/{Duration, Gradient, Lift, Pressure, StartTemp, Temp, VacDuration}; "
     "Process/PreDry/{Duration, DurationP1, DurationP2, LiftP1, LiftP2, LiftP3, TempP1, TempP2, TempP3}; "
     "Process/PreDry/PreVacuum/{Duration, Lift, Pressure, Temp}"},
    {"Sinter", ENUM_LIST_PROGRAM_Sinter, 52,
     "Identification/Loc; Presentation/{Background, Colour, Icon, Order}; Process/{Clean, PreDryEnabled, Sinter, "
     "TempDelta}; Process/Cooling/CoolingMode; Process/Cooling/CoolP1/{Control, Duration, Gradient, HoldTime, "
     "Lift, Temp}; Process/Cooling/CoolP2/{Control, Duration, Gradient, HoldTime, Lift, Temp}; "
     "Process/Cooling/CoolP3/{Control, Duration, Gradient, HoldTime, Lift, Temp}; Process/Phase1/Enabled; "
     "Process/Phase1/Burn/{Duration, Temp}; Process/Phase1/Heat/{Duration, Gradient, Lift, StartTemp}; "
     "Process/Phase2/Burn/{Duration, Temp}; Process/Phase2/Heat/{Duration, Gradient, Lift}; "
     "Process/Phase3/Burn/{Duration, Temp}; Process/Phase3/Heat/{Duration, Gradient, Lift}; "
     "Process/PreDry/{DryDuration, DryTemp, Gradient, HeatingDuration, Lift, StartPos, StartTemp}"},
};

// "A/B/{C, D}; E" -> the property suffixes "ABC", "ABD", "E".
QStringList expandedMembers(const QString& text)
{
    QStringList members;
    for (const QString& group : text.split(QStringLiteral("; "))) {
        // Captures the branch before the brace and the comma list inside it, so
        // "Process/Burn/{Duration, Temp}" gives the branch "Process/Burn/" and the leaves
        // "Duration" and "Temp".
        const QRegularExpressionMatch braces = QRegularExpression(QStringLiteral("^(.*)\\{(.*)\\}$")).match(group);
        // A group without braces is one member, kept whole by a single empty leaf.
        const QStringList leaves = braces.hasMatch() ? braces.captured(2).split(QStringLiteral(", ")) : QStringList{""};
        const QString branch = braces.hasMatch() ? braces.captured(1) : group;
        for (const QString& leaf : leaves)
            members.append(QString(branch + leaf).remove(QLatin1Char('/')));
    }
    return members;
}

template <class Kind> std::unique_ptr<QObject> presetObject()
{
    // All eight pointers are null, with false and 0 after them; the object carries only its preset
    // values.
    return std::make_unique<Kind>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, 0);
}

// A kind object holding its presets, bound to nothing.
std::unique_ptr<QObject> kindObject(int kind)
{
    switch (kind) {
    case ENUM_LIST_PROGRAM_Double:
        return presetObject<AutoGenIf_Double>();
    case ENUM_LIST_PROGRAM_Dry:
        return presetObject<AutoGenIf_Dry>();
    case ENUM_LIST_PROGRAM_Press:
        return presetObject<AutoGenIf_Press>();
    case ENUM_LIST_PROGRAM_Single:
        return presetObject<AutoGenIf_Single>();
    // Any other kind, an unknown one included, gives a Sinter object.
    default:
        return presetObject<AutoGenIf_Sinter>();
    }
}

// Returns the localisation map of whichever of the five kinds the object is; the names are passed
// to differ beside the object, and the main test does not look for them among the properties.
LocalisationMap& namesOf(QObject& object)
{
    if (auto* p = qobject_cast<AutoGenIf_Double*>(&object))
        return p->mIdentificationLoc;
    if (auto* p = qobject_cast<AutoGenIf_Dry*>(&object))
        return p->mIdentificationLoc;
    if (auto* p = qobject_cast<AutoGenIf_Press*>(&object))
        return p->mIdentificationLoc;
    if (auto* p = qobject_cast<AutoGenIf_Single*>(&object))
        return p->mIdentificationLoc;
    return qobject_cast<AutoGenIf_Sinter*>(&object)->mIdentificationLoc;
}

// Another value of the property's type.
QVariant changed(const QVariant& value)
{
    // Each case gives a value of the same type that differs from the input: a flipped bool, an int
    // plus 1, a double plus 0.25; anything else becomes its text with "x" appended.
    switch (value.userType()) {
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::Int:
        return value.toInt() + 1;
    case QMetaType::Double:
        return value.toDouble() + 0.25;
    default:
        return value.toString() + QStringLiteral("x");
    }
}

class ProgramKindComparisonTest : public ::testing::TestWithParam<KindMembers>
{
protected:
    bool differ(QObject& package, QObject& installed)
    {
        // Each object's own names map is passed along, so a test can change the names of one
        // object alone.
        return ProgramKindComparison::differ(GetParam().kind, package, namesOf(package), installed,
                                             namesOf(installed));
    }

    // A property name is this prefix plus the member, for example "materialListProgramDry" +
    // "ProcessBurnTemp".
    QString prefix() const { return QStringLiteral("materialListProgram") + GetParam().name; }
};

TEST_P(ProgramKindComparisonTest, EachListedMemberAloneMakesADifferenceAndNoOtherDoes)
{
    const QStringList compared = expandedMembers(GetParam().members);
    // Guards the table: Dry, for one, expands to 1+4+1+2+4+3+2 = 17.
    ASSERT_EQ(compared.size(), GetParam().count);
    const std::unique_ptr<QObject> reference = kindObject(GetParam().kind);
    ASSERT_TRUE(reference);
    const QMetaObject* meta = reference->metaObject();
    QStringList seen;
    // Starting at propertyOffset skips inherited properties and looks only at those the kind class
    // declares.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QString name = QString::fromLatin1(meta->property(i).name());
        // Read-only properties and those without the prefix cannot be changed here, so they are
        // skipped.
        if (!name.startsWith(prefix()) || !meta->property(i).isWritable())
            continue;
        const QString member = name.mid(prefix().size());
        seen.append(member);
        // Fresh objects for each property, so exactly one member differs at a time.
        const std::unique_ptr<QObject> package = kindObject(GetParam().kind);
        const std::unique_ptr<QObject> installed = kindObject(GetParam().kind);
        // Two untouched objects must compare equal, or the check below would prove nothing.
        ASSERT_FALSE(differ(*package, *installed));
        // setProperty must accept the changed value, or the member would stay equal.
        ASSERT_TRUE(package->setProperty(name.toLatin1().constData(), changed(package->property(name.toLatin1()))));
        EXPECT_EQ(differ(*package, *installed), compared.contains(member)) << member.toStdString();
        // With the arguments swapped, the result must be the same.
        EXPECT_EQ(differ(*installed, *package), compared.contains(member)) << member.toStdString();
    }
    // Every listed member but the localised names is a writable property.
    for (const QString& member : compared) {
        // IdentificationLoc is compared through the names map, not as a property.
        if (member != QLatin1String("IdentificationLoc")) {
            EXPECT_TRUE(seen.contains(member)) << member.toStdString();
        }
    }
}

TEST_P(ProgramKindComparisonTest, LocalisedNamesWithTheirErrorFlagDiffer)
{
    const std::unique_ptr<QObject> package = kindObject(GetParam().kind);
    const std::unique_ptr<QObject> installed = kindObject(GetParam().kind);
    ASSERT_FALSE(differ(*package, *installed));
    // A language named twice (or, before the schema names the languages,
    // any language) leaves the map with its error flag.
    const QJsonObject english{{"Lang", "en"}, {"Name", "A"}};
    // The same language twice; the second argument is null.
    namesOf(*package).fillFromJson(QJsonArray{english, english}, nullptr);
    ASSERT_TRUE(namesOf(*package).hasError());
    // The error flag on one side alone makes the programs differ, in either order.
    EXPECT_TRUE(differ(*package, *installed));
    EXPECT_TRUE(differ(*installed, *package));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramKindComparisonTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindMembers>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProgramKindComparisonTest, UnknownKindDiffers)
{
    // Plain objects of no kind.
    QObject a;
    QObject b;
    // With ENUM_LIST_PROGRAM_NONE the comparison reports a difference, so an unknown kind never
    // counts as equal.
    EXPECT_TRUE(ProgramKindComparison::differ(ENUM_LIST_PROGRAM_NONE, a, LocalisationMap(), b, LocalisationMap()));
}

} // namespace
