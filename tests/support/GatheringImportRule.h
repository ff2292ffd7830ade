#pragma once

#include "DataKeeping/Access/XConstraintRule.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testsupport {

// An import rule that gathers objects into arrays as the data store's rule
// does with its materials and templates: every object whose root name is a
// key of the collection table is taken (with the mark key set to true when
// it is given and the object lacks it) and appended to the array named by
// that key's value; finish writes the arrays that hold objects, or every
// array when told to write empty ones too. Records every offered root name.
class GatheringImportRule : public XConstraintRule
{
public:
    // collections: root name to the key of its array in the target.
    explicit GatheringImportRule(const QMap<QString, QString>& collections, bool writeEmpty = false);

    int accept(QJsonObject& object, const QString& rootName, const QString& markKey) override;
    void finish(QJsonObject& target) override;

    const QStringList& offeredRoots() const { return mqslOfferedRoots; }

private:
    QMap<QString, QString> mCollections;
    QMap<QString, QJsonArray> mGathered;
    bool mbWriteEmpty;
    QStringList mqslOfferedRoots;
};

} // namespace testsupport
