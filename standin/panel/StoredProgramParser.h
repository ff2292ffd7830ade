#pragma once

#include "DataKeeping/Access/GenericParser.h"

#include <QJsonObject>

#include <array>

// The data engine's parser of the stand-in store, for its stored running
// programs only: nobody listens to their data changes, so notifications are
// ignored; a validation checks the program documents of the object's user
// node against the validation model.
class StoredProgramParser : public GenericParser
{
public:
    // The store's program documents, one per store position.
    using Documents = std::array<QJsonObject, 4>;

    // None of the pointers is owned; all must outlive the parser.
    StoredProgramParser(EventLog* eventLog, GenericValidator* validator, const Documents* documents);

    void notifyDataChanged(AutoGenCommonBase* object, bool written) override;
    // True when every program document under the object's user node keeps
    // to the schemas; the engine reports each violation as a warning.
    bool validateDataObject(AutoGenCommonBase* object, bool checkDataObject) override;

private:
    const Documents* mpDocuments;
};
