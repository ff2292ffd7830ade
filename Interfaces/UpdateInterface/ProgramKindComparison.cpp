/*
 * Decides whether two program objects of one kind differ by looking the kind up in kKinds and
 * walking that kind's rows in table order. A Names row compares the two LocalisationMaps handed
 * in; every other row builds a property name from the kind name and the row's path, reads it from
 * both objects through their QMetaObject after checking its type, and compares the two values by
 * the row's kind. The first differing or unreadable row ends the walk with true. The tables are
 * constant and no state is kept between calls.
 */
#include "Interfaces/UpdateInterface/ProgramKindComparison.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/LocalisationMap.h"

#include <QByteArray>
#include <QDebug>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <initializer_list>

namespace {

// How a row's value is read and compared; Names rows are never read from a property.
enum class ValueKind
{
    Whole,
    Flag,
    Text,
    Gradient,
    Names,
};

// One compared row; the slashes in path are dropped when the property name is built.
struct ComparedMember
{
    const char* path;
    ValueKind kind;
};

using MemberTable = std::initializer_list<ComparedMember>;

// One-letter aliases keep each table row on one line; they are the ValueKind values themselves.
constexpr ValueKind W = ValueKind::Whole;
constexpr ValueKind F = ValueKind::Flag;
constexpr ValueKind T = ValueKind::Text;
constexpr ValueKind G = ValueKind::Gradient;
constexpr ValueKind N = ValueKind::Names;

// Never compared, in every kind: ArrayEntryRemoved, Identification/Code,
// Identification/Version, NightBurn, every PhaseDuration, and the single
// kind's ProcessedImport.

const MemberTable kDouble = {
    {"Identification/Loc", N},
    {"Presentation/Background", T},
    {"Presentation/Colour", W},
    {"Presentation/Icon", T},
    {"Presentation/Order", W},
    {"Process/Clean", F},
    {"Process/TempDelta1", W},
    {"Process/Burn/Duration", W},
    {"Process/Burn/Temp", W},
    {"Process/Cool/Duration", W},
    {"Process/Cool/Enabled", F},
    {"Process/Cool/Lift", W},
    {"Process/Cool/Temp", W},
    {"Process/Heat/Duration", W},
    {"Process/Heat/Gradient", G},
    {"Process/Heat/Lift", W},
    {"Process/Heat/Pressure", W},
    {"Process/Heat/StartTemp", W},
    {"Process/Heat/Temp", W},
    {"Process/Heat/VacDuration", W},
    {"Process/Phase2/Enabled", F},
    {"Process/Phase2/Burn/Duration", W},
    {"Process/Phase2/Burn/Temp", W},
    {"Process/Phase2/Heat/Duration", W},
    {"Process/Phase2/Heat/Gradient", G},
    {"Process/Phase2/Heat/Lift", W},
    {"Process/Phase2/Heat/Pressure", W},
    {"Process/Phase2/Heat/Temp", W},
    {"Process/Phase2/Heat/VacDuration", W},
    {"Process/PreDry/Duration", W},
    {"Process/PreDry/DurationP1", W},
    {"Process/PreDry/DurationP2", W},
    {"Process/PreDry/LiftP1", W},
    {"Process/PreDry/LiftP2", W},
    {"Process/PreDry/LiftP3", W},
    {"Process/PreDry/TempP1", W},
    {"Process/PreDry/TempP2", W},
    {"Process/PreDry/TempP3", W},
    {"Process/PreDry/PreVacuum/Duration", W},
    {"Process/PreDry/PreVacuum/Lift", W},
    {"Process/PreDry/PreVacuum/Pressure", W},
    {"Process/PreDry/PreVacuum/Temp", W},
};

// Compared in table order; example: the row "Process/PreDry/Lift" reads the property
// "materialListProgramDryProcessPreDryLift" from both objects.
const MemberTable kDry = {
    {"Identification/Loc", N},
    {"Presentation/Background", T},
    {"Presentation/Colour", W},
    {"Presentation/Icon", T},
    {"Presentation/Order", W},
    {"Process/TempDelta", W},
    {"Process/Burn/Duration", W},
    {"Process/Burn/Temp", W},
    {"Process/Cool/Duration", W},
    {"Process/Cool/Enabled", F},
    {"Process/Cool/Lift", W},
    {"Process/Cool/Temp", W},
    {"Process/Heat/Duration", W},
    {"Process/Heat/Gradient", G},
    {"Process/Heat/Lift", W},
    {"Process/PreDry/Lift", W},
    {"Process/PreDry/Temp", W},
};

// The two PressureLevel rows are Text, so their properties must be QString; a property of another
// type there reads as invalid and counts as a difference.
const MemberTable kPress = {
    {"Identification/Loc", N},
    {"Presentation/Background", T},
    {"Presentation/Colour", W},
    {"Presentation/Icon", T},
    {"Presentation/Order", W},
    {"Process/TempDelta", W},
    {"Process/Burn/Duration", W},
    {"Process/Burn/Temp", W},
    {"Process/Cool/Duration", W},
    {"Process/Cool/Enabled", F},
    {"Process/Cool/Lift", W},
    {"Process/Cool/Temp", W},
    {"Process/Heat/Duration", W},
    {"Process/Heat/Gradient", G},
    {"Process/Heat/Lift", W},
    {"Process/Heat/Pressure", W},
    {"Process/Heat/StartTemp", W},
    {"Process/Heat/Temp", W},
    {"Process/Press/Enabled", F},
    {"Process/Press/PelletCount", W},
    {"Process/Press/PressureLevel1", T},
    {"Process/Press/PressureLevel2", T},
    {"Process/Press/PressureTime1", W},
    {"Process/Press/PressureTime2", W},
};

// The same rows as kDouble without the Phase2 rows, and with "Process/TempDelta" where kDouble has
// "Process/TempDelta1".
const MemberTable kSingle = {
    {"Identification/Loc", N},
    {"Presentation/Background", T},
    {"Presentation/Colour", W},
    {"Presentation/Icon", T},
    {"Presentation/Order", W},
    {"Process/Clean", F},
    {"Process/TempDelta", W},
    {"Process/Burn/Duration", W},
    {"Process/Burn/Temp", W},
    {"Process/Cool/Duration", W},
    {"Process/Cool/Enabled", F},
    {"Process/Cool/Lift", W},
    {"Process/Cool/Temp", W},
    {"Process/Heat/Duration", W},
    {"Process/Heat/Gradient", G},
    {"Process/Heat/Lift", W},
    {"Process/Heat/Pressure", W},
    {"Process/Heat/StartTemp", W},
    {"Process/Heat/Temp", W},
    {"Process/Heat/VacDuration", W},
    {"Process/PreDry/Duration", W},
    {"Process/PreDry/DurationP1", W},
    {"Process/PreDry/DurationP2", W},
    {"Process/PreDry/LiftP1", W},
    {"Process/PreDry/LiftP2", W},
    {"Process/PreDry/LiftP3", W},
    {"Process/PreDry/TempP1", W},
    {"Process/PreDry/TempP2", W},
    {"Process/PreDry/TempP3", W},
    {"Process/PreDry/PreVacuum/Duration", W},
    {"Process/PreDry/PreVacuum/Lift", W},
    {"Process/PreDry/PreVacuum/Pressure", W},
    {"Process/PreDry/PreVacuum/Temp", W},
};

// The only table with the Cooling/CoolP1 to CoolP3 and Phase1 to Phase3 rows; of the phases only
// Phase1 has an Enabled row, and CoolingMode is compared as text.
const MemberTable kSinter = {
    {"Identification/Loc", N},
    {"Presentation/Background", T},
    {"Presentation/Colour", W},
    {"Presentation/Icon", T},
    {"Presentation/Order", W},
    {"Process/Clean", F},
    {"Process/PreDryEnabled", F},
    {"Process/Sinter", F},
    {"Process/TempDelta", W},
    {"Process/Cooling/CoolingMode", T},
    {"Process/Cooling/CoolP1/Control", F},
    {"Process/Cooling/CoolP1/Duration", W},
    {"Process/Cooling/CoolP1/Gradient", G},
    {"Process/Cooling/CoolP1/HoldTime", W},
    {"Process/Cooling/CoolP1/Lift", W},
    {"Process/Cooling/CoolP1/Temp", W},
    {"Process/Cooling/CoolP2/Control", F},
    {"Process/Cooling/CoolP2/Duration", W},
    {"Process/Cooling/CoolP2/Gradient", G},
    {"Process/Cooling/CoolP2/HoldTime", W},
    {"Process/Cooling/CoolP2/Lift", W},
    {"Process/Cooling/CoolP2/Temp", W},
    {"Process/Cooling/CoolP3/Control", F},
    {"Process/Cooling/CoolP3/Duration", W},
    {"Process/Cooling/CoolP3/Gradient", G},
    {"Process/Cooling/CoolP3/HoldTime", W},
    {"Process/Cooling/CoolP3/Lift", W},
    {"Process/Cooling/CoolP3/Temp", W},
    {"Process/Phase1/Enabled", F},
    {"Process/Phase1/Burn/Duration", W},
    {"Process/Phase1/Burn/Temp", W},
    {"Process/Phase1/Heat/Duration", W},
    {"Process/Phase1/Heat/Gradient", G},
    {"Process/Phase1/Heat/Lift", W},
    {"Process/Phase1/Heat/StartTemp", W},
    {"Process/Phase2/Burn/Duration", W},
    {"Process/Phase2/Burn/Temp", W},
    {"Process/Phase2/Heat/Duration", W},
    {"Process/Phase2/Heat/Gradient", G},
    {"Process/Phase2/Heat/Lift", W},
    {"Process/Phase3/Burn/Duration", W},
    {"Process/Phase3/Burn/Temp", W},
    {"Process/Phase3/Heat/Duration", W},
    {"Process/Phase3/Heat/Gradient", G},
    {"Process/Phase3/Heat/Lift", W},
    {"Process/PreDry/DryDuration", W},
    {"Process/PreDry/DryTemp", W},
    {"Process/PreDry/Gradient", G},
    {"Process/PreDry/HeatingDuration", W},
    {"Process/PreDry/Lift", W},
    {"Process/PreDry/StartPos", W},
    {"Process/PreDry/StartTemp", W},
};

// Ties an ENUM_LIST_PROGRAM value to the name spliced into property names and to that kind's rows.
struct KindTable
{
    int kind;
    const char* name;
    const MemberTable* members;
};

// Exactly five kinds; any other value finds no table.
const KindTable kKinds[] = {
    {ENUM_LIST_PROGRAM_Double, "Double", &kDouble}, {ENUM_LIST_PROGRAM_Dry, "Dry", &kDry},
    {ENUM_LIST_PROGRAM_Press, "Press", &kPress},    {ENUM_LIST_PROGRAM_Single, "Single", &kSingle},
    {ENUM_LIST_PROGRAM_Sinter, "Sinter", &kSinter},
};

// Linear search; the first row with the kind wins, and nullptr means the kind is unknown.
const KindTable* kindTable(int kind)
{
    for (const KindTable& table : kKinds) {
        if (table.kind == kind)
            return &table;
    }
    return nullptr;
}

// The property type a row expects; Names maps to UnknownType because differ never reads a Names
// row through a property.
int metaTypeOf(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Whole:
        return QMetaType::Int;
    case ValueKind::Flag:
        return QMetaType::Bool;
    case ValueKind::Text:
        return QMetaType::QString;
    case ValueKind::Gradient:
        return QMetaType::Double;
    case ValueKind::Names:
        break;
    }
    return QMetaType::UnknownType;
}

