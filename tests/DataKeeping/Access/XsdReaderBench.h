#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XsdReader.h"

#include "tests/support/EventLogMatch.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// Reads schema files with an XsdReader on tables of its own, as the schema
// loading does, and builds the texts the tests expect.
namespace xsdtest {

inline const QString kSource = QStringLiteral("DataKeeping/Access/XsdReader");

// The column the DOM gives an element: where its start tag ends ("/>" or
// ">"), counted from 1.
inline int tagColumn(const QString& line)
{
    const int close = line.indexOf(QLatin1Char('>'));
    return line.at(close - 1) == QLatin1Char('/') ? close : close + 1;
}

inline QString position(const QString& message, const QString& where, int line, int column)
{
    QString text;
    return EventLog::formatPosition(text, where, line, column, message);
}

// The position text of a report about the element on body line index of
// a schema that SchemaFolder wrote (its body starts on line 3).
inline QString at(const QString& message, const QString& where, const QStringList& body, int index)
{
    return position(message, where, index + 3, tagColumn(body.at(index)));
}

inline testsupport::ExpectedEntry warning(const QString& key, const QString& hint)
{
    return {'W', 3, kSource, key, hint};
}

inline testsupport::ExpectedEntry error(const QString& key, const QString& hint)
{
    return {'E', 3, kSource, key, hint};
}

inline QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

struct Bench
{
    QHash<QString, QJsonObject> types;
    QHash<QString, QString> namespaces;
    QHash<QString, QString> arrays;
    QString schemaKey = QStringLiteral("XSD#000@");
    bool recordImports = false;
    EventLog log{false};

    QJsonObject tree;
    QString rootName;
    QMap<QString, QString> importLocations;
    QString targetNamespace;

    bool read(const QString& path, int dependencyScan = 0)
    {
        tree = QJsonObject();
        rootName.clear();
        XsdReader reader(&types, &namespaces, &arrays, &schemaKey, recordImports, true, &log, true);
        const bool result = reader.read(tree, rootName, path, dependencyScan);
        importLocations = reader.mqmapImportLocations;
        targetNamespace = reader.mqsTargetNamespace;
        return result;
    }
};

} // namespace xsdtest

namespace xsdtest {

// One expected report in a table: the key is the file unless given; with a
// where-text the hint is the position text of the element on body line
// bodyLine, else the message itself.
struct Report
{
    char level;
    const char* message;
    const char* where = nullptr;
    int bodyLine = 0;
    const char* key = nullptr;
};

inline QList<testsupport::ExpectedEntry> expected(const QList<Report>& reports, const QString& file,
                                                  const QStringList& body)
{
    QList<testsupport::ExpectedEntry> entries;
    for (const Report& report : reports) {
        const QString message = QString::fromUtf8(report.message);
        const QString hint =
            report.where ? at(message, QString::fromUtf8(report.where), body, report.bodyLine) : message;
        const QString key = report.key ? QString::fromUtf8(report.key) : file;
        entries.append({report.level, 3, kSource, key, hint});
    }
    return entries;
}

} // namespace xsdtest
