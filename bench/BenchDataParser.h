#pragma once

#include "DataKeeping/Access/GenericParser.h"

// The data engine's parser with data-object hooks that do nothing: the
// benchmark reads and validates documents, it holds no data objects.
class BenchDataParser : public GenericParser
{
public:
    BenchDataParser(EventLog* eventLog, GenericValidator* validator);

    void notifyDataChanged(AutoGenCommonBase* object, bool written) override;
    bool validateDataObject(AutoGenCommonBase* object, bool checkDataObject) override;
};
