/*
 * Default rule: accept takes no object and returns zero, so the import stores each object itself,
 * and finish writes nothing.
 */
#include "DataKeeping/Access/XConstraintRule.h"

XConstraintRule::~XConstraintRule() = default;

int XConstraintRule::accept(QJsonObject& object, const QString& rootName, const QString& markKey)
{
    Q_UNUSED(object)
    Q_UNUSED(rootName)
    Q_UNUSED(markKey)
    return 0;
}

void XConstraintRule::finish(QJsonObject& target)
{
    Q_UNUSED(target)
}
