#pragma once

#include <QString>

class GenericValidator;
class ValidatorNode;

namespace testsupport {

// The node of the validation model at the '/'-separated path below the
// validation root ("User/Presentation/Colour"); null when a part is missing.
const ValidatorNode* modelNode(const GenericValidator& validator, const QString& path);

} // namespace testsupport
