#pragma once

#include <QString>
#include <QVariant>

#include <ostream>
#include <vector>

namespace dataclasstest {

// The test's own transcription of the program kinds: for each kind its
// identity and one row per leaf key, with the key's preset (or fixed value),
// static limits and the facet accessors it offers. Written down from the
// kinds' member tables, not derived from the classes or their description.

enum class Kind
{
    Double,
    Dry,
    Press,
    Single,
    Sinter
};

enum class MemberType
{
    Flag,
    Integer,
    Real,
    Text,
    Localised
};

// The facet accessors a key may offer, in their order after the getter.
enum Facet : unsigned
{
    kNone = 0,
    kMinLen = 1u << 0,
    kMaxLen = 1u << 1,
    kMin = 1u << 2,
    kMax = 1u << 3,
    kPreset = 1u << 4,
    kFixed = 1u << 5,
    kReg = 1u << 6,
    kRegExp = 1u << 7
};

struct FacetName
{
    Facet facet;
    const char* suffix; // "_Min" and so on
};

// Every facet with its accessor suffix, in accessor order.
const std::vector<FacetName>& facetNames();

struct MemberRow
{
    int key;
    const char* path;   // below the kind node
    const char* suffix; // appended to "materialListProgram<Kind>"
    MemberType type;
    QVariant preset; // the fixed value where the key has _Fixed
    QVariant lower;  // minimum length for texts; invalid where none
    QVariant upper;  // maximum length for texts; invalid where none
    unsigned facets;
    const char* regExp = nullptr;
};

struct KindInfo
{
    Kind kind;
    const char* name; // the kind node's name, also the curve name
    const char* className;
    int classType;
    int nodeKey;
};

const std::vector<KindInfo>& kinds();
const KindInfo& kindInfo(Kind kind);

// The rows of a kind in ascending key order: the common group, then its own.
std::vector<MemberRow> memberRows(Kind kind);

// The value the row's facet accessor answers on a new object: the limits
// (or lengths), the pattern, or the preset (for _Preset, _Fixed and _Reg).
QVariant facetValue(const MemberRow& row, Facet facet);

// What the generated classes make of a member type: the property's meta
// type, the setter's argument type and the setter's parameter name.
int memberMetaType(MemberType type);
const char* setterArgument(MemberType type);
const char* setterParameter(MemberType type);

// The kind's first row of the type whose facets include all of `facets`.
MemberRow firstMember(Kind kind, MemberType type, unsigned facets = kNone);

// "materialListProgram<Kind><Suffix>"; for a localised name the name of the
// map (its property adds "Keys").
QString memberName(Kind kind, const MemberRow& row);
// The member name with its first letter in upper case, as accessors use it.
QString accessorStem(Kind kind, const MemberRow& row);
// The QML property of the row.
QString propertyName(Kind kind, const MemberRow& row);
// "Interfaces/DataInterface/Generated/<class>".
QString diagnosticSource(Kind kind);

// Test output: the kind's name.
void PrintTo(Kind kind, std::ostream* os);

} // namespace dataclasstest
