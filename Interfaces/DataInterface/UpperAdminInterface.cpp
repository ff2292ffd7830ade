/*
 * Defines the virtual destructor out of line, keeping the vtable here.
 */
#include "Interfaces/DataInterface/UpperAdminInterface.h"

UpperAdminInterface::~UpperAdminInterface() = default;
