#include "tests/Interfaces/DataInterface/SampleStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace datastoretest {

namespace {

// Copies regular files, without hidden ones, keeping their relative paths and creating folders on
// the way; copy results are not checked.
void copyTree(const QString& source, const QString& target)
{
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = target + QLatin1Char('/') + QDir(source).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::copy(file, copy);
    }
}

} // namespace

// Copies KILN_SAMPLE_DATA_DIR/system into the root's "system" folder.
SampleStore::SampleStore()
{
    copyTree(QStringLiteral(KILN_SAMPLE_DATA_DIR "/system"), root.path(QStringLiteral("system")));
}

// An empty schemeFolder selects the root's schema set. Settings and users are read only when the
// schemas load.
bool SampleStore::load(const QString& schemeFolder)
{
    const bool loaded = store.loadModel(root.path(schemeFolder.isEmpty() ? StoreRoot::mcqsSchemes : schemeFolder));
    if (loaded) {
        store.parseSettings(root.path(StoreRoot::mcqsSettings), QStringLiteral("Settings.xml"));
        store.parseDataFolder(userRoot(), false);
    }
    // The log is cleared on failure too, so the load's own messages never reach a test.
    log.clear();
    return loaded;
}

QString SampleStore::settingsFile() const
{
    return root.path(StoreRoot::mcqsSettings + QStringLiteral("/Settings.xml"));
}

QString SampleStore::userRoot() const
{
    return root.path(StoreRoot::mcqsUsers);
}

} // namespace datastoretest
