#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/support/TestParser.h"

#include <QDomDocument>
#include <QList>
#include <QString>

namespace datamodeltest {

// The data engine with the generated schema set loaded through the data
// store's validator and an empty collector.
struct GeneratedSetEngine
{
    GeneratedSetEngine();

    // The generated schema file of a document root.
    static QString schemaFile(const QString& rootName);
    // Every file of the generated schema set, parsed with namespaces.
    static QList<QDomDocument> schemaDocuments();

    EventLog log{false};
    OZRIValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    bool loaded = false;
};

} // namespace datamodeltest
