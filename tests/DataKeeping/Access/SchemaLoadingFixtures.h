#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <ostream>

class EventLog;

namespace testsupport {
class SchemaFolder;
} // namespace testsupport

// Schema texts and comparisons shared by the tests of the schema loading.
namespace schemafixtures {

extern const QString kParserSource;
extern const QString kReaderSource;

// One schema file: its name, the content of its schema element, its target
// namespace (none when empty) and further attributes of the schema element.
struct SchemaFile
{
    QString name;
    QString body;
    QString targetNamespace;
    QString extraAttributes;
};

QString importOf(const QString& targetNamespace, const QString& location);
QString element(const QString& name, const QString& type = QStringLiteral("xs:string"));

void writeAll(testsupport::SchemaFolder& folder, const QList<SchemaFile>& files);

// A small folder as the panel's schemas are built: a file of named types
// only, and a file that imports it, uses its types with a prefix, uses one
// of its own types before defining it, and declares a root with a choice
// and a repeated simple element. The choice carries an occurrence, which
// gives the validation model a descriptor for it.
QList<SchemaFile> realisticFolder();

// The text of an entry as the collector dumps it, and the dumped texts with
// every line and column number replaced by '*', so that tests compare the
// other fields exactly.
QString dumpedEntry(char level, int code, const QString& source, const QString& key, const QString& hint);
QStringList withoutNumbers(const QStringList& messages);

// The messages that carry level 'E', as dumped entries.
int dumpedErrors(const QStringList& messages);
int errorEntries(const EventLog& log);

} // namespace schemafixtures

// Lets GoogleTest print Qt values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << "{\n";
    for (const QString& text : texts)
        *out << "  \"" << text.toStdString() << "\"\n";
    *out << '}';
}

inline void PrintTo(const QJsonObject& object, std::ostream* out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonValue& value, std::ostream* out)
{
    *out << QJsonDocument(QJsonObject{{"value", value}}).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QMap<QString, QString>& map, std::ostream* out)
{
    *out << '{';
    for (auto it = map.begin(); it != map.end(); ++it)
        *out << ' ' << it.key().toStdString() << ": " << it.value().toStdString() << ';';
    *out << " }";
}

inline void PrintTo(const QHash<QString, QString>& hash, std::ostream* out)
{
    QMap<QString, QString> sorted;
    for (auto it = hash.begin(); it != hash.end(); ++it)
        sorted.insert(it.key(), it.value());
    PrintTo(sorted, out);
}
