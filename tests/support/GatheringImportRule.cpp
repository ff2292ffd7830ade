/*
 * Extends XConstraintRule. Objects that the base rule does not take are gathered under the
 * collection key mapped to their root name, and finish writes each collection into the target.
 */
#include "GatheringImportRule.h"

namespace testsupport {

GatheringImportRule::GatheringImportRule(const QMap<QString, QString>& collections, bool writeEmpty)
    : mCollections(collections)
    , mbWriteEmpty(writeEmpty)
{}

int GatheringImportRule::accept(QJsonObject& object, const QString& rootName, const QString& markKey)
{
    // Every offered root name is recorded first, whether taken or not.
    mqslOfferedRoots.append(rootName);
    const int taken = XConstraintRule::accept(object, rootName, markKey);
    if (taken != 0)
        return taken;
    const auto collection = mCollections.constFind(rootName);
    if (collection == mCollections.constEnd())
        return 0;
    // An existing mark value is kept. Only a missing key is set to true, and an empty markKey
    // marks nothing.
    if (!markKey.isEmpty() && !object.contains(markKey))
        object.insert(markKey, true);
    mGathered[collection.value()].append(object);
    return 1;
}

void GatheringImportRule::finish(QJsonObject& target)
{
    for (const QString& key : mCollections) {
        const QJsonArray gathered = mGathered.value(key);
        if (!gathered.isEmpty() || mbWriteEmpty)
            target.insert(key, gathered);
    }
}

} // namespace testsupport
