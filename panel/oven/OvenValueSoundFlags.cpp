/*
 * Answers each of the three sound flags from the process's installed OvenValueSource, and false
 * while none is installed.
 */
#include "panel/oven/OvenValueSoundFlags.h"

#include "panel/oven/OvenValueSource.h"

bool OvenValueSoundFlags::isStartSoundEnabled(int oven)
{
    // The instance is looked up on every call, so a source installed later is used at once.
    OvenValueSource* const source = OvenValueSource::instance();
    return source && source->getOvenIsStartSoundEnabled(oven);
}

bool OvenValueSoundFlags::isStopSoundEnabled(int oven)
{
    OvenValueSource* const source = OvenValueSource::instance();
    return source && source->getOvenIsStopSoundEnabled(oven);
}

bool OvenValueSoundFlags::isErrorSoundEnabled(int oven)
{
    OvenValueSource* const source = OvenValueSource::instance();
    return source && source->getOvenIsErrorSoundEnabled(oven);
}
