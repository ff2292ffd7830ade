/*
 * Validates the store's program documents for the data engine and ignores its change
 * notifications; the documents are read through a pointer, so each validation sees their current
 * contents.
 */
#include "standin/panel/StoredProgramParser.h"

#include "DataKeeping/Access/GenericValidator.h"
#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"

namespace {

// The collection root under which a user node holds its materials.
const QString kMaterialCollection = QStringLiteral("_MaterialCollection");

} // namespace

StoredProgramParser::StoredProgramParser(EventLog* eventLog, GenericValidator* validator, const Documents* documents)
    : GenericParser(eventLog, validator)
    , mpDocuments(documents)
{}

void StoredProgramParser::notifyDataChanged(AutoGenCommonBase*, bool) {}

bool StoredProgramParser::validateDataObject(AutoGenCommonBase* object, bool)
{
    bool valid = true;
    for (const QJsonObject& document : *mpDocuments) {
        const QJsonValue user = document.value(object->getNode());
        if (user.isObject())
            valid = validateKey(user.toObject(), mpValidator->root(), kMaterialCollection) && valid;
    }
    return valid;
}
