#pragma once

#include <QJsonObject>
#include <QString>

// What the JSON text of the engine's parser reads back as, for the tests of
// the writer and the randomized runs.
namespace jsontextexpectation {

// The tree that the JSON text of object reads back as: numbers cut to their
// six-decimal text, arrays keeping only their object elements, null members
// turned into empty objects.
QJsonObject readBackOf(const QJsonObject& object);

// Whether both trees hold the same members and values. Unlike the equality
// of QJsonObject it does not depend on the member order, which differs
// between a parsed object and one built member by member when keys mix
// characters above U+FFFF with characters from U+E000 on.
bool sameTree(const QJsonObject& first, const QJsonObject& second);

// Parses text as a JSON object; problem receives the parser's complaint
// when it is not one.
QJsonObject parseObject(const QString& text, QString& problem);

} // namespace jsontextexpectation
