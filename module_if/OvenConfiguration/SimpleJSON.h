#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

// How a configuration value is read from or written to a tree.
enum ValueKind : int
{
    VK_ENTRY_COUNT = -1,
    VK_TEXT = 0,
    VK_BOOL = 1,
    VK_INT = 2,
    VK_INT32 = 3,
    VK_DOUBLE = 4,
};

// Access to single values of a configuration tree by key path
// ("CU/Controller/Reg/Pid/P") and entry indexes. An index list holds one
// entry per array met on the way: an entry of 0 or more selects that element
// and is consumed, a negative entry selects any element and ends the list.
// Problems are reported on the Qt debug channel; nothing is thrown.
class SimpleJSON
{
public:
    // value holds the fallback on entry and is replaced only when the path
    // resolves.
    static void getValue(QVariant& value, int kind, const QJsonObject& tree, const QString& path,
                         const int* indexes = nullptr);

    // Writes the value, creating missing levels; the first matchLevels path
    // elements must exist already.
    static void setValue(QJsonObject& tree, const QString& path, const QVariant& value, int kind, int matchLevels,
                         const int* indexes = nullptr);

    // The tree as JSON text, one member per line, indented by one tab (or
    // one blank) per level: an object's scalar members first, then its
    // objects and arrays (object elements only; a null member reads "{}").
    // Texts are written as they are, without escapes.
    static void writeJsonText(QString& out, const QJsonObject& tree, bool tabs);
};
