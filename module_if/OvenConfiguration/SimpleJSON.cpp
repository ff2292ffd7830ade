/*
 * Implements SimpleJSON's path access with two small walkers. PathReader follows the split key
 * path through objects and arrays, where it takes the indexed element or the first object element
 * in which the rest of the path resolves, and converts the last member by the value kind.
 * PathWriter goes down through copies of each level, creates missing objects and picks an array
 * element by index or by where the path already exists. It stores each changed copy back into its
 * parent on the way up, so a refused write leaves the tree as it was. storedForm decides the JSON
 * type a written value gets.
 */
#include "module_if/OvenConfiguration/SimpleJSON.h"

#include "module_if/OvenConfiguration/SimpleXTags.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>
#include <QtDebug>

namespace {

// Named in setValue's debug reports so that a message can be traced to this file.
const char* const kSourceName = "module_if/OvenConfiguration/SimpleJSON";

// The walk of one read: the value found at the path replaces the fallback.
struct PathReader
{
    // Holds the caller's fallback. It is overwritten only when a walk reaches the last name, or
    // with 0 for a missing count.
    QVariant& value;
    const int kind;
    // The key path with leading empty parts removed; position indexes into it.
    const QStringList& names;

    bool walk(const QJsonObject& object, int position, bool quiet, const int* indexes) const;
    bool walkArray(const QString& name, const QJsonArray& array, int position, const int* indexes) const;
    void takeArray(const QJsonArray& array, const int* indexes) const;
    void takeScalar(const QJsonValue& member) const;
};

bool PathReader::walk(const QJsonObject& object, int position, bool quiet, const int* indexes) const
{
    const QString& name = names.at(position);
    const bool last = position == names.size() - 1;
    const auto found = object.constFind(name);
    if (found == object.constEnd()) {
        // A missing last member reads as zero entries, not as an error. For example, the count of
        // "CU/Controller/Reg" in a tree with CU/Controller but no Reg gives 0.
        if (last && kind == VK_ENTRY_COUNT) {
            value = 0;
            return true;
        }
        // quiet is false only for walks started from an array element; the top level and levels
        // reached through plain objects pass true.
        if (!quiet)
            qDebug("WRONG KEY: '%s' @ %d", qUtf8Printable(name), position);
        return false;
    }
    const QJsonValue member = found.value();
    // At the last name an array is not descended into: it yields a count or an element's key list,
    // as takeArray decides.
    if (last) {
        if (member.isArray())
            takeArray(member.toArray(), indexes);
        else
            takeScalar(member);
        return true;
    }
    // A null intermediate member cannot hold the rest of the path, so the read stops and the
    // fallback stays.
    if (member.isNull()) {
        qDebug("EMPTY NODE: '%s' @ %d", qUtf8Printable(name), position);
        return false;
    }
    if (member.isArray())
        return walkArray(name, member.toArray(), position, indexes);
    if (member.isObject()) {
        walk(member.toObject(), position + 1, true, indexes);
        return true;
    }
    if (!quiet)
        qDebug("WRONG KEY: '%s' @ %d", qUtf8Printable(name), position);
    return false;
}

bool PathReader::walkArray(const QString& name, const QJsonArray& array, int position, const int* indexes) const
{
    // Without indexes every element is tried. A non-negative entry limits the search to that
    // element and passes the following entries on.
    const int entry = indexes ? *indexes : -1;
    // An out-of-range entry is reported; no element can then match, so false is returned.
    if (entry >= array.size())
        qDebug("WRONG INDEX: '%s' [%d] @ %d", qUtf8Printable(name), entry, position);
    const int* next = entry >= 0 ? indexes + 1 : indexes;
    // The first object element in which the rest of the path resolves wins. For [{},{"P":3}] with
    // rest "P" and no entry, element 0 fails and element 1 yields 3.
    for (int element = 0; element < array.size(); ++element) {
        if ((entry < 0 || element == entry) && array.at(element).isObject() &&
            walk(array.at(element).toObject(), position + 1, false, next))
            return true;
    }
    return false;
}

void PathReader::takeArray(const QJsonArray& array, const int* indexes) const
{
    const int entry = indexes ? *indexes : -1;
    // A count is taken when asked for, or when no valid entry selects an element. An array of
    // three objects read without indexes gives 3; with entry 1 and another kind it gives element
    // 1's key list as a string list.
    if (kind == VK_ENTRY_COUNT || entry < 0 || entry >= array.size())
        value = array.size();
    else
        value = array.at(entry).toObject().keys();
}

void PathReader::takeScalar(const QJsonValue& member) const
{
    // Each kind converts with a neutral default, so a member of the wrong JSON type reads as
    // false, 0 or 0.0 instead of keeping the fallback.
    switch (kind) {
    case VK_TEXT:
        // Text accepts any scalar: strings as they are, booleans as the boolean words of
        // SimpleXTags, numbers through QVariant's string conversion.
        if (member.isString())
            value = member.toString();
        else if (member.isBool())
            value = member.toBool() ? SimpleXTags::mqsXsdBooleanTrue : SimpleXTags::mqsXsdBooleanFalse;
        else
            value = member.toVariant().toString();
        break;
    case VK_BOOL:
        value = member.toBool(false);
        break;
    case VK_INT:
    case VK_INT32:
        value = member.toInt(0);
        break;
    case VK_DOUBLE:
        value = member.toDouble(0.0);
        break;
    case VK_ENTRY_COUNT:
        // For a count a scalar stands for itself, and a lone object counts as one entry, matching
        // how storeGroup keeps a single XML element as an object.
        value = member.isObject() ? QVariant(1) : member.toVariant();
        break;
    default:
        value = member.toVariant();
        break;
    }
}

// The JSON form of a value written with the given kind.
QJsonValue storedForm(const QVariant& value, int kind, bool existed)
{
    bool converted = false;
    // The kind is tried first. Text and bool always convert; int and double only when the variant
    // converts, so "12" with VK_INT becomes 12 while "abc" falls through.
    switch (kind) {
    case VK_TEXT:
        return value.toString();
    case VK_BOOL:
        return value.toBool();
    case VK_INT:
    case VK_INT32: {
        const int number = value.toInt(&converted);
        if (converted)
            return number;
        break;
    }
    case VK_DOUBLE: {
        const double number = value.toDouble(&converted);
        if (converted)
            return number;
        break;
    }
    default:
        break;
    }
    // An unconverted value keeps the JSON type of its variant type, so "abc" above is stored as
    // the string "abc".
    switch (value.userType()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    default:
        break;
    }
    // Other variant types go through QJsonValue::fromVariant. When the member existed already, a
    // numeric result is stored through toInt and a string through toString.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (!existed || json.isBool())
        return json;
    if (json.isDouble())
        return value.toInt();
    if (json.isString())
        return value.toString();
    return json;
}

// The walk of one write. Every level works on a copy that is stored back into
// its parent only when the levels below succeeded.
struct PathWriter
{
    const QStringList& names;
    const QVariant& value;
    const int kind;

