/*
 * Holds the engine's shared constants as C++17 inline static members, so all translation units
 * share one instance of each string, and classes deriving from XParseWorkTags, as GenericValidator
 * does, name them without qualification. The enums number the white-space rules, the XSD data
 * types and the storage kinds that XValueDescriptor keeps in plain int fields and switches on.
 * Because those fields hold the numbers themselves, inserting or reordering an enumerator
 * renumbers every later value.
 */
#pragma once

#include <QChar>
#include <QString>

// The engine's static vocabulary: XSD words, context keys and the value
// numbers of storage kinds, data types and white-space rules.
class XsdEnumTypes
{
public:
    // WS_UNDEFINED is -1, so preserve, replace and collapse take 0, 1 and 2; assign stores the
    // number given under @wsproc in miWhiteSpace.
    enum N_WHITE_SPACE_PROCESSING { WS_UNDEFINED = -1, WS_PRESERVE, WS_REPLACE, WS_COLLAPSE };
    // DT_NONE is 0 and the others count up in this order; clampToBaseType narrows bounds for every
    // integer kind here except DT_INTEGER, DT_INT, DT_LONG and DT_UNSIGNEDLONG, which it leaves as
    // they are.
    enum N_DATA_TYPE_PROCESSING {
        DT_NONE = 0,
        DT_DECIMAL,
        DT_INTEGER,
        DT_NEGATIVEINTEGER,
        DT_NONNEGATIVEINTEGER,
        DT_NONPOSITIVEINTEGER,
        DT_POSITIVEINTEGER,
        DT_BYTE,
        DT_UNSIGNEDBYTE,
        DT_SHORT,
        DT_UNSIGNEDSHORT,
        DT_INT,
        DT_UNSIGNEDINT,
        DT_LONG,
        DT_UNSIGNEDLONG,
        DT_DOUBLE,
        DT_FLOAT,
        DT_BOOLEAN,
        DT_STRING
    };
    // IDR_NONE is -1, then string 0, bool 1, int 2 and double 3; XValueDescriptor::check picks its
    // checker from these four and handles any other number as unassigned storage.
    enum N_INTERNAL_DATA_REPRESENTATION { IDR_NONE = -1, IDR_STRING, IDR_BOOL, IDR_INT, IDR_DOUBLE };
};

class XParseWorkTags : public XsdEnumTypes
{
public:
    XParseWorkTags() = default;

    // Every context key below begins with this character.
    inline static const QChar mqsContextPrefix = QLatin1Char('@');
    inline static const QChar mqsContextXMLKeyDelimeter = QLatin1Char('/');
    inline static const QChar mqsXsdXmlnsDelimiterTag = QLatin1Char(':');

    inline static const QString mqsContextPath = QStringLiteral("@ContextPath");
    inline static const QString mqsContextFile = QStringLiteral("@ContextFile");
    inline static const QString mqsContextFileRemoved = QStringLiteral("@ContextFileRemoved");
    inline static const QString mqsContextSchemaTag = QStringLiteral("@schema");
    inline static const QString mqsContextRestrictionTag = QStringLiteral("@restriction");
    inline static const QString mqsContextSingle = QStringLiteral("@single");
    inline static const QString mqsContextOrdered = QStringLiteral("@ordered");
    inline static const QString mqsContextBaseType = QStringLiteral("@baseType");
    inline static const QString mqsContextOrigType = QStringLiteral("@origType");
    inline static const QString mqsContextNode = QStringLiteral("@node");
    // @doc and @trunk are the only facet keys that XValueDescriptor::assign takes without marking
    // the descriptor as assigned.
    inline static const QString mqsContextDocNote = QStringLiteral("@doc");
    inline static const QString mqsContextDocTrunk = QStringLiteral("@trunk");
    inline static const QString mqsContextArray = QStringLiteral("@array");
    inline static const QString mqsContextAttributes = QStringLiteral("@attribute");
    inline static const QString mqsContextOptional = QStringLiteral("@optional");
    inline static const QString mqsContextStorage = QStringLiteral("@storage");
    inline static const QString mqsContextDataType = QStringLiteral("@dataType");
    inline static const QString mqsContextWhiteSpace = QStringLiteral("@wsproc");
    inline static const QString mqsContextPreset = QStringLiteral("@preset");
    inline static const QString mqsContextFixed = QStringLiteral("@fixed");
    inline static const QString mqsContextEnumerationTag = QStringLiteral("@enumeration");
    inline static const QString mqsContextPattern = QStringLiteral("@regexp");
    // @min and @max hold length bounds under string storage and value bounds under int and double
    // storage, as the XValueDescriptor checks read them.
    inline static const QString mqsContextMinLengthOrValue = QStringLiteral("@min");
    inline static const QString mqsContextMaxLengthOrValue = QStringLiteral("@max");
    // Occurrence counts, kept apart from the length and value bounds of @min and @max.
    inline static const QString mqsContextMinOccurs = QStringLiteral("@minCount");
    inline static const QString mqsContextMaxOccurs = QStringLiteral("@maxCount");
    inline static const QString mqsContextExactLength = QStringLiteral("@exact");
    inline static const QString mqsContextFractionDigits = QStringLiteral("@fraction");

    inline static const QString mqsUnknownOrigType = QStringLiteral("-unknown-");
    inline static const QString mqsXsdTargetNamespaceTag = QStringLiteral("targetNamespace");
    inline static const QString mqsXsdXmlnsTag = QStringLiteral("xmlns");
    inline static const QString mqsContextArbitraryTargetNSpace = QStringLiteral("ns");
    inline static const QString mqsXsdBaseSupportInstanceURINSpace = QStringLiteral("xsi");
    // The standard XML Schema instance namespace, paired with the xsi prefix above.
    inline static const QString mqsXsdBaseSupportInstanceURI =
        QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    inline static const QString mqsXsdSchemaLocationTag = QStringLiteral("schemaLocation");
    // The leading space is part of the value.
    inline static const QString mqsXsdBaseXSIFile = QStringLiteral(" file:");
};
