#pragma once

#include "DataKeeping/Access/XValueDescriptor.h"

#include <QHash>
#include <QString>

// One node of the validation model: an element or attribute of the schemas
// with the descriptor of its values and its children by name. A plain record
// with value semantics: a node owns its children by value, and a copy shares
// the children table with the original until one side writes it.
//
// mpParent points at the node that holds this one, inside that node's
// children table. GenericValidator sets the pointers once a model is built
// and states the rule that keeps them valid (see GenericValidator.h). A copy
// keeps the pointers of the original: its children still point at the
// original's nodes, so a copy is walked downwards only, never through
// mpParent.
class ValidatorNode
{
public:
    // False when a child of that name exists (child is then left as it
    // was); otherwise child gets this node as parent, the name and the path,
    // and a copy of it is stored under the name.
    bool addChild(const QString& name, const QString& path, ValidatorNode& child);

    XValueDescriptor mDescriptor;
    QHash<QString, ValidatorNode> mqhashChildren;
    QString mqsName;
    QString mqsPath;
    const ValidatorNode* mpParent = nullptr;
};
