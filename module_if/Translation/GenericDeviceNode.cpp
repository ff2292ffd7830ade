/*
 * Out-of-line virtual destructor for the device-node interface.
 */
#include "module_if/Translation/GenericDeviceNode.h"

GenericDeviceNode::~GenericDeviceNode() = default;
