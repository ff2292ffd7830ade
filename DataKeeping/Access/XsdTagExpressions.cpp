/*
 * Hands each thread a reusable set of tag expressions and classifies type names against the three
 * type-family expressions. forPrefix keeps one set per thread in a thread_local shared pointer and
 * builds a new one only when the prefix or the stripping mode differs from the kept set's. unbuilt
 * returns a separate set that is built once per thread. builtInType keeps its answers inside the
 * set, so a set handed on to the next reader also carries its classified names.
 */
#include "DataKeeping/Access/XsdTagExpressions.h"

#include <memory>

namespace {

// Beyond this many classified names (a file of ever new names) the kept
// answers start again.
const int kMaxKeptTypeNames = 4096;

// The prefix pattern is the one variadic argument of the printf-style format, so each template's
// string conversion receives it.
QRegExp tagExpression(const char* tagTemplate, const QByteArray& prefix)
{
    return QRegExp(QString::asprintf(tagTemplate, prefix.constData()), Qt::CaseSensitive, QRegExp::RegExp);
}

} // namespace

std::shared_ptr<XsdTagExpressions> XsdTagExpressions::forPrefix(const QString& prefix, bool stripPrefix)
{
    // Both the prefix and the stripping mode are compared, because their patterns differ.
    thread_local std::shared_ptr<XsdTagExpressions> last;
    if (!last || last->mqsPrefix != prefix || last->mbStripPrefix != stripPrefix)
        last.reset(new XsdTagExpressions(prefix, stripPrefix));
    return last;
}

std::shared_ptr<XsdTagExpressions> XsdTagExpressions::unbuilt()
{
    // Built on the first call in each thread; every later caller in that thread gets this same
    // object, including its name cache.
    thread_local const std::shared_ptr<XsdTagExpressions> empty(new XsdTagExpressions);
    return empty;
}

XsdTagExpressions::XsdTagExpressions()
    : mqregpPrefixedName(mqregpXsdPrefix)
    , mbStripPrefix(false)
{}

XsdTagExpressions::XsdTagExpressions(const QString& prefix, bool stripPrefix)
    : mqregpPrefixedName(mqregpXsdPrefix)
    , mqsPrefix(prefix)
    , mbStripPrefix(stripPrefix)
{
    // Example: prefix "xs" gives "(xs:|)" when stripping, which accepts the prefixed or the bare
    // tag, and "xs:" otherwise. The stripping form adds a capture group, which is why classifyType
    // asks builtInType for capture 2 instead of 1 then.
    const QString escaped = QRegExp::escape(prefix);
    const QByteArray pattern =
        (stripPrefix ? QStringLiteral("(") + escaped + QStringLiteral(":|)") : escaped + QStringLiteral(":")).toUtf8();
    mqregpSchemaTag = tagExpression(mcztsTempReXsdSchemaTag, pattern);
    mqregpImportTag = tagExpression(mcztsTempReXsdImportTag, pattern);
    mqregpAnnotationTag = tagExpression(mcztsTempReXsdAnnotationTag, pattern);
    mqregpDocumentationTag = tagExpression(mcztsTempReXsdDocumentationTag, pattern);
    mqregpElementTag = tagExpression(mcztsTempReXsdElementTag, pattern);
    mqregpAttributeTag = tagExpression(mcztsTempReXsdAttributeTag, pattern);
    mqregpComplexTypeTag = tagExpression(mcztsTempReXsdComplexTypeTag, pattern);
    mqregpSimpleTypeTag = tagExpression(mcztsTempReXsdSimpleTypeTag, pattern);
    mqregpAllTag = tagExpression(mcztsTempReXsdAllTag, pattern);
    mqregpAnyTag = tagExpression(mcztsTempReXsdAnyTag, pattern);
    mqregpSequenceTag = tagExpression(mcztsTempReXsdSequenceTag, pattern);
    mqregpChoiceTag = tagExpression(mcztsTempReXsdChoiceTag, pattern);
    mqregpEnumerationTag = tagExpression(mcztsTempReXsdEnumerationTag, pattern);
    mqregpRestrictionTag = tagExpression(mcztsTempReXsdRestrictionTag, pattern);
    mqregpPatternTag = tagExpression(mcztsTempReXsdPatternTag, pattern);
    mqregpNumericTag = tagExpression(mcztsTempReXsdNumericTag, pattern);
    mqregpBooleanTag = tagExpression(mcztsTempReXsdBooleanTag, pattern);
    mqregpStringTag = tagExpression(mcztsTempReXsdStringTag, pattern);
}

bool XsdTagExpressions::builtInType(const QString& typeName, int nameCapture, QString& name)
{
    // The capture index is part of the key because the same name yields a different capture at
    // another index.
    const QPair<int, QString> key(nameCapture, typeName);
    auto kept = mqhashTypeNames.constFind(key);
    if (kept == mqhashTypeNames.constEnd()) {
        // The whole cache is dropped at the limit, not single entries.
        if (mqhashTypeNames.size() >= kMaxKeptTypeNames)
            mqhashTypeNames.clear();
        QString found;
        for (QRegExp* family : {&mqregpNumericTag, &mqregpBooleanTag, &mqregpStringTag}) {
            if (family->exactMatch(typeName)) {
                found = family->cap(nameCapture);
                // A matching family with an empty or null capture is stored as an empty, non-null
                // text, so that a match stays distinct from no match.
                if (found.isNull())
                    found = QLatin1String("");
                break;
            }
        }
        // A miss is stored as a null text, so misses are also answered from the cache next time.
        kept = mqhashTypeNames.insert(key, found);
    }
    name = kept.value();
    return !name.isNull();
}
