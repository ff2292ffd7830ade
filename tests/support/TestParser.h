#pragma once

#include "DataKeeping/Access/GenericParser.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace testsupport {

// The data engine's parser with hooks that do nothing, for tests of the
// engine itself. It also shows the tables that a schema load uses only for
// its own time.
class TestParser : public GenericParser
{
public:
    TestParser(EventLog* eventLog, GenericValidator* validator);

    void notifyDataChanged(AutoGenCommonBase* object, bool written) override;
    bool validateDataObject(AutoGenCommonBase* object, bool checkDataObject) override;

    const QHash<QString, QJsonObject>& typeTable() const { return mTypeTable; }
    const QHash<QString, QString>& arrayPathTable() const { return mArrayPathTable; }
    bool isDebugging() const { return mbDebug; }
};

} // namespace testsupport
