#pragma once

#include <QJsonObject>
#include <QString>

// What the oven states read of the stored running programs that the data
// store keeps, one per oven index: the program a firing was started with,
// read back after a panel restart.
class KxStoredProgramSource
{
public:
    // Whether the data store exists.
    static bool isAvailable();
    // The stored program's kind name: "" when no program is stored for the
    // oven (or no data store exists), a null text when its curve is not
    // loaded.
    static QString curveName(int oven);
    // The stored program's whole kind object when its kind is the named
    // one; an empty object otherwise.
    static QJsonObject curveObject(int oven, const QString& kind);
};
