/*
 * Implements the base of the generated data objects, each of which reads and writes values of one
 * JSON document through a GenericParser and names each value by a key id. A key id becomes a path
 * text of prefix, delimiter and key name. An object whose prefix and delimiter are both empty, as
 * in this base, instead reads by the table's keys, split once per process, so no path text is
 * built or split per read. Indexes travel as arrays that end in -1, and an ElementReads on the
 * stack lends its shortcut to indexed reads while it lives. Writes always go by path text with the
 * root node and skip levels given at construction.
 */
#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"

#include "DataKeeping/Access/GenericParser.h"
#include "DataKeeping/Access/XParseWorkTags.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"

#include <QVector>

namespace {

// The keys of every key id's path, id after id, split once per process:
// views into the key table's texts, which live as long as the program.
struct SplitKeyTable
{
    QVector<QStringView> keys;
    // Where each id's keys begin in keys; one entry more, the end.
    QVector<int> first;
};

const SplitKeyTable& splitKeyTable()
{
    // A function-local static, built on first use and never changed after. Every object shares it.
    static const SplitKeyTable table = [] {
        SplitKeyTable split;
        split.first.reserve(int(kAutoGenKeyCount) + 1);
        for (quint32 keyId = 0; keyId < kAutoGenKeyCount; ++keyId) {
            split.first.append(split.keys.size());
            for (const QStringView key : GenericParser::splitKeys(autoGenKeyName(keyId)))
                split.keys.append(key);
        }
        // Example: if id 0 splits into two keys and id 1 into three, first becomes 0, 2, 5.
        split.first.append(split.keys.size());
        return split;
    }();
    return table;
}

// The keys of an id inside the table.
GenericParser::PathKeys tableKeys(int keyId)
{
    const SplitKeyTable& table = splitKeyTable();
    GenericParser::PathKeys keys;
    // With first = 0, 2, 5, id 1 yields three keys starting at keys[2]. The id must be below
    // kAutoGenKeyCount, which readsTableKeys ensures before every call here.
    keys.append(table.keys.constData() + table.first.at(keyId), table.first.at(keyId + 1) - table.first.at(keyId));
    return keys;
}

} // namespace

// Only the sub-object is deleted by this class; the data object, parser and event log are used,
// not deleted. mqsEmpty is the empty text that the getters return by reference.
AutoGenCommonBase::AutoGenCommonBase(QJsonObject* dataObject, GenericParser* parser, const QString& rootNode,
                                     int skipLevels, EventLog* eventLog)
    : mpSubObject(nullptr)
    , mpDataObject(dataObject)
    , mpParser(parser)
    , mqsRootNode(rootNode)
    , miSkipLevels(skipLevels)
    , mpEventLog(eventLog)
    , miCallDepth(0)
    , mqsEmpty(QStringLiteral(""))
    , mqsKeyDelimeter(XParseWorkTags::mqsContextXMLKeyDelimeter)
{}

AutoGenCommonBase::~AutoGenCommonBase()
{
    // This qualified call runs the base's own release, deleting any held sub-object.
    AutoGenCommonBase::releaseSubObject();
}

const char* AutoGenCommonBase::getClassName() const
{
    return "AutoGenCommonBase";
}

int AutoGenCommonBase::getClassType() const
{
    return AutoGenClassType_CommonBase;
}

void AutoGenCommonBase::releaseSubObject()
{
    // Cleared first, so that nothing reaches the object while it goes.
    AutoGenCommonBase* held = mpSubObject;
    mpSubObject = nullptr;
    // Deleting null does nothing, so a call with no sub-object held, or a repeated call, passes
    // quietly.
    delete held;
}

const QString& AutoGenCommonBase::getKeyPrefix() const
{
    // Empty here; together with the empty delimiter, this lets readsTableKeys choose the table
    // keys for this base.
    return mqsEmpty;
}

const QString& AutoGenCommonBase::getKeyDelimeter() const
{
    return mqsEmpty;
}

const QString& AutoGenCommonBase::getNode() const
{
    return mqsEmpty;
}

int AutoGenCommonBase::getResourceIndex() const
{
    return -1;
}

int AutoGenCommonBase::getMaterialIndex() const
{
    return -1;
}

int AutoGenCommonBase::getProgramIndex() const
{
    return -1;
}

QString AutoGenCommonBase::composeKeyPath(int keyId) const
{
    // A negative id becomes a number above the table and so gives "---".
    const QString& prefix = getKeyPrefix();
    const QString& delimiter = getKeyDelimeter();
    const QString& name = autoGenKeyName(static_cast<quint32>(keyId));
    QString path;
    path.reserve(prefix.size() + delimiter.size() + name.size());
    path += prefix;
    path += delimiter;
    // Example: prefix "A", delimiter ":" and key name "B" give "A:B". With both prefix and
    // delimiter empty, the path is just the key name.
    path += name;
    return path;
}

QString AutoGenCommonBase::composeNodeValuePath(int keyId) const
{
    QString path = composeKeyPath(keyId);
    path += mqsKeyDelimeter;
    path += XParseWorkTags::mqsContextPrefix;
    return path;
}

QVariant& AutoGenCommonBase::readValue(QVariant& out, int keyId) const
{
    return readKeyAt(out, keyId, false, nullptr);
}

QVariant& AutoGenCommonBase::readValue(QVariant& out, int keyId, int index) const
{
    // The -1 ends the index list; one index addresses one list level.
    const int indexes[] = {index, -1};
    return readKeyAt(out, keyId, false, indexes);
}

