#pragma once

class LocalisationMap;
class QObject;

// The comparison of two programs of one kind for the factory-user update:
// each kind's compared members are a table of rows (path below the kind
// node, kind of value), read from the kind objects' current members through
// their properties ("materialListProgram" + kind name + the path without
// '/'). Whole numbers and flags count as changed when unequal, texts when not
// equal character for character, gradients when not exactly equal, and the
// localised names by LocalisationMap::operator== (a map with its error flag
// differs from every map). Members outside the tables are never compared.
class ProgramKindComparison
{
public:
    // True when any compared member of the kind (ENUM_LIST_PROGRAM) differs
    // between the two kind objects; names are their localised names. A
    // kind outside the five, or a row that the objects cannot answer with
    // a value of the row's kind, counts as a difference.
    static bool differ(int kind, const QObject& package, const LocalisationMap& packageNames,
                       const QObject& installed, const LocalisationMap& installedNames);
};
