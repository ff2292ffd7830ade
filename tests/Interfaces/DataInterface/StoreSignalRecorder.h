#pragma once

#include <QObject>
#include <QStringList>

class DataStoreParser;

namespace datastoretest {

// Records the names of the data store's twelve signals in the order they
// are emitted.
class StoreSignalRecorder
{
public:
    explicit StoreSignalRecorder(DataStoreParser& store);
    ~StoreSignalRecorder();

    StoreSignalRecorder(const StoreSignalRecorder&) = delete;
    StoreSignalRecorder& operator=(const StoreSignalRecorder&) = delete;

    QStringList fired;

private:
    QList<QMetaObject::Connection> mConnections;
};

} // namespace datastoretest
