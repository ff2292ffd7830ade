#include "DataKeeping/Access/XsdTagExpressions.h"

#include <memory>

namespace {

QRegExp tagExpression(const char* tagTemplate, const QByteArray& prefix)
{
    return QRegExp(QString::asprintf(tagTemplate, prefix.constData()), Qt::CaseSensitive, QRegExp::RegExp);
}

} // namespace

XsdTagExpressions& XsdTagExpressions::forPrefix(const QString& prefix, bool stripPrefix)
{
    thread_local std::unique_ptr<XsdTagExpressions> last;
    if (!last || last->mqsPrefix != prefix || last->mbStripPrefix != stripPrefix)
        last.reset(new XsdTagExpressions(prefix, stripPrefix));
    return *last;
}

XsdTagExpressions& XsdTagExpressions::unbuilt()
{
    thread_local XsdTagExpressions empty;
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
