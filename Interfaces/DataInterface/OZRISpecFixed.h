#pragma once

#include <QRegExp>
#include <QString>

// The names that the data store expects in its schemas and data files: the
// document roots and their nodes, the collection keys under which a user
// keeps its materials and templates, the removed flag of repeated entries,
// and the patterns of schema type names (any namespace prefix or none, the
// whole name, case-sensitive). Static constants only, no state.
class OZRISpecFixed
{
public:
    static const QString mqsWellKnownEmptyString;
    static const QString mqsWellKnownXmlExtension;
    static const QString mqsWellKnownDesktopCollectionNode;
    static const QString mqsWellKnownDesktopNode;
    static const QString mqsWellKnownUserNode;
    static const QString mqsWellKnownSettingsNode;
    static const QString mqsWellKnownMaterialNode;
    static const QString mqsWellKnownMaterialTemplateNode;
    static const QString mqsMaterialCollection;
    static const QString mqsTemplateCollection;
    static const QString mqsSavedMaterialCode;
    static const QString mqsWellKnownProgramNode;
    static const QString mqsWellKnownProgramListNode;
    static const QString mqsWellKnownProgramChoiceNode;
    static const QString mqsWellKnownDesktopListNode;
    static const QString mqsWellKnownDesktopLinkNode;
    static const QString mqsWellKnownArrayEntryRemoved;

    // Document roots "Material" and "MaterialTemplate".
    static const QRegExp mqreMaterial;
    static const QRegExp mqreMaterialTemplate;
    // Schema types of the thresholds document, the desktop links and the
    // program choices of a template.
    static const QRegExp mqreOrigTypeThresholdElement;
    static const QString mqsSectionContextThresholdElement;
    static const QRegExp mqreOrigTypeLinkElement;
    static const QRegExp mqreOrigTypeSingleChoice;
    static const QRegExp mqreOrigTypeMultipleChoice;

    // Whole-name patterns of the internal types; any namespace prefix or none.
    // A base type of the first kind, a declared type of the other two.
    static const QString mqsInternalGradientTypePattern;
    static const QString mqsInternalPhaseDurationTypePattern;
    static const QString mqsInternalBooleanTypePattern;
};