    bool walk(QJsonObject& object, int position, int matchLevels, const int* indexes) const;
    bool walkExisting(QJsonObject& object, int position, int matchLevels, const int* indexes) const;
    bool walkArray(QJsonObject& object, QJsonArray array, int position, const int* indexes) const;
    int chooseElement(const QJsonArray& array, int position) const;
    bool pathExists(const QJsonObject& object, int position) const;
    void createChain(QJsonObject& object, int position) const;
    void store(QJsonObject& object, int position) const;
};

bool PathWriter::walk(QJsonObject& object, int position, int matchLevels, const int* indexes) const
{
    const QString& name = names.at(position);
    // While matchLevels is positive, each level must exist already; it drops by one per level.
    // With 2 on "CU/Controller/Reg", CU and CU/Controller must exist and Reg may be created.
    if (matchLevels > 0)
        return walkExisting(object, position, matchLevels, indexes);
    // The last name is stored whether or not it exists, replacing any member there, even an object
    // or array.
    if (position == names.size() - 1) {
        store(object, position);
        return true;
    }
    const auto found = object.constFind(name);
    // From the first missing name the rest of the path is built as nested objects; this step
    // cannot fail.
    if (found == object.constEnd()) {
        createChain(object, position);
        return true;
    }
    const QJsonValue member = found.value();
    if (member.isObject()) {
        QJsonObject child = member.toObject();
        // The child is a copy, so it goes back into the parent only after the deeper levels
        // succeeded.
        if (!walk(child, position + 1, 0, indexes))
            return false;
        object.insert(name, child);
        return true;
    }
    if (member.isArray())
        return walkArray(object, member.toArray(), position, indexes);
    // A scalar in the middle of the path cannot be descended into, so the write is refused and the
    // scalar is not replaced.
    qDebug("MISSED NODE (UNEXPECTED): '%s' @ %d", qUtf8Printable(name), position);
    return false;
}

bool PathWriter::walkExisting(QJsonObject& object, int position, int matchLevels, const int* indexes) const
{
    const QString& name = names.at(position);
    if (!object.contains(name)) {
        qDebug("TREE MATCH FAILED: '%s'\n\t%s @ %d", qUtf8Printable(name), kSourceName, __LINE__);
        return false;
    }
    if (position == names.size() - 1) {
        store(object, position);
        return true;
    }
    QJsonObject child = object.value(name).toObject();
    if (!walk(child, position + 1, matchLevels - 1, indexes))
        return false;
    object.insert(name, child);
    return true;
}

// An entry of 0 or more selects that element; without one, the element in
// which the rest of the path already exists is written (the one a read
// finds), else the first object element.
bool PathWriter::walkArray(QJsonObject& object, QJsonArray array, int position, const int* indexes) const
{
    const QString& name = names.at(position);
    const int entry = indexes ? *indexes : -1;
    // An entry past the end is refused, for example entry 2 on a two-element array.
    if (entry >= array.size()) {
        qDebug("WRONG INDEX: '%s' [%d] @ %d", qUtf8Printable(name), entry, position);
        return false;
    }
    // position names the array itself, so chooseElement checks the names after it.
    const int element = entry >= 0 ? entry : chooseElement(array, position + 1);
    // A selected element that is not an object, or an array without any object element, refuses
    // the write.
    if (element < 0 || !array.at(element).isObject())
        return false;
    QJsonObject child = array.at(element).toObject();
    if (!walk(child, position + 1, 0, entry >= 0 ? indexes + 1 : indexes))
        return false;
    // The array was taken by value: the changed element goes into it, then the array goes back
    // into the parent.
    array.replace(element, child);
    object.insert(name, array);
    return true;
}

int PathWriter::chooseElement(const QJsonArray& array, int position) const
{
    int firstObject = -1;
    for (int element = 0; element < array.size(); ++element) {
        if (!array.at(element).isObject())
            continue;
        // An element where the whole remaining path exists is preferred, so a write without
        // indexes lands where an index-less read finds the value.
        if (pathExists(array.at(element).toObject(), position))
            return element;
        if (firstObject < 0)
            firstObject = element;
    }
    return firstObject;
}

bool PathWriter::pathExists(const QJsonObject& object, int position) const
{
    // A scalar intermediate member converts to an empty array below and so counts as absent.
    const QJsonValue member = object.value(names.at(position));
    if (member.isUndefined())
        return false;
    if (position == names.size() - 1)
        return true;
    if (member.isObject())
        return pathExists(member.toObject(), position + 1);
    const QJsonArray array = member.toArray();
    for (const QJsonValue& element : array) {
        if (element.isObject() && pathExists(element.toObject(), position + 1))
            return true;
    }
    return false;
}

void PathWriter::createChain(QJsonObject& object, int position) const
{
    if (position == names.size() - 1) {
        store(object, position);
        return;
    }
    // Writing 5 at "A/B/C" from a missing A gives {"A":{"B":{"C":5}}}; each level is complete
    // before its parent inserts it.
    QJsonObject child;
    createChain(child, position + 1);
    object.insert(names.at(position), child);
}

void PathWriter::store(QJsonObject& object, int position) const
{
    const QString& name = names.at(position);
    // existed tells storedForm whether an overwritten member should keep its whole-number or text
    // form.
    object.insert(name, storedForm(value, kind, object.contains(name)));
}

} // namespace

