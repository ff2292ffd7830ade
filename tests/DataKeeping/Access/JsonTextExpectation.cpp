/*
 * Predicts the tree that the parser's JSON text reads back as, compares trees without regard to
 * member order, and parses a text as an object while reporting why it is not one.
 */
#include "tests/DataKeeping/Access/JsonTextExpectation.h"

#include "DataKeeping/Access/FormatFixed6.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdlib>

namespace jsontextexpectation {

namespace {

QJsonValue readBackOfValue(const QJsonValue& value)
{
    if (value.isDouble()) {
        char buffer[32];
        // Doubles go through the six-decimal formatter and back through strtod, so the expected
        // number equals what parsing the written text yields.
        return std::strtod(formatFixed6(buffer, sizeof buffer, value.toDouble()), nullptr);
    }
    if (value.isNull())
        return QJsonObject();
    if (value.isObject())
        return readBackOf(value.toObject());
    if (value.isArray()) {
        QJsonArray objects;
        // Only object elements are kept, so [1,{"a":2},"x"] is expected as [{"a":2}].
        for (const QJsonValue& element : value.toArray()) {
            if (element.isObject())
                objects.append(readBackOf(element.toObject()));
        }
        return objects;
    }
    return value;
}

} // namespace

QJsonObject readBackOf(const QJsonObject& object)
{
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(), readBackOfValue(it.value()));
    return result;
}

bool sameTree(const QJsonObject& first, const QJsonObject& second)
{
    // toVariantMap yields a QMap ordered by key, so member order plays no part in the comparison.
    return first.toVariantMap() == second.toVariantMap();
}

QJsonObject parseObject(const QString& text, QString& problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset is a byte position in the UTF-8 text passed to fromJson, not a QChar index of
        // text.
        problem = QStringLiteral("%1 at %2").arg(error.errorString()).arg(error.offset);
        return QJsonObject();
    }
    if (!document.isObject()) {
        problem = QStringLiteral("not an object");
        return QJsonObject();
    }
    return document.object();
}

} // namespace jsontextexpectation
