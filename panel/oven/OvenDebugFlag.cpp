/*
 * Stores the process-wide debug switch as a plain static, off at start.
 */
#include "panel/oven/OvenDebugFlag.h"

bool OvenDebugFlag::s_on = false;

bool OvenDebugFlag::isSet()
{
    return s_on;
}

void OvenDebugFlag::set(bool on)
{
    s_on = on;
}
