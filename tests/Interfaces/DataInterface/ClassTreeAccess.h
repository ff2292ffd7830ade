#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace dataclasstest {

// The value at a '/'-separated path of a data tree; a number part selects an
// element of an array. Undefined when any part is missing.
QJsonValue valueAt(const QJsonObject& tree, const QString& path);

// The same tree with the value at the path replaced (the path must exist up
// to its last part).
QJsonObject withValueAt(const QJsonObject& tree, const QString& path, const QJsonValue& value);

// The number of scalar values and arrays of scalars in the tree.
int leafCount(const QJsonObject& tree);

} // namespace dataclasstest
