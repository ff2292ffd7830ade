#pragma once

#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// Stands for the absolute path of the schema file in expected XML texts.
QString schemaPathPlaceholder();

// The text with the path of every schema location (from " file:" up to the
// closing double-quote) replaced by schemaPathPlaceholder(), so that tests
// compare written documents independently of their temporary folder.
QString withSchemaPlaceholder(const QString& xml);

// Success when the written XML equals the expected text once the schema
// paths are replaced; the failure message names the first line that differs.
::testing::AssertionResult writtenXmlMatches(const QString& written, const QString& expected);

} // namespace testsupport