QVariant& AutoGenCommonBase::readValue(QVariant& out, int keyId, int materialIndex, int programIndex) const
{
    // The material index comes first, then the program index, one per level.
    const int indexes[] = {materialIndex, programIndex, -1};
    return readKeyAt(out, keyId, false, indexes);
}

bool AutoGenCommonBase::writeValue(int keyId, const QVariant& value)
{
    return writeAt(composeKeyPath(keyId), value, nullptr);
}

bool AutoGenCommonBase::writeValue(int keyId, int index, const QVariant& value)
{
    const int indexes[] = {index, -1};
    return writeAt(composeKeyPath(keyId), value, indexes);
}

bool AutoGenCommonBase::writeValue(int keyId, int materialIndex, int programIndex, const QVariant& value)
{
    const int indexes[] = {materialIndex, programIndex, -1};
    return writeAt(composeKeyPath(keyId), value, indexes);
}

void AutoGenCommonBase::readArray(QJsonArray& out, int keyId, int index) const
{
    const int indexes[] = {index, -1};
    mpParser->getArray(out, *mpDataObject, composeKeyPath(keyId), indexes);
}

void AutoGenCommonBase::readArrayAt(QJsonArray& out, int keyId, const int* indexes) const
{
    // A shortcut is lent only to indexed reads, and only while an ElementReads is alive.
    GenericParser::ElementShortcut* const shortcut = indexes ? mpShortcut : nullptr;
    if (readsTableKeys(keyId)) {
        mpParser->getArrayByKeys(out, *mpDataObject, tableKeys(keyId), indexes, shortcut);
        return;
    }
    const QString path = composeKeyPath(keyId);
    // An id outside the table, or an object with a prefix or delimiter, has its composed path
    // split on every call.
    mpParser->getArrayByKeys(out, *mpDataObject, GenericParser::splitKeys(path), indexes, shortcut);
}

void AutoGenCommonBase::readObject(QJsonObject& out, int keyId, int index) const
{
    const int indexes[] = {index, -1};
    mpParser->getObject(out, *mpDataObject, composeKeyPath(keyId), indexes);
}

void AutoGenCommonBase::readObject(QJsonObject& out, int keyId, int index1, int index2) const
{
    const int indexes[] = {index1, index2, -1};
    mpParser->getObject(out, *mpDataObject, composeKeyPath(keyId), indexes);
}

QVariant& AutoGenCommonBase::readNodeValue(QVariant& out, int keyId) const
{
    return readKeyAt(out, keyId, true, nullptr);
}

QVariant& AutoGenCommonBase::readNodeValue(QVariant& out, int keyId, int index) const
{
    const int indexes[] = {index, -1};
    return readKeyAt(out, keyId, true, indexes);
}

bool AutoGenCommonBase::writeNodeValue(int keyId, const QVariant& value)
{
    return writeAt(composeNodeValuePath(keyId), value, nullptr);
}

bool AutoGenCommonBase::writeNodeValue(int keyId, int index, const QVariant& value)
{
    const int indexes[] = {index, -1};
    return writeAt(composeNodeValuePath(keyId), value, indexes);
}

QVariant& AutoGenCommonBase::readAt(QVariant& out, const QString& path, const int* indexes) const
{
    // The shortcut overload is taken only when a shortcut is lent and indexes are given.
    if (mpShortcut && indexes)
        mpParser->getValue(out, *mpDataObject, path, indexes, *mpShortcut);
    else
        mpParser->getValue(out, *mpDataObject, path, indexes);
    return out;
}

QVariant& AutoGenCommonBase::readKeyAt(QVariant& out, int keyId, bool nodeValue, const int* indexes) const
{
    // This uses the same choice as readArrayAt: the composed text path unless the table keys
    // apply.
    if (!readsTableKeys(keyId))
        return readAt(out, nodeValue ? composeNodeValuePath(keyId) : composeKeyPath(keyId), indexes);
    GenericParser::PathKeys keys = tableKeys(keyId);
    if (nodeValue)
        keys.append(QStringView(&XParseWorkTags::mqsContextPrefix, 1));
    mpParser->getValueByKeys(out, *mpDataObject, keys, indexes, indexes ? mpShortcut : nullptr);
    return out;
}

bool AutoGenCommonBase::readsTableKeys(int keyId) const
{
    // The cast turns a negative id into a large number, so this one comparison rejects it along
    // with ids at or past the count.
    return quint32(keyId) < kAutoGenKeyCount && getKeyPrefix().isEmpty() && getKeyDelimeter().isEmpty();
}

AutoGenCommonBase::ElementReads::ElementReads(const AutoGenCommonBase& object)
    : mObject(object)
{
    // The destructor sets the pointer back to null rather than to an earlier shortcut. So an inner
    // ElementReads on the same object also ends the outer one's shortcut.
    mObject.mpShortcut = &mShortcut;
}

AutoGenCommonBase::ElementReads::~ElementReads()
{
    mObject.mpShortcut = nullptr;
}

bool AutoGenCommonBase::writeAt(const QString& path, const QVariant& value, const int* indexes)
{
    // Writes never use the key table or a shortcut; the parser gets the root node and skip levels
    // along with the path.
    return mpParser->setValue(*mpDataObject, mqsRootNode, path, value, miSkipLevels, indexes);
}
