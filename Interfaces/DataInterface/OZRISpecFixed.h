#pragma once

#include <QString>

// The names that the data store expects in its schemas and data files: the
// top node of a user document, the root of the settings document and the
// patterns of the schema types whose values the XML writer leaves out. Static
// constants only, no state.
class OZRISpecFixed
{
public:
    static const QString mqsWellKnownUserNode;
    static const QString mqsWellKnownSettingsNode;

    // Whole-name patterns of the internal types; any namespace prefix or none.
    // A base type of the first kind, a declared type of the other two.
    static const QString mqsInternalGradientTypePattern;
    static const QString mqsInternalPhaseDurationTypePattern;
    static const QString mqsInternalBooleanTypePattern;
};
