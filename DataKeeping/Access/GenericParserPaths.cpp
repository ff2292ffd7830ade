// The read side of the path access: one walk through the data that the
// four read operations share, each with its own last step.
#include "DataKeeping/Access/GenericParser.h"

#include <QStringView>
#include <QVarLengthArray>
#include <QtDebug>

#include <cstring>

namespace {

// The keys of a path, as views into the text they were taken from: reads
// run for every value a data object boxes in, so the walk allocates
// nothing for its keys.
using Keys = GenericParser::PathKeys;

// Where a read walk ended: the value under the last key and the index-list
// position at that level.
struct ReadHit
{
    QJsonValue value;
    const int* indexes = nullptr;
    // Filled with the element of the first array the walk crosses, when it
    // takes it by the first index, set and still empty.
    GenericParser::ElementShortcut* shortcut = nullptr;
    const int* firstIndex = nullptr;
    // Set for a walk that starts at this shortcut's element: the object
    // above the last key is kept in it, unless the walk crossed an array.
    GenericParser::ElementShortcut* parentShortcut = nullptr;
    int elementLevel = 0;
    bool crossedArray = false;
};

// The '/'-separated keys of path, without the empty keys at its start; one
// pass over the characters.
Keys splitPath(const QString& path)
{
    Keys keys;
    const QChar* const text = path.constData();
    const int size = path.size();
    int start = 0;
    while (start < size && text[start] == QLatin1Char('/'))
        ++start;
    if (start == size)
        return keys;
    for (int at = start;; ++at) {
        if (at < size && text[at] != QLatin1Char('/'))
            continue;
        keys.append(QStringView(text + start, at - start));
        if (at == size)
            return keys;
        start = at + 1;
    }
}

Keys keyViews(const QStringList& list)
{
    Keys keys;
    for (const QString& key : list)
        keys.append(QStringView(key));
    return keys;
}

QString joinKeys(const Keys& keys, const QString& delimiter)
{
    QString joined;
    for (int index = 0; index < keys.size(); ++index) {
        if (index > 0)
            joined += delimiter;
        joined += keys.at(index).toString();
    }
    return joined;
}

bool walkRead(ReadHit& hit, const QJsonObject& object, const Keys& keys, int level, bool quiet, const int* indexes);

void fillShortcut(GenericParser::ElementShortcut& shortcut, const Keys& keys, int level, int index,
                  const QJsonObject& element)
{
    for (int at = 0; at <= level; ++at)
        shortcut.keys.append(keys.at(at).toString());
    shortcut.index = index;
    shortcut.element = element;
}

// Exact equality of two keys, code unit by code unit; the keys of a
// shortcut's check are short and mostly equal.
bool sameKey(QStringView key, QStringView other)
{
    return key.size() == other.size() &&
           std::memcmp(key.data(), other.data(), size_t(key.size()) * sizeof(QChar)) == 0;
}

// True when the path leads through the shortcut's element: the same keys
// down to its array and one key more at least, the same first index.
bool leadsThrough(const GenericParser::ElementShortcut& shortcut, const Keys& keys, const int* indexes)
{
    const int count = shortcut.keys.size();
    if (count == 0 || indexes == nullptr || *indexes != shortcut.index || keys.size() <= count)
        return false;
    for (int at = 0; at < count; ++at) {
        if (!sameKey(keys.at(at), shortcut.keys.at(at)))
            return false;
    }
    return true;
}

// True when the keys above the last one are the element's keys followed by
// the parent's: the keys from the element down, '/'-joined, are the
// parent's keys.
bool leadsToParent(const GenericParser::ElementShortcut& shortcut, const Keys& keys, int last)
{
    const int from = shortcut.keys.size();
    if (shortcut.parentDepth == 0 || shortcut.parentDepth != last - from)
        return false;
    const QStringView parentKeys(shortcut.parentKeys);
    int start = 0;
    for (int level = from; level < last; ++level) {
        if (level > from && (start >= parentKeys.size() || parentKeys.at(start++) != QLatin1Char('/')))
            return false;
        const QStringView key = keys.at(level);
        if (key.size() > parentKeys.size() - start || !sameKey(key, parentKeys.mid(start, key.size())))
            return false;
        start += key.size();
    }
    return start == parentKeys.size();
}

// Keeps the object above the last key of a walk from the shortcut's element
// that crossed no array.
void keepParent(ReadHit& hit, const QJsonObject& object, const Keys& keys, int level)
{
    GenericParser::ElementShortcut* const shortcut = hit.parentShortcut;
    if (!shortcut || hit.crossedArray || level <= hit.elementLevel)
        return;
    shortcut->parentKeys.resize(0);
    for (int at = hit.elementLevel; at < level; ++at) {
        if (at > hit.elementLevel)
            shortcut->parentKeys.append(QLatin1Char('/'));
        shortcut->parentKeys.append(keys.at(at));
    }
    shortcut->parentDepth = level - hit.elementLevel;
    shortcut->parent = object;
}

bool walkReadElement(ReadHit& hit, const QJsonValue& element, const Keys& keys, int level, const int* indexes)
{
    return element.isObject() && walkRead(hit, element.toObject(), keys, level + 1, false, indexes);
}

// Takes the element the index entry selects; without an entry (none or
// negative) the first element in index order through which the rest of the
// path leads wins.
bool walkReadArray(ReadHit& hit, const QJsonArray& array, const Keys& keys, int level, const int* indexes)
{
    hit.crossedArray = true;
    const int entry = indexes != nullptr ? *indexes : -1;
    const int size = array.size();
    if (indexes != nullptr && entry >= size)
        qDebug("WRONG INDEX: '%s' [%d] @ %d", qUtf8Printable(keys.at(level).toString()), entry, level);
    if (entry >= 0) {
        if (entry >= size)
            return false;
        const QJsonValue element = array.at(entry);
        if (hit.shortcut && hit.shortcut->keys.isEmpty() && indexes == hit.firstIndex && element.isObject())
            fillShortcut(*hit.shortcut, keys, level, entry, element.toObject());
        return walkReadElement(hit, element, keys, level, indexes + 1);
    }
    for (int index = 0; index < size; ++index) {
        if (walkReadElement(hit, array.at(index), keys, level, indexes))
            return true;
    }
    return false;
}

bool walkRead(ReadHit& hit, const QJsonObject& object, const Keys& keys, int level, bool quiet, const int* indexes)
{
    const QStringView key = keys.at(level);
    if (level == keys.size() - 1)
        keepParent(hit, object, keys, level);
    const auto found = object.constFind(key);
    if (found == object.constEnd()) {
        if (!quiet)
            qDebug("WRONG KEY: '%s' @ %d", qUtf8Printable(key.toString()), level);
        return false;
    }
    const QJsonValue value = found.value();
    if (level == keys.size() - 1) {
        hit.value = value;
        hit.indexes = indexes;
        return true;
    }
    if (value.isNull()) {
        qDebug("EMPTY NODE: '%s' @ %d", qUtf8Printable(key.toString()), level);
        return false;
    }
    if (value.isArray())
        return walkReadArray(hit, value.toArray(), keys, level, indexes);
    if (value.isObject())
        return walkRead(hit, value.toObject(), keys, level + 1, true, indexes);
    if (!quiet)
        qDebug("WRONG KEY: '%s' @ %d", qUtf8Printable(key.toString()), level);
    return false;
}

// An empty key list finds nothing.
bool readPath(ReadHit& hit, const QJsonObject& data, const Keys& keys, const int* indexes)
{
    return !keys.isEmpty() && walkRead(hit, data, keys, 0, true, indexes);
}

bool isValidIndex(const int* indexes, const QJsonArray& array)
{
    return indexes != nullptr && *indexes >= 0 && *indexes < array.size();
}

// A walk that starts at the shortcut's element when the path leads
// through it (the walk down to it gave the element and no debug line),
// and otherwise fills the shortcut on its way when it is empty.
bool readPathWith(ReadHit& hit, const QJsonObject& data, const Keys& keys, const int* indexes,
                  GenericParser::ElementShortcut* shortcut)
{
    if (shortcut && leadsThrough(*shortcut, keys, indexes)) {
        // Below the element the walk is quiet, so a read from the kept
        // parent gives the same debug lines as the walk down to it.
        const int last = keys.size() - 1;
        if (leadsToParent(*shortcut, keys, last))
            return walkRead(hit, shortcut->parent, keys, last, true, indexes + 1);
        hit.parentShortcut = shortcut;
        hit.elementLevel = shortcut->keys.size();
        return walkRead(hit, shortcut->element, keys, shortcut->keys.size(), false, indexes + 1);
    }
    hit.shortcut = shortcut;
    hit.firstIndex = indexes;
    return readPath(hit, data, keys, indexes);
}

// What a read that ends at an array gives: the keys of the indexed
// element, the element values, or the number of elements.
void readArrayValue(QVariant& out, const ReadHit& hit, const Keys& keys)
{
    const QJsonArray array = hit.value.toArray();
    if (isValidIndex(hit.indexes, array))
        out = QVariant(array.at(*hit.indexes).toObject().keys());
    else if (keys.last() == QStringView(XParseWorkTags::mqsContextNodeValue))
        out = array.toVariantList();
    else
        out = array.size();
}

// The value at keys, by the rules of GenericParser::getValue.
void readValue(QVariant& out, const QJsonObject& data, const Keys& keys, const int* indexes,
               GenericParser::ElementShortcut* shortcut = nullptr)
{
    try {
        ReadHit hit;
        if (readPathWith(hit, data, keys, indexes, shortcut)) {
            if (hit.value.isArray())
                readArrayValue(out, hit, keys);
            else
                out = hit.value.toVariant();
        }
        if (out.isNull() || !out.isValid())
            qDebug("MISSED TO RETRIEVE VARIANT @ KEY: '%s'",
                   qUtf8Printable(joinKeys(keys, XParseWorkTags::mqsContextXMLKeyDelimeter)));
    } catch (...) {
        // Nothing leaves the engine; out keeps what it held.
    }
}

} // namespace

