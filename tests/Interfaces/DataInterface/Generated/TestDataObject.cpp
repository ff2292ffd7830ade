/*
 * Constructors of the test data classes and the destructor of the deletion probe. BareDataObject
 * hands everything to the common base and takes no QObject parent; BoundDataObject adds a flag and
 * two pointers into its owner's selection, read afresh on every getter call. DeletionProbe's
 * destructor records each destruction and whether its owner still held a sub-object at that
 * moment.
 */
#include "tests/Interfaces/DataInterface/Generated/TestDataObject.h"

namespace datamodeltest {

BareDataObject::BareDataObject(QJsonObject* data, GenericParser* parser, const QString& rootNode, int skipLevels,
                               EventLog* log)
    : QObject(nullptr)
    , AutoGenCommonBase(data, parser, rootNode, skipLevels, log)
{}

BoundDataObject::BoundDataObject(QJsonObject* data, GenericParser* parser, const QString& rootNode, int skipLevels,
                                 EventLog* log, QString* nodeRef, int* materialIndexRef, bool useKeyPrefix)
    : BareDataObject(data, parser, rootNode, skipLevels, log)
    , mbUseKeyPrefix(useKeyPrefix)
    , mqsNodeRef(nodeRef)
    , miMatIndexRef(materialIndexRef)
{}

const QString& BoundDataObject::getKeyPrefix() const
{
    // While the flag is on, the prefix is the current node, else the empty string; the delimiter
    // follows the same flag, so both appear or vanish together.
    return mbUseKeyPrefix ? *mqsNodeRef : mqsEmpty;
}

const QString& BoundDataObject::getKeyDelimeter() const
{
    return mbUseKeyPrefix ? mqsKeyDelimeter : mqsEmpty;
}

const QString& BoundDataObject::getNode() const
{
    return *mqsNodeRef;
}

int BoundDataObject::getMaterialIndex() const
{
    return *miMatIndexRef;
}

DeletionProbe::DeletionProbe(QJsonObject* data, GenericParser* parser, EventLog* log, const AutoGenCommonBase* owner,
                             int* deletions, bool* ownerStillHeld)
    : BareDataObject(data, parser, QString(), 0, log)
    , mpOwner(owner)
    , miDeletions(deletions)
    , mpbOwnerStillHeld(ownerStillHeld)
{}

DeletionProbe::~DeletionProbe()
{
    // mpOwner is read here, so the owner must still exist when the probe is destroyed.
    ++*miDeletions;
    *mpbOwnerStillHeld = mpOwner->mpSubObject != nullptr;
}

} // namespace datamodeltest
