#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class DataStoreParser;

namespace datastoretest {

// The data root with the value at keys replaced (a numeric key indexes an
// array), handed back to the store as QML would hand it.
void setTreeValue(DataStoreParser& store, const QStringList& keys, const QJsonValue& value);

// The value at keys of a tree (a numeric key indexes an array).
QJsonValue treeValue(const QJsonValue& tree, const QStringList& keys);

// A users tree as its files hold it: without the members that the loader
// adds ("@..."), the localised pairs sorted by language and the elements of
// the collections ("_...", in the order of the folder listing) by their
// text.
QJsonValue comparableTree(const QJsonValue& tree);

// The data root that a store of its own loads from userRoot with the schema
// set of schemeFolder; the reports of the load go to errors.
QJsonObject loadedUsers(const QString& schemeFolder, const QString& userRoot, int* errors = nullptr);

} // namespace datastoretest
