// The read side of the path access: one walk through the data that the
// four read operations share, each with its own last step.
#include "DataKeeping/Access/GenericParser.h"

#include <QtDebug>

namespace {

// Where a read walk ended: the value under the last key and the index-list
// position at that level.
struct ReadHit
{
    QJsonValue value;
    const int* indexes = nullptr;
};

QStringList splitPath(const QString& path)
{
    QStringList keys = path.split(QLatin1Char('/'));
    while (!keys.isEmpty() && keys.first().isEmpty())
        keys.removeFirst();
    return keys;
}

bool walkRead(ReadHit& hit, const QJsonObject& object, const QStringList& keys, int level, bool quiet,
              const int* indexes);

// Visits the elements of an array in index order, taking those the index
// entry selects; the first element through which the rest of the path
// leads wins.
bool walkReadArray(ReadHit& hit, const QJsonArray& array, const QStringList& keys, int level, const int* indexes)
{
    const QString& key = keys.at(level);
    const int entry = indexes != nullptr ? *indexes : -1;
    if (indexes != nullptr && entry >= array.size())
        qDebug("WRONG INDEX: '%s' [%d] @ %d", qUtf8Printable(key), entry, level);
    const int* deeper = entry >= 0 ? indexes + 1 : indexes;
    for (int index = 0; index < array.size(); ++index) {
        if (entry >= 0 && index != entry)
            continue;
        const QJsonValue element = array.at(index);
        if (!element.isObject())
            continue;
        if (walkRead(hit, element.toObject(), keys, level + 1, false, deeper))
            return true;
    }
    return false;
}

bool walkRead(ReadHit& hit, const QJsonObject& object, const QStringList& keys, int level, bool quiet,
              const int* indexes)
{
    const QString& key = keys.at(level);
    const auto found = object.constFind(key);
    if (found == object.constEnd()) {
        if (!quiet)
            qDebug("WRONG KEY: '%s' @ %d", qUtf8Printable(key), level);
        return false;
    }
    const QJsonValue value = found.value();
    if (level == keys.size() - 1) {
        hit.value = value;
        hit.indexes = indexes;
        return true;
    }
    if (value.isNull()) {
        qDebug("EMPTY NODE: '%s' @ %d", qUtf8Printable(key), level);
        return false;
    }
    if (value.isArray())
        return walkReadArray(hit, value.toArray(), keys, level, indexes);
    if (value.isObject())
        return walkRead(hit, value.toObject(), keys, level + 1, true, indexes);
    if (!quiet)
        qDebug("WRONG KEY: '%s' @ %d", qUtf8Printable(key), level);
    return false;
}

// An empty key list finds nothing.
bool readPath(ReadHit& hit, const QJsonObject& data, const QStringList& keys, const int* indexes)
{
    return !keys.isEmpty() && walkRead(hit, data, keys, 0, true, indexes);
}

bool isValidIndex(const int* indexes, const QJsonArray& array)
{
    return indexes != nullptr && *indexes >= 0 && *indexes < array.size();
}

} // namespace

void GenericParser::getValue(QVariant& out, const QJsonObject& data, const QString& path, const int* indexes) const
{
    getValueByKeys(out, data, splitPath(path), indexes);
}

void GenericParser::getValueByKeys(QVariant& out, const QJsonObject& data, const QStringList& keys,
                                   const int* indexes) const
{
    try {
        ReadHit hit;
        if (readPath(hit, data, keys, indexes)) {
            const QJsonArray array = hit.value.toArray();
            if (hit.value.isArray() && isValidIndex(hit.indexes, array))
                out = QVariant(array.at(*hit.indexes).toObject().keys());
            else if (hit.value.isArray() && keys.last() == mqsContextNodeValue)
                out = array.toVariantList();
            else if (hit.value.isArray())
                out = array.size();
            else
                out = hit.value.toVariant();
        }
        if (out.isNull() || !out.isValid())
            qDebug("MISSED TO RETRIEVE VARIANT @ KEY: '%s'", qUtf8Printable(keys.join(mqsContextXMLKeyDelimeter)));
    } catch (...) {
        // Nothing leaves the engine; out keeps what it held.
    }
}

void GenericParser::getArray(QJsonArray& out, const QJsonObject& data, const QString& path, const int* indexes) const
{
    try {
        ReadHit hit;
        if (readPath(hit, data, splitPath(path), indexes))
            out = hit.value.toArray();
    } catch (...) {
        // Nothing leaves the engine; out keeps what it held.
    }
}

void GenericParser::getObject(QJsonObject& out, const QJsonObject& data, const QString& path, const int* indexes) const
{
    try {
        const QStringList keys = splitPath(path);
        ReadHit hit;
        if (readPath(hit, data, keys, indexes)) {
            const QJsonArray array = hit.value.toArray();
            if (hit.value.isArray() && hit.indexes != nullptr) {
                if (*hit.indexes >= array.size())
                    qDebug("WRONG INDEX: '%s' [%d] @ %d", qUtf8Printable(keys.last()), *hit.indexes,
                           int(keys.size() - 1));
                out = isValidIndex(hit.indexes, array) ? array.at(*hit.indexes).toObject() : QJsonObject();
            } else {
                out = hit.value.toObject();
            }
        }
        if (out.isEmpty())
            qDebug("MISSED TO RETRIEVE JSON @ KEY: '%s'", qUtf8Printable(keys.join(mqsContextXMLKeyDelimeter)));
    } catch (...) {
        // Nothing leaves the engine; out keeps what it held.
    }
}
