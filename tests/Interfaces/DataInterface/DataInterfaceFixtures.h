#pragma once

#include "tests/support/EventLogMatch.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace testsupport {
class SchemaFolder;
}

// Small schema sets in the form of the data store's schemas: one file per
// document root, each with a target namespace of its own that is also its
// default namespace, content in named complex types, a localised name as a
// repeated "Loc" of the named type "Localisation".
namespace datainterfacefixtures {

// The languages of the fixtures' "Localisation" type, in schema order.
QStringList fixtureLanguages();

// The named type "Localisation" (and the simple type of its codes): the
// attribute langPart with the languages as its enumeration and the string
// attribute namePart.
QString localisationTypes(const QStringList& languages, const QString& langPart = QStringLiteral("Lang"),
                          const QString& namePart = QStringLiteral("Name"));

// Writes the four files of the documents "Desktop", "Material",
// "MaterialTemplate" and "User"; material and template programs hold a
// choice of the kinds "Double" and "Single".
void writeStoreSchemas(testsupport::SchemaFolder& folder);

// The schema file of one document root, named after it in lower case, with
// its own target namespace, which the prefix of extraAttributes may name;
// body holds its global declarations.
void writeRootSchema(testsupport::SchemaFolder& folder, const QString& rootName, const QString& body,
                     const QString& extraAttributes = QString());

// A warning of the localised names (code 33) with its key and hint.
testsupport::ExpectedEntry localisationWarning(const QString& key, const QString& hint);

// The JSON array of text (a test's literal; a parse error fails the test).
QJsonArray jsonArray(const char* text);

} // namespace datainterfacefixtures