// The member's current value, when the object has the property with the
// row's type; invalid otherwise.
QVariant memberValue(const QObject& object, const QByteArray& property, ValueKind kind)
{
    const QMetaObject* meta = object.metaObject();
    const int index = meta->indexOfProperty(property.constData());
    // No conversion is tried: a Whole row against a double property, for example, yields an
    // invalid value just like a missing property.
    if (index < 0 || meta->property(index).userType() != metaTypeOf(kind))
        return QVariant();
    return meta->property(index).read(&object);
}

// Called only with two valid values of the row's type; the Names case falls through to true, but
// differ never passes Names here.
bool valuesDiffer(const QVariant& package, const QVariant& installed, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Whole:
        return package.toInt() != installed.toInt();
    case ValueKind::Flag:
        return package.toBool() != installed.toBool();
    case ValueKind::Text:
        return package.toString() != installed.toString();
    case ValueKind::Gradient:
        // Exactly: QVariant's own comparison of doubles is fuzzy.
        return package.toDouble() != installed.toDouble();
    case ValueKind::Names:
        break;
    }
    // Reached only for Names, so an unexpected kind counts as a difference rather than as equal.
    return true;
}

bool memberDiffers(const KindTable& table, const ComparedMember& member, const QObject& package,
                   const QObject& installed)
{
    // Example: table Sinter with path "Process/Cooling/CoolP1/Temp" gives
    // "materialListProgramSinterProcessCoolingCoolP1Temp"; replace with an empty string removes
    // each '/'.
    const QByteArray property =
        QByteArrayLiteral("materialListProgram") + table.name + QByteArray(member.path).replace('/', "");
    const QVariant packageValue = memberValue(package, property, member.kind);
    const QVariant installedValue = memberValue(installed, property, member.kind);
    // Both sides are read before the check, so one warning covers a property missing on either
    // object.
    if (!packageValue.isValid() || !installedValue.isValid()) {
        qWarning() << "ProgramKindComparison: no member" << property << "of the expected type";
        return true;
    }
    return valuesDiffer(packageValue, installedValue, member.kind);
}

} // namespace

bool ProgramKindComparison::differ(int kind, const QObject& package, const LocalisationMap& packageNames,
                                   const QObject& installed, const LocalisationMap& installedNames)
{
    const KindTable* table = kindTable(kind);
    // An unknown kind returns before any property is read, so no warning is logged for it.
    if (!table)
        return true;
    // Stops at the first differing row, so later rows are neither read nor warned about.
    for (const ComparedMember& member : *table->members) {
        // Names rows ignore both objects and compare only the maps passed in, through operator==
        // alone.
        const bool differs = member.kind == ValueKind::Names ? !(packageNames == installedNames)
                                                             : memberDiffers(*table, member, package, installed);
        if (differs)
            return true;
    }
    // Reached only when every row of the kind compared equal.
    return false;
}
