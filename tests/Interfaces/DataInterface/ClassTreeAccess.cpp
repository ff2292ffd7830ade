/*
 * Reads, replaces and counts values of a JSON tree addressed by '/'-separated paths, where a part
 * that parses as an integer indexes an array and any other part names an object key.
 */
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"

#include <QJsonArray>
#include <QStringList>

namespace dataclasstest {

namespace {

QJsonValue child(const QJsonValue& value, const QString& part)
{
    bool isIndex = false;
    const int index = part.toInt(&isIndex);
    // A number part on a value that is no array is taken as an object key, and a value that is no
    // object then yields undefined.
    if (isIndex && value.isArray())
        return value.toArray().at(index);
    return value.toObject().value(part);
}

QJsonValue replaced(const QJsonValue& value, const QStringList& parts, int level, const QJsonValue& leaf)
{
    if (level == parts.size())
        return leaf;
    const QString& part = parts.at(level);
    bool isIndex = false;
    const int index = part.toInt(&isIndex);
    if (isIndex && value.isArray()) {
        QJsonArray array = value.toArray();
        // Qt JSON containers are values, so each level is rebuilt and put back on the way up:
        // "a/0/b" replaces b, then element 0, then key a.
        array.replace(index, replaced(array.at(index), parts, level + 1, leaf));
        return array;
    }
    QJsonObject object = value.toObject();
    object.insert(part, replaced(object.value(part), parts, level + 1, leaf));
    return object;
}

bool holdsScalars(const QJsonArray& array)
{
    for (const QJsonValue& element : array) {
        if (element.isObject() || element.isArray())
            return false;
    }
    return true;
}

} // namespace

QJsonValue valueAt(const QJsonObject& tree, const QString& path)
{
    QJsonValue value(tree);
    for (const QString& part : path.split(QLatin1Char('/')))
        value = child(value, part);
    return value;
}

QJsonObject withValueAt(const QJsonObject& tree, const QString& path, const QJsonValue& value)
{
    return replaced(tree, path.split(QLatin1Char('/')), 0, value).toObject();
}

int leafCount(const QJsonObject& tree)
{
    int count = 0;
    // An array of objects adds the leaves of each element, while an array of scalars, even an
    // empty one, is one leaf: {"a":1,"b":[1,2],"c":[{"d":1},{"e":2}]} gives 1+1+2 = 4.
    for (const QJsonValue& value : tree) {
        if (value.isObject())
            count += leafCount(value.toObject());
        else if (value.isArray() && !holdsScalars(value.toArray()))
            for (const QJsonValue& element : value.toArray())
                count += leafCount(element.toObject());
        else
            ++count;
    }
    return count;
}

} // namespace dataclasstest
