/*
 * Test helpers that read, edit, compare and load the data tree of a DataStoreParser as JSON.
 * setTreeValue turns the store's root map into a JSON object, rebuilds the path named by keys
 * through replaced, and hands the whole root back through setRootData; treeValue walks the same
 * kind of path to read. comparableTree drops loader-added members and gives localised pairs and
 * collection elements a fixed order, so trees from different loads compare equal. loadedUsers
 * loads into a store and event log of its own.
 */
#include "tests/Interfaces/DataInterface/TreeEdit.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace datastoretest {

namespace {

// Each level copies the node, replaces the child named by keys[level] with the next level's
// result, and returns the copy. For {"Users","0","Name"} the root gets a new Users array whose
// element 0 gets a new Name. A missing member comes in undefined and toObject makes it an empty
// object, so missing objects on the path are created.
QJsonValue replaced(const QJsonValue& node, const QStringList& keys, int level, const QJsonValue& value)
{
    if (level == keys.size())
        return value;
    bool isIndex = false;
    const int index = keys.at(level).toInt(&isIndex);
    if (isIndex) {
        QJsonArray array = node.toArray();
        array[index] = replaced(array.at(index), keys, level + 1, value);
        return array;
    }
    QJsonObject object = node.toObject();
    object[keys.at(level)] = replaced(object.value(keys.at(level)), keys, level + 1, value);
    return object;
}

bool isLocalisedPair(const QJsonValue& value)
{
    return value.isObject() && value.toObject().contains(QStringLiteral("Lang"));
}

// A collection's elements follow the folder listing: in the order of their
// texts.
QJsonValue inTextOrder(const QJsonValue& collection)
{
    // Elements are compared by their compact JSON bytes, so two collections holding the same
    // elements in different orders come out equal.
    QList<QByteArray> texts;
    for (const QJsonValue& item : collection.toArray())
        texts.append(QJsonDocument(item.toObject()).toJson(QJsonDocument::Compact));
    std::sort(texts.begin(), texts.end());
    QJsonArray result;
    for (const QByteArray& text : texts)
        result.append(QJsonDocument::fromJson(text).object());
    return result;
}

} // namespace

void setTreeValue(DataStoreParser& store, const QStringList& keys, const QJsonValue& value)
{
    const QJsonObject root = QJsonObject::fromVariantMap(store.getRootData());
    store.setRootData(replaced(root, keys, 0, value).toObject().toVariantMap());
}

QJsonValue treeValue(const QJsonValue& tree, const QStringList& keys)
{
    QJsonValue value = tree;
    for (const QString& key : keys) {
        bool isIndex = false;
        const int index = key.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(key);
    }
    return value;
}

QJsonValue comparableTree(const QJsonValue& tree)
{
    if (tree.isObject()) {
        const QJsonObject object = tree.toObject();
        QJsonObject result;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().startsWith(QLatin1Char('@')))
                continue;
            // Children are normalised before the text sort, so the serialised text no longer
            // depends on their inner order.
            result.insert(it.key(), it.key().startsWith(QLatin1Char('_')) ? inTextOrder(comparableTree(it.value()))
                                                                           : comparableTree(it.value()));
        }
        return result;
    }
    if (tree.isArray()) {
        QList<QJsonValue> items;
        for (const QJsonValue& item : tree.toArray())
            items.append(comparableTree(item));
        if (std::all_of(items.begin(), items.end(), isLocalisedPair)) {
            std::sort(items.begin(), items.end(), [](const QJsonValue& a, const QJsonValue& b) {
                return a.toObject().value(QStringLiteral("Lang")).toString() <
                       b.toObject().value(QStringLiteral("Lang")).toString();
            });
        }
        QJsonArray result;
        for (const QJsonValue& item : items)
            result.append(item);
        return result;
    }
    return tree;
}

QJsonObject loadedUsers(const QString& schemeFolder, const QString& userRoot, int* errors)
{
    EventLog log(false);
    DataStoreParser store(&log, nullptr);
    if (!store.loadModel(schemeFolder))
        return QJsonObject();
    store.parseDataFolder(userRoot, false);
    if (errors)
        *errors = log.entries().size();
    return QJsonObject::fromVariantMap(store.getRootData());
}

} // namespace datastoretest
