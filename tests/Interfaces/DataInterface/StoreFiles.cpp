/*
 * Helpers for inspecting the store's files and data in tests. filesBelow lists a folder tree
 * recursively, valueAt walks a JSON tree step by step, and materialIndex uses valueAt to find a
 * material by its code.
 */
#include "tests/Interfaces/DataInterface/StoreFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace datastoretest {

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        files.append(entry.fileName());
        // Symbolic links to folders are listed but not entered, so a link pointing back up the
        // tree can't recurse without end; each folder's own name comes before its contents.
        if (entry.isDir() && !entry.isSymLink()) {
            for (const QString& file : filesBelow(entry.filePath()))
                files.append(entry.fileName() + QLatin1Char('/') + file);
        }
    }
    return files;
}

QJsonValue valueAt(const QJsonObject& object, const QStringList& steps)
{
    QJsonValue value = object;
    for (const QString& step : steps) {
        bool number = false;
        const int index = step.toInt(&number);
        // A numeric step is an index only where the current value is an array, so an object key
        // such as "3" is still looked up. A missing step gives undefined, and every later step
        // then stays undefined.
        value = number && value.isArray() ? value.toArray().at(index) : value.toObject().value(step);
    }
    return value;
}

int materialIndex(const QJsonObject& user, const QString& code)
{
    const QJsonArray materials = user.value(QStringLiteral("_MaterialCollection")).toArray();
    for (int index = 0; index < materials.size(); ++index) {
        // Compares the code at Description/Identification/Code of each entry; the first match
        // wins.
        if (valueAt(materials.at(index).toObject(), {"Description", "Identification", "Code"}) == QJsonValue(code))
            return index;
    }
    return -1;
}

} // namespace datastoretest
