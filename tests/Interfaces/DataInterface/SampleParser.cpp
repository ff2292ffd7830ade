/*
 * Builds a DataStoreParser over a fresh copy of the sample system folder. load parses the schemas,
 * then the settings and the users only if the schemas loaded. It then empties the log, so a test
 * sees only the events it causes later.
 */
#include "tests/Interfaces/DataInterface/SampleParser.h"

namespace datastoretest {

SampleParser::SampleParser()
{
    root.copySampleSystem();
}

bool SampleParser::load(const QString& schemeFolder)
{
    const bool loaded = store.loadModel(root.path(schemeFolder.isEmpty() ? StoreRoot::mcqsSchemes : schemeFolder));
    if (loaded) {
        store.parseSettings(root.path(StoreRoot::mcqsSettings), QStringLiteral("Settings.xml"));
        store.parseDataFolder(userRoot(), false);
    }
    log.clear();
    return loaded;
}

QString SampleParser::settingsFile() const
{
    return root.path(StoreRoot::mcqsSettings + QStringLiteral("/Settings.xml"));
}

QString SampleParser::userRoot() const
{
    return root.path(StoreRoot::mcqsUsers);
}

} // namespace datastoretest
