#pragma once

#include "tests/Interfaces/DataInterface/ProgramKindTable.h"

#include <QString>
#include <QVariant>

#include <ostream>
#include <vector>

namespace dataclasstest {

// The test's own transcription of the member tables of the desktop, the
// link and the desktop collection (their QML tables list the same
// properties, types, presets and facets), written down from the tables, not
// derived from the classes or their description. The rows stand in the order of the tables: the processing
// order of every data operation and the declaration order of the
// properties and accessors.

enum class DesktopClass
{
    Desktop,
    Link,
    Collection
};

struct DesktopMemberRow
{
    int key;
    const char* path;     // the key table's path
    const char* property; // the QML property (for a localised name its key-list property)
    MemberType type;
    QVariant preset;
    QVariant lower; // minimum length for texts; invalid where none
    QVariant upper; // maximum length for texts; invalid where none
    unsigned facets;
    const char* regExp = nullptr;
};

struct DesktopClassInfo
{
    DesktopClass cls;
    const char* className;
    int classType;
    int properties;
    int methods;
    const char* source; // the diagnostic source
};

// The three patterns of the tables.
extern const char* const kDesktopCodePattern;
extern const char* const kDesktopVersionPattern;
extern const char* const kDesktopSelectionPattern;

const std::vector<DesktopClassInfo>& desktopClasses();
const DesktopClassInfo& desktopClassInfo(DesktopClass cls);
const std::vector<DesktopMemberRow>& desktopMemberRows(DesktopClass cls);

// The row's accessor stem: the property with its first letter in upper case,
// for a localised name without the ending "Keys".
QString desktopAccessorStem(const DesktopMemberRow& row);
// The value the row's facet accessor answers: the limits (or lengths), the
// pattern, or the preset (for _Preset and _Reg).
QVariant desktopFacetValue(const DesktopMemberRow& row, Facet facet);
// The accessors of the class in declaration order: the eight data
// operations, then per row its getters with their facets, then per row its
// setters (by name; a localised name's two getters and setters twice).
QStringList desktopMethodNames(DesktopClass cls);

void PrintTo(DesktopClass cls, std::ostream* os);

} // namespace dataclasstest
