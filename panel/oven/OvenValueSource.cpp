/*
 * Holds the process's single value source pointer, null until setInstance is called.
 */
#include "panel/oven/OvenValueSource.h"

OvenValueSource* OvenValueSource::s_instance = nullptr;

OvenValueSource* OvenValueSource::instance()
{
    return s_instance;
}

void OvenValueSource::setInstance(OvenValueSource* source)
{
    s_instance = source;
}
