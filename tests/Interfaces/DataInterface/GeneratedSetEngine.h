#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QString>

namespace datamodeltest {

// The data engine with the generated schema set loaded and an empty
// collector.
struct GeneratedSetEngine
{
    GeneratedSetEngine();

    // The generated schema file of a document root.
    static QString schemaFile(const QString& rootName);

    EventLog log{false};
    testsupport::TestValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    bool loaded = false;
};

} // namespace datamodeltest
