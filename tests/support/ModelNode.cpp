/*
 * Walks the validator's tree from its root with one hash lookup per '/'-separated part:
 * "User/Presentation" finds User under the root, then Presentation under User.
 */
#include "tests/support/ModelNode.h"

#include "DataKeeping/Access/GenericValidator.h"

namespace testsupport {

const ValidatorNode* modelNode(const GenericValidator& validator, const QString& path)
{
    const ValidatorNode* node = &validator.root();
    for (const QString& part : path.split(QLatin1Char('/'))) {
        const auto it = node->mqhashChildren.constFind(part);
        if (it == node->mqhashChildren.constEnd())
            return nullptr;
        node = &*it;
    }
    return node;
}

} // namespace testsupport
