#include "tests/Interfaces/DataInterface/SampleStore.h"

#include <QVariantMap>

namespace datastoretest {

SampleStore::SampleStore(QQmlEngine* engine)
    : access(engine)
{
    root.copySampleSystem();
}

bool SampleStore::load()
{
    const bool loaded = root.init(access);
    store().cleanupStoredLog(true);
    return loaded;
}

QList<testsupport::ExpectedEntry> SampleStore::takeEntries()
{
    return dumpedEntries(store().getEventLogAsJson());
}

QJsonObject SampleStore::user(const QString& node)
{
    return QJsonObject::fromVariantMap(store().getRootData().value(node).toMap());
}

QString SampleStore::userPath(const QString& relative) const
{
    return root.path(StoreRoot::mcqsUsers + QLatin1Char('/') + relative);
}

testsupport::ExpectedEntry storeEntry(char level, const QString& key, const QString& hint)
{
    return {level, 26, QStringLiteral("Interfaces/DataInterface/DataStoreParser"), key, hint};
}

testsupport::ExpectedEntry missingKeyEntry(const QString& key)
{
    return {'W', 30, QStringLiteral("Interfaces/DataInterface/OZRISortedList"), key, QStringLiteral("key missed")};
}

} // namespace datastoretest