void SimpleJSON::getValue(QVariant& value, int kind, const QJsonObject& tree, const QString& path, const int* indexes)
{
    // Leading empty parts are dropped, so "/CU/Reg" and "CU/Reg" read the same; empty parts
    // further in stay and must match a key.
    QStringList names = path.split(SimpleXTags::mqcContextXMLKeyDelimeter, Qt::KeepEmptyParts);
    while (!names.isEmpty() && names.first().isEmpty())
        names.removeFirst();
    // An empty path leaves the fallback untouched.
    if (names.isEmpty())
        return;
    // The walk's result is not used: whether value was replaced shows the outcome.
    PathReader{value, kind, names}.walk(tree, 0, true, indexes);
    const QString joined = names.join(SimpleXTags::mqcContextXMLKeyDelimeter);
    // These reports also appear when the fallback itself was null or invalid and no member
    // replaced it.
    if (value.isNull())
        qDebug("MISSED TO RETRIEVE VARIANT @ KEY: '%s' (null)", qUtf8Printable(joined));
    if (!value.isValid())
        qDebug("MISSED TO RETRIEVE VARIANT @ KEY: '%s' (invalid)", qUtf8Printable(joined));
}

void SimpleJSON::setValue(QJsonObject& tree, const QString& path, const QVariant& value, int kind, int matchLevels,
                          const int* indexes)
{
    // Unlike reading, every empty part is skipped, so "A//B" writes to "A/B".
    const QStringList names = path.split(SimpleXTags::mqcContextXMLKeyDelimeter, Qt::SkipEmptyParts);
    if (names.isEmpty()) {
        qDebug("EMPTY LIST\n\t%s @ %d", kSourceName, __LINE__);
        return;
    }
    if (!PathWriter{names, value, kind}.walk(tree, 0, matchLevels, indexes))
        qDebug("MISSED KEY: '%s'\n\t%s @ %d", qUtf8Printable(names.join(SimpleXTags::mqcContextXMLKeyDelimeter)),
               kSourceName, __LINE__);
}