void GenericParser::getValue(QVariant& out, const QJsonObject& data, const QString& path, const int* indexes) const
{
    readValue(out, data, splitPath(path), indexes);
}

void GenericParser::getValue(QVariant& out, const QJsonObject& data, const QString& path, const int* indexes,
                             ElementShortcut& shortcut) const
{
    readValue(out, data, splitPath(path), indexes, &shortcut);
}

void GenericParser::getValueByKeys(QVariant& out, const QJsonObject& data, const QStringList& keys,
                                   const int* indexes) const
{
    readValue(out, data, keyViews(keys), indexes);
}

GenericParser::PathKeys GenericParser::splitKeys(const QString& path)
{
    return splitPath(path);
}

void GenericParser::getValueByKeys(QVariant& out, const QJsonObject& data, const PathKeys& keys, const int* indexes,
                                   ElementShortcut* shortcut) const
{
    readValue(out, data, keys, indexes, shortcut);
}

void GenericParser::getArray(QJsonArray& out, const QJsonObject& data, const QString& path, const int* indexes) const
{
    getArrayByKeys(out, data, splitPath(path), indexes, nullptr);
}

void GenericParser::getArrayByKeys(QJsonArray& out, const QJsonObject& data, const PathKeys& keys, const int* indexes,
                                   ElementShortcut* shortcut) const
{
    try {
        ReadHit hit;
        if (readPathWith(hit, data, keys, indexes, shortcut))
            out = hit.value.toArray();
    } catch (...) {
        // Nothing leaves the engine; out keeps what it held.
    }
}

void GenericParser::getObject(QJsonObject& out, const QJsonObject& data, const QString& path, const int* indexes) const
{
    try {
        const Keys keys = splitPath(path);
        ReadHit hit;
        if (readPath(hit, data, keys, indexes)) {
            const QJsonArray array = hit.value.toArray();
            if (hit.value.isArray() && hit.indexes != nullptr) {
                if (*hit.indexes >= array.size())
                    qDebug("WRONG INDEX: '%s' [%d] @ %d", qUtf8Printable(keys.last().toString()), *hit.indexes,
                           int(keys.size() - 1));
                out = isValidIndex(hit.indexes, array) ? array.at(*hit.indexes).toObject() : QJsonObject();
            } else {
                out = hit.value.toObject();
            }
        }
        if (out.isEmpty())
            qDebug("MISSED TO RETRIEVE JSON @ KEY: '%s'", qUtf8Printable(joinKeys(keys, mqsContextXMLKeyDelimeter)));
    } catch (...) {
        // Nothing leaves the engine; out keeps what it held.
    }
}
