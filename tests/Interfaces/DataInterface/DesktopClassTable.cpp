/*
 * Holds the test's member tables for the desktop, the link and the desktop collection. It also
 * holds the helpers that derive, from the table rows, the names of the classes' accessors and the
 * values their facet accessors answer. desktopMemberRows chooses a table by class.
 * desktopAccessorStem and desktopFacetValue work on one row. desktopMethodNames walks a table
 * twice: once for the getters with their facets, then once for the setters. The class list is
 * indexed by the enum value, so its order must follow DesktopClass.
 */
#include "tests/Interfaces/DataInterface/DesktopClassTable.h"

#include <QStringList>

namespace dataclasstest {

namespace {

// Short aliases that keep each table row on few lines.
constexpr MemberType Flag = MemberType::Flag;
constexpr MemberType Integer = MemberType::Integer;
constexpr MemberType Text = MemberType::Text;
constexpr MemberType Localised = MemberType::Localised;

// kEmpty is a null QString, the preset of empty texts. kZero is the text "0" used by presentation
// rows.
const QString kEmpty;
const QString kZero = QStringLiteral("0");

// clang-format off
const std::vector<DesktopMemberRow> kDesktopRows = {
    {63, "Desktop/@ContextFile", "desktop_Extended_ContextFile", Text, kEmpty, {}, {}, kPreset},
    {64, "Desktop/@ContextFileRemoved", "desktop_Extended_ContextFileRemoved", Flag, false, {}, {}, kPreset},
    {62, "Desktop/@ContextPath", "desktop_Extended_ContextPath", Text, kEmpty, {}, {}, kPreset},
    {0, "Desktop/Description/Access/HideEnable", "desktopDescriptionAccessHideEnable", Flag, false, {}, {}, kNone},
    {1, "Desktop/Description/Access/Local", "isOverlayDesktopUser", Flag, false, {}, {}, kNone},
    {2, "Desktop/Description/Access/Password", "desktopDescriptionAccessPassword", Text, kEmpty, {}, {}, kPreset},
    {3, "Desktop/Description/Access/ReadOnly", "desktopDescriptionAccessReadOnly", Flag, false, {}, {}, kNone},
    {4, "Desktop/Description/Access/Visible", "desktopDescriptionAccessVisible", Flag, true, {}, {}, kPreset},
    {5, "Desktop/Description/Access/inTrash", "desktopDescriptionAccessinTrash", Flag, false, {}, {}, kPreset},
    {10, "Desktop/Description/Identification/Code", "desktopDescriptionIdentificationCode", Text, kEmpty, 1, 100,
     kMinLen | kMaxLen | kRegExp, kDesktopCodePattern},
    {9, "Desktop/Description/Identification/Loc", "desktopDescriptionIdentificationLocKeys", Localised, {}, {}, {},
     kNone},
    {11, "Desktop/Description/Identification/Version", "desktopDescriptionIdentificationVersion", Text,
     QStringLiteral("0.0.0.0"), {}, {}, kPreset | kRegExp, kDesktopVersionPattern},
    {13, "Desktop/Description/Note", "desktopDescriptionNote", Text, kEmpty, 0, 1000, kMinLen | kMaxLen | kPreset},
    {14, "Desktop/Description/Presentation/Background", "desktopDescriptionPresentationBackground", Text, kZero, {}, {},
     kPreset},
    {15, "Desktop/Description/Presentation/Colour", "desktopDescriptionPresentationColour", Text, kZero, {}, {},
     kPreset},
    {16, "Desktop/Description/Presentation/Colour2", "desktopDescriptionPresentationColour2", Text, kZero, {}, {},
     kPreset},
    {17, "Desktop/Description/Presentation/Colour3", "desktopDescriptionPresentationColour3", Text, kZero, {}, {},
     kPreset},
    {18, "Desktop/Description/Presentation/Colour4", "desktopDescriptionPresentationColour4", Text, kZero, {}, {},
     kPreset},
    {19, "Desktop/Description/Presentation/Icon", "desktopDescriptionPresentationIcon", Text, kZero, {}, {}, kPreset},
    {20, "Desktop/Description/Presentation/Order", "desktopDescriptionPresentationOrder", Integer, 0, 0, {},
     kMin | kPreset | kReg},
    {56, "Desktop/Selected/Material", "desktopSelectedMaterial", Text, kEmpty, 0, 100,
     kMinLen | kMaxLen | kPreset | kRegExp, kDesktopSelectionPattern},
    {57, "Desktop/Selected/Program", "desktopSelectedProgram", Text, kEmpty, 0, 100,
     kMinLen | kMaxLen | kPreset | kRegExp, kDesktopSelectionPattern},
    {58, "Desktop/Selected/RCode", "desktopSelectedRCode", Text, kEmpty, 0, 100, kMinLen | kMaxLen | kPreset | kRegExp,
     kDesktopSelectionPattern},
    {59, "Desktop/Selected/User", "desktopSelectedUser", Text, kEmpty, 0, 100, kMinLen | kMaxLen | kPreset | kRegExp,
     kDesktopSelectionPattern},
};

// A Localised row has no preset and no limits. Here the presentation colour is an Integer with
// minimum 0, while the desktop's colours are texts. This row and desktop row 1 share the property
// name isOverlayDesktopUser, so both give the same accessor stem.
const std::vector<DesktopMemberRow> kLinkRows = {
    {53, "Desktop/List/Link/ArrayEntryRemoved", "desktopListLinkArrayEntryRemoved", Flag, false, {}, {}, kNone},
    {23, "Desktop/List/Link/Description/Access/HideEnable", "desktopListLinkDescriptionAccessHideEnable", Flag, false,
     {}, {}, kNone},
    {24, "Desktop/List/Link/Description/Access/Local", "isOverlayDesktopUser", Flag, false, {}, {}, kNone},
    {25, "Desktop/List/Link/Description/Access/Password", "desktopListLinkDescriptionAccessPassword", Text, kEmpty, {},
     {}, kPreset},
    {26, "Desktop/List/Link/Description/Access/ReadOnly", "desktopListLinkDescriptionAccessReadOnly", Flag, false, {},
     {}, kNone},
    {27, "Desktop/List/Link/Description/Access/Visible", "desktopListLinkDescriptionAccessVisible", Flag, true, {}, {},
     kPreset},
    {28, "Desktop/List/Link/Description/Access/inTrash", "desktopListLinkDescriptionAccessinTrash", Flag, false, {}, {},
     kPreset},
    {33, "Desktop/List/Link/Description/Identification/Code", "desktopListLinkDescriptionIdentificationCode", Text,
     kEmpty, 1, 100, kMinLen | kMaxLen | kRegExp, kDesktopCodePattern},
    {32, "Desktop/List/Link/Description/Identification/Loc", "desktopListLinkDescriptionIdentificationLocKeys",
     Localised, {}, {}, {}, kNone},
    {34, "Desktop/List/Link/Description/Identification/Version", "desktopListLinkDescriptionIdentificationVersion", Text,
     QStringLiteral("0.0.0.0"), {}, {}, kPreset | kRegExp, kDesktopVersionPattern},
    {36, "Desktop/List/Link/Description/Note", "desktopListLinkDescriptionNote", Text, kEmpty, 0, 1000,
     kMinLen | kMaxLen | kPreset},
    {37, "Desktop/List/Link/Description/Presentation/Background", "desktopListLinkDescriptionPresentationBackground",
     Text, kZero, {}, {}, kPreset},
    {38, "Desktop/List/Link/Description/Presentation/Colour", "desktopListLinkDescriptionPresentationColour", Integer,
     0, 0, {}, kMin | kPreset | kReg},
    {39, "Desktop/List/Link/Description/Presentation/Icon", "desktopListLinkDescriptionPresentationIcon", Text, kZero,
     {}, {}, kPreset},
    {40, "Desktop/List/Link/Description/Presentation/Icon2", "desktopListLinkDescriptionPresentationIcon2", Text, kZero,
     {}, {}, kPreset},
    {41, "Desktop/List/Link/Description/Presentation/Icon3", "desktopListLinkDescriptionPresentationIcon3", Text, kZero,
     {}, {}, kPreset},
    {42, "Desktop/List/Link/Description/Presentation/Icon4", "desktopListLinkDescriptionPresentationIcon4", Text, kZero,
     {}, {}, kPreset},
    {43, "Desktop/List/Link/Description/Presentation/Order", "desktopListLinkDescriptionPresentationOrder", Integer, 0,
     0, {}, kMin | kPreset | kReg},
    {46, "Desktop/List/Link/Resource/ExtName", "desktopListLinkResourceExtName", Text, kEmpty, {}, {}, kPreset},
    {47, "Desktop/List/Link/Resource/ExtOrigin", "desktopListLinkResourceExtOrigin", Text, kEmpty, {}, {}, kPreset},
    {48, "Desktop/List/Link/Resource/Modified", "desktopListLinkResourceModified", Text, kEmpty, {}, {}, kPreset},
    {49, "Desktop/List/Link/Resource/Orig", "desktopListLinkResourceOrig", Text, kEmpty, {}, {}, kNone},
    {50, "Desktop/List/Link/Resource/Path", "desktopListLinkResourcePath", Text, kEmpty, {}, {}, kNone},
    {51, "Desktop/List/Link/Resource/Type", "desktopListLinkResourceType", Text, kEmpty, {}, {}, kNone},
};

// The selected desktop uses the code pattern with lengths 1 to 100. One leading character plus
// {0,99} more makes the same 100-character limit.
const std::vector<DesktopMemberRow> kCollectionRows = {
    {69, "DesktopCollection/@ContextFile", "desktopCollection_Extended_ContextFile", Text, kEmpty, {}, {}, kPreset},
    {70, "DesktopCollection/@ContextFileRemoved", "desktopCollection_Extended_ContextFileRemoved", Flag, false, {}, {},
     kPreset},
    {68, "DesktopCollection/@ContextPath", "desktopCollection_Extended_ContextPath", Text, kEmpty, {}, {}, kPreset},
    {65, "DesktopCollection/Selected/Desktop", "desktopCollectionSelectedDesktop", Text, kEmpty, 1, 100,
     kMinLen | kMaxLen | kPreset | kRegExp, kDesktopCodePattern},
};
// clang-format on

QString upperFirst(const QString& name)
{
    // An empty name gives an empty result, since left(1) and mid(1) are then empty.
    return name.left(1).toUpper() + name.mid(1);
}

} // namespace

// The raw-string delimiter p keeps the parentheses and backslashes literal. The selection
// pattern's empty first alternative is what accepts an empty selection.
const char* const kDesktopCodePattern = R"p([A-Za-z0-9_-]([A-Za-z0-9 (\)\#\+\-_.]){0,99})p";
const char* const kDesktopVersionPattern = R"p([0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3})p";
const char* const kDesktopSelectionPattern = R"p((|[A-Za-z0-9_]([A-Za-z0-9 (\)\#\+\-_]){0,99}))p";

const std::vector<DesktopClassInfo>& desktopClasses()
{
    // The entry order must match the enum values, because desktopClassInfo indexes this vector by
    // the enum. The properties field equals each table's row count: 24, 24 and 4.
    static const std::vector<DesktopClassInfo> all = {
        {DesktopClass::Desktop, "AutoGenIf_Desktop", 9, 24, 100,
         "Interfaces/DataInterface/Generated/AutoGenIf_Desktop"},
        {DesktopClass::Link, "AutoGenIf_Link", 1, 24, 86, "Interfaces/DataInterface/Generated/AutoGenIf_Link"},
        {DesktopClass::Collection, "AutoGenIf_DesktopCollection", 10, 4, 23,
         "Interfaces/DataInterface/Generated/AutoGenIf_DesktopCollection"},
    };
    return all;
}

const DesktopClassInfo& desktopClassInfo(DesktopClass cls)
{
    // at() throws for a value outside the three entries instead of reading past the end.
    return desktopClasses().at(static_cast<size_t>(cls));
}

const std::vector<DesktopMemberRow>& desktopMemberRows(DesktopClass cls)
{
    switch (cls) {
    case DesktopClass::Desktop:
        return kDesktopRows;
    case DesktopClass::Link:
        return kLinkRows;
    case DesktopClass::Collection:
        break;
    }
    // Reached only for Collection, after the break.
    return kCollectionRows;
}

QString desktopAccessorStem(const DesktopMemberRow& row)
{
    const QString property = QString::fromLatin1(row.property);
    // For a localised row, chopped(4) drops "Keys". For example,
    // desktopDescriptionIdentificationLocKeys becomes DesktopDescriptionIdentificationLoc.
    return upperFirst(row.type == MemberType::Localised ? property.chopped(4) : property);
}

QVariant desktopFacetValue(const DesktopMemberRow& row, Facet facet)
{
    // Lengths and limits share lower and upper. The Order row with kMin answers lower, which is 0.
    switch (facet) {
    case kMinLen:
    case kMin:
        return row.lower;
    case kMaxLen:
    case kMax:
        return row.upper;
    case kRegExp:
        return QString::fromLatin1(row.regExp);
    default:
        // Every other facet, kPreset and kReg included, answers the preset.
        return row.preset;
    }
}

QStringList desktopMethodNames(DesktopClass cls)
{
    // The eight data operations come first, in this order, before any accessor.
    QStringList names = {"boxIntoClassMemberFromDataObject", "boxOutOfClassMemberToDataObject", "resetJson",
                         "copyFrom", "undoJson", "undo", "doValidateDataObject", "doValidateClassMembers"};
    for (const DesktopMemberRow& row : desktopMemberRows(cls)) {
        const QString getter = QStringLiteral("get") + desktopAccessorStem(row);
        if (row.type == MemberType::Localised) {
            // A localised name has two getters of the same name, followed by the key-list getter.
            names << getter << getter << getter + QStringLiteral("Keys");
            continue;
        }
        names << getter;
        // One name per facet bit set in the row that has an entry in facetNames(). The name is the
        // getter plus that entry's suffix.
        for (const FacetName& facet : facetNames()) {
            if ((row.facets & facet.facet) != 0)
                names << getter + QLatin1String(facet.suffix);
        }
    }
    // A second pass, so that all setters follow all getters.
    for (const DesktopMemberRow& row : desktopMemberRows(cls)) {
        const QString stem = desktopAccessorStem(row);
        // A localised name adds two setters of the same name, then rem and dump. Every other row
        // adds one setter. For the collection this gives 8 operations, 4 getters, 7 facet names
        // and 4 setters, which is 23.
        if (row.type == MemberType::Localised)
            names << QStringLiteral("set") + stem << QStringLiteral("set") + stem << QStringLiteral("rem") + stem
                  << QStringLiteral("dump") + stem;
        else
            names << QStringLiteral("set") + stem;
    }
    return names;
}

// Google Test finds this overload through argument-dependent lookup and prints the class name, for
// example in parameterised test output.
void PrintTo(DesktopClass cls, std::ostream* os)
{
    *os << desktopClassInfo(cls).className;
}

} // namespace dataclasstest
