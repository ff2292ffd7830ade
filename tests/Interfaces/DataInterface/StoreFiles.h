#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace datastoretest {

// Every entry below folder (hidden ones too), relative to it, folders before
// their contents, by name.
QStringList filesBelow(const QString& folder);

// The value at a chain of keys and array indexes ("3") inside a JSON
// object; undefined when a step is missing.
QJsonValue valueAt(const QJsonObject& object, const QStringList& steps);

// The index of the material with the code in the user object's
// "_MaterialCollection" (the loader's order follows the files' times); -1
// when none has it.
int materialIndex(const QJsonObject& user, const QString& code);

} // namespace datastoretest
