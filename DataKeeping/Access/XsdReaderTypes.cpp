#include "DataKeeping/Access/XsdReader.h"

#include "DataKeeping/Access/XsdTagExpressions.h"

#include <QDomNode>

#include <climits>

namespace {

// A facet bound as a decimal int; a text that is no decimal integer
// (blanks around it aside) counts as 0.
int decimalValue(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

// A name of the numeric, boolean or string family is a built-in type: its
// number and storage class come from the maps. Any other name (also the
// built-in types of no family) names a named type: false.
bool XsdReader::classifyType(const QString& typeName, int& dataType, int& storage, const QDomNode& where)
{
    QString name;
    if (mpTags->builtInType(typeName, mbStripPrefix ? 2 : 1, name)) {
        const auto number = mqmapDataTypeProcessing.constFind(name);
        dataType = number == mqmapDataTypeProcessing.constEnd() ? int(DT_NONE) : number.value();
        if (number == mqmapDataTypeProcessing.constEnd())
            warnAt(QStringLiteral("unmatched N_DATA_TYPE_PROCESSING"), mqsXsdBaseTag + QLatin1Char('/') + typeName,
                   where, __LINE__);
        storage = storageOf(typeName, false, where);
        return true;
    }
    dataType = DT_NONE;
    storage = IDR_NONE;
    return false;
}

// The storage class of a type name with its prefix removed; -1 for a name
// that is not in the map, reported unless quiet.
int XsdReader::storageOf(const QString& typeName, bool quiet, const QDomNode& where)
{
    const int colon = typeName.indexOf(mqsXsdXmlnsDelimiterTag);
    const QString name = colon > 0 ? typeName.mid(colon + 1) : typeName;
    const auto storage = mqmapInternalDataPresentation.constFind(name);
    if (storage != mqmapInternalDataPresentation.constEnd())
        return storage.value();
    if (!quiet)
        warnAt(QStringLiteral("unmatched N_INTERNAL_DATA_REPRESENTATION"), mqsXsdBaseTag + QLatin1Char('/') + typeName,
               where, __LINE__);
    return IDR_NONE;
}

// A named complex or simple type goes to the named-type table. Of an
// anonymous one only the converted restriction reaches the declaration
// that holds it: its keys are copied into target.
void XsdReader::addType(QJsonObject& target, const QString& tag, QJsonObject& node, const QDomNode& where)
{
    if (node.contains(mqsXsdNameTag)) {
        registerType(target, node, where);
        return;
    }
    if (node.contains(mqsContextRestrictionTag)) {
        const QJsonObject restriction = node.value(mqsContextRestrictionTag).toObject();
        bool copied = false;
        for (auto it = restriction.constBegin(); it != restriction.constEnd(); ++it) {
            if (target.contains(it.key())) {
                warnAt(QStringLiteral("double tag"), mqsContextRestrictionTag + it.key(), where, __LINE__);
                continue;
            }
            target.insert(it.key(), it.value());
            copied = true;
        }
        if (copied)
            node.remove(mqsContextRestrictionTag);
        else
            warn(mqsContextRestrictionTag, QStringLiteral("algorithmic mistake"), __LINE__);
    } else if (!node.isEmpty()) {
        warnAt(QStringLiteral("unimplemented tags"), tag, where, __LINE__);
    }
    if (node.contains(mqsContextBaseType) && !target.contains(mqsContextBaseType))
        target[mqsContextBaseType] = node.value(mqsContextBaseType);
}

// target is the object of the enclosing type definition.
void XsdReader::addRestriction(QJsonObject& target, const QString& tag, QJsonObject& node, const QDomNode& where)
{
    if (!node.contains(mqsXsdBaseTag)) {
        warnAt(QStringLiteral("unresolved"), tag, where, __LINE__);
        target[tag] = node;
        return;
    }
    const QString base = node.value(mqsXsdBaseTag).toString();
    int dataType = DT_NONE;
    int storage = IDR_NONE;
    if (classifyType(base, dataType, storage, where))
        convertFacets(target, base, dataType, node, false, where);
    else
        restrictNamedBase(target, base, node, where);
}

// The base type's content comes first; the derived type's facets only
// fill the gaps of the base's restriction.
void XsdReader::restrictNamedBase(QJsonObject& target, const QString& base, QJsonObject& node, const QDomNode& where)
{
    referenceType(target, base, where);
    target[mqsContextBaseType] = base;
    target[mqsContextOrigType] = base;
    target[mqsContextStorage] = IDR_NONE;
    target[mqsContextDataType] = DT_NONE;

    QJsonObject converted;
    convertFacets(converted, base, DT_NONE, node, true, where);
    const QJsonObject added = converted.value(mqsContextRestrictionTag).toObject();
    if (!target.contains(mqsContextRestrictionTag)) {
        target[mqsContextRestrictionTag] = added;
        return;
    }
    QJsonObject restriction = target.value(mqsContextRestrictionTag).toObject();
    for (auto it = added.constBegin(); it != added.constEnd(); ++it) {
        if (it.key() != mqsXsdBaseTag && !restriction.contains(it.key()))
            restriction.insert(it.key(), it.value());
    }
    target[mqsContextRestrictionTag] = restriction;
}

// Converts the raw facets of a restriction into target["@restriction"]. An
// enumeration makes the restriction itself the result, its other facets
// left raw.
void XsdReader::convertFacets(QJsonObject& target, const QString& base, int dataType, QJsonObject& node, bool quiet,
                              const QDomNode& where)
{
    QJsonObject facets;
    for (const QString& key : node.keys()) {
        if (key == mqsXsdBaseTag)
            continue;
        if (key == mqsContextEnumerationTag) {
            node[mqsContextOrigType] = base;
            node[mqsContextStorage] = storageOf(base, false, where);
            node[mqsContextDataType] = dataType;
            node.remove(mqsXsdBaseTag);
            target[mqsContextRestrictionTag] = node;
            return;
        }
        const QJsonValue facet = node.value(key);
        const QJsonObject facetNode = facet.toObject();
        const bool converted = facet.isObject() && facetNode.contains(mqsXsdValueTag) &&
                               convertFacet(facets, key, facetNode.value(mqsXsdValueTag).toString(), where);
        if (!converted)
            warnAt(QStringLiteral("unresolved"), base + QLatin1Char('/') + key, where, __LINE__);
    }
    facets[mqsContextOrigType] = base;
    facets[mqsContextStorage] = storageOf(base, quiet, where);
    facets[mqsContextDataType] = dataType;
    target[mqsContextRestrictionTag] = facets;
}

// One facet into its context key; false for a facet this reader does not
// know. The exclusive bounds move by one, without passing the int range.
bool XsdReader::convertFacet(QJsonObject& facets, const QString& key, const QString& value, const QDomNode& where)
{
    if (key == mqsXsdMinInclusiveTag || key == mqsXsdMinLengthTag) {
        facets[mqsContextMinLengthOrValue] = decimalValue(value);
    } else if (key == mqsXsdMaxInclusiveTag || key == mqsXsdMaxLengthTag) {
        facets[mqsContextMaxLengthOrValue] = decimalValue(value);
    } else if (key == mqsXsdMinExclusiveTag) {
        const int bound = decimalValue(value);
        facets[mqsContextMinLengthOrValue] = bound == INT_MAX ? bound : bound + 1;
    } else if (key == mqsXsdMaxExclusiveTag) {
        const int bound = decimalValue(value);
        facets[mqsContextMaxLengthOrValue] = bound == INT_MIN ? bound : bound - 1;
    } else if (key == mqsXsdLengthTag || key == mqsXsdTotalDigitsTag) {
        facets[mqsContextExactLength] = decimalValue(value);
    } else if (key == mqsXsdFractionDigitsTag) {
        facets[mqsContextFractionDigits] = decimalValue(value);
    } else if (mpTags->mqregpPatternTag.exactMatch(key)) {
        facets[mqsContextPattern] = value;
    } else if (key == mqsXsdWhiteSpaceTag) {
        const auto processing = mqmapWhiteSpace.constFind(value);
        if (processing == mqmapWhiteSpace.constEnd())
            warnAt(QStringLiteral("unmatched N_WHITE_SPACE_PROCESSING"), key + QLatin1Char('/') + value, where,
                   __LINE__);
        facets[mqsContextWhiteSpace] =
            processing == mqmapWhiteSpace.constEnd() ? int(WS_UNDEFINED) : processing.value();
    } else {
        return false;
    }
    return true;
}

// The key of a type name: its own schema key for a name without prefix,
// the schema key of the earlier file whose target namespace the prefix is
// declared for otherwise.
void XsdReader::typeKey(QString& key, const QString& typeName, const QDomNode& where)
{
    QRegExp& prefixed = mpTags->mqregpPrefixedName;
    if (prefixed.exactMatch(typeName)) {
        const QString declaration = mqsXsdXmlnsTag + mqsXsdXmlnsDelimiterTag + prefixed.cap(1);
        const auto space = mqmapNamespaceDeclarations.constFind(declaration);
        if (space != mqmapNamespaceDeclarations.constEnd()) {
            const auto schemaKey = mpNamespaceTable->constFind(space.value());
            if (schemaKey != mpNamespaceTable->constEnd()) {
                key = mqsContextTypedefTag + schemaKey.value() + prefixed.cap(2);
                return;
            }
        }
        warnAt(QStringLiteral("unresolved reference"), typeName, where, __LINE__);
    }
    key = mqsContextTypedefTag + *mpSchemaKey + typeName;
}

// A named type is registered after its content has been walked, so it
// cannot find itself in the table while it is read.
void XsdReader::registerType(QJsonObject& target, QJsonObject& content, const QDomNode& where)
{
    const QString key = mqsContextTypedefTag + *mpSchemaKey + content.take(mqsXsdNameTag).toString();
    if (mpSchemaKey->isEmpty() || mpTypeTable->contains(key)) {
        warnAt(QStringLiteral("double extended reference"), key, where, __LINE__);
        target[key] = content;
        return;
    }
    mpTypeTable->insert(key, content);
    if (mbRecordImports)
        target[key] = mqsContextReducedHint;
}

// A known named type is merged into node; an unknown one, or one beyond
// the expansion limit, leaves node an open reference.
void XsdReader::referenceType(QJsonObject& node, const QString& typeName, const QDomNode& where)
{
    QString key;
    typeKey(key, typeName, where);
    const auto content = mpTypeTable->constFind(key);
    if (content != mpTypeTable->constEnd() && withinExpansionLimit(content.value()))
        mergeInto(node, content.value());
    else
        openReference(node, key);
}

void XsdReader::openReference(QJsonObject& node, const QString& key)
{
    node[mqsContextReferenceTag] = key;
    node[mqsContextRefResolvedTag] = false;
    ++miOpenReferences;
}

// Copies the keys target lacks; documentation texts of both are joined,
// any other key present on both sides keeps target's value.
void XsdReader::mergeInto(QJsonObject& target, const QJsonObject& source)
{
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        if (!target.contains(it.key())) {
            target.insert(it.key(), it.value());
        } else if (it.key() == mqsContextDocNote) {
            const QString own = target.value(it.key()).toString();
            const QString other = it.value().toString();
            target[it.key()] = own.isEmpty() ? other : other.isEmpty() ? own : own + QLatin1Char('\n') + other;
        } else {
            warn(mqsCurrentFile, mqsContextReferenceTag + it.key() + QStringLiteral(" double tag"), __LINE__);
        }
    }
}

// Every node that names a type receives a copy of its content, so a few
// types that each name the next one several times expand into a tree of
// exponential size. The values copied during one read are counted; once
// they pass kMaxExpandedValues no further type is copied (reported once).
bool XsdReader::withinExpansionLimit(const QJsonObject& content)
{
    if (miExpandedValues <= kMaxExpandedValues)
        miExpandedValues += countValues(content, kMaxExpandedValues - miExpandedValues + 1);
    if (miExpandedValues <= kMaxExpandedValues)
        return true;
    if (!mbExpansionReported) {
        mbExpansionReported = true;
        error(mqsCurrentFile, QStringLiteral("type expansion too large"), __LINE__);
    }
    return false;
}

// The number of values in node and below; stops counting once limit is
// reached.
int XsdReader::countValues(const QJsonObject& node, int limit)
{
    int count = 0;
    for (auto it = node.constBegin(); it != node.constEnd() && count < limit; ++it) {
        ++count;
        if (it.value().isObject())
            count += countValues(it.value().toObject(), limit - count);
        else if (it.value().isArray())
            count += it.value().toArray().size();
    }
    return count;
}
