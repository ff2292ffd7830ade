/*
 * Adds a named child by stamping its parent, name and path, then copying it into the table.
 */
#include "DataKeeping/Access/ValidatorNode.h"

bool ValidatorNode::addChild(const QString& name, const QString& path, ValidatorNode& child)
{
    if (mqhashChildren.contains(name))
        return false;
    child.mpParent = this;
    child.mqsName = name;
    child.mqsPath = path;
    mqhashChildren.insert(name, child);
    return true;
}
