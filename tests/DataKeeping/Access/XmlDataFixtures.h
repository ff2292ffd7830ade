#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Schema texts of the tests of the XML data files.
namespace xmldatafixtures {

extern const QString kReaderSource;

// The body of a schema file with two roots. "Settings" holds every kind of
// data: typed attributes with fixed and preset values, typed elements with
// presets, an element with text beside an attribute, a choice, a simple
// list, an array of elements, an optional parent with a required child and
// a required chain nested four levels deep. "Material" (which the test
// validator also keeps as a collection root) holds an array of elements
// that is required and has a required child.
QString dataSchema();

// The engine with the data schema loaded and an empty collector, and a
// folder for data files.
struct LoadedEngine
{
    LoadedEngine();
    // The engine with the schema files of the folder loaded instead.
    explicit LoadedEngine(const QString& schemaFolder);

    // Writes a data file into the data folder; returns its absolute path.
    QString writeData(const QString& name, const QByteArray& content);

    EventLog log{false};
    testsupport::TestValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    testsupport::SchemaFolder schemas;
    testsupport::SchemaFolder data;
};

// A settings document with every kind of data, complete as the reader
// leaves it (every attribute, every required element).
QJsonObject settingsDocument();

// The object of a JSON object text.
QJsonObject jsonObject(const char* text);

} // namespace xmldatafixtures
