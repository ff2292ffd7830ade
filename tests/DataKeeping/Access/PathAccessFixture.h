#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// A parser over a validation model built from a small schema folder, for
// the tests of the path access, the writes and the key validation.
class PathAccessFixture : public ::testing::Test
{
protected:
    static const QString kSource;

    // A settings root with attributes of every storage class, a text
    // element, a simple list and an array of ovens whose slots form a second
    // array level; a material root, which
    // the test validator also stores as the collection "_MaterialCollection".
    // With languageAsElement, Language is an element of Settings instead of
    // an attribute.
    static QString settingsSchema(bool languageAsElement);

    // Writes the schema body to a folder and loads it; the collector is
    // emptied afterwards.
    void loadSchema(const QString& body);
    // The node at the '/'-separated path below the model's root.
    const ValidatorNode& node(const QString& path) const;

    static QJsonObject json(const char* text);
    testsupport::ExpectedEntry warning(const QString& key, const QString& hint) const;
    testsupport::ExpectedEntry error(const QString& key, const QString& hint) const;

    EventLog log{false};
    testsupport::TestValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    testsupport::SchemaFolder folder;
};

inline void PrintTo(const QJsonObject& object, std::ostream* out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}
