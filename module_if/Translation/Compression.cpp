/*
 * Press front-end whose calls each send one legacy press request through the translation layer,
 * once the singleton has opened the device code for /dev/compression. Getters return the value the
 * request writes, narrowed to the core's type. Commands and setters answer 0, -1 while unopened or
 * -5 on failure. cyclePress chains commands A and B into timed strokes.
 */
#include "module_if/Translation/Compression.h"

#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/FrontEndSingleton.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"
#include "platform/Clock.h"

namespace {

// Strokes per cyclePress; each stroke is command A followed by command B.
const int mciPressStrokes = 3;
// Pause after every command: three strokes give six pauses, 3000 ms in all.
const std::uint64_t mcuStrokePauseMs = 500;

} // namespace

Compression::Compression(ILegacyRequestTranslation& translation)
    : LegacyFrontEnd(translation, mcszDevicePath)
{}

Compression* Compression::mpSingleton = nullptr;

Compression* Compression::getSingleton()
{
    return obtainFrontEnd(mpSingleton, "TMU::mpSingleton failed!\n", &Ozri2017BusinessLogicTranslation::getSingleton);
}

int Compression::getPressValue()
{
    return readValue(LEGACY_PRS_GET_PRESS_VALUE);
}

std::uint32_t Compression::getCompression()
{
    // A failure answer crosses the cast as a large number, for example -5 becomes 4294967291.
    return static_cast<std::uint32_t>(readValue(LEGACY_PRS_GET_COMPRESSION));
}

std::uint8_t Compression::getCompressionWay()
{
    // Narrowed to a byte, -1 while unopened arrives as 255 and -5 as 251.
    return static_cast<std::uint8_t>(readValue(LEGACY_PRS_GET_COMPRESSION_WAY));
}

int Compression::pressCommandA()
{
    return request(LEGACY_PRS_COMMAND_A, 0);
}

void Compression::pressCommandB()
{
    request(LEGACY_PRS_COMMAND_B, 0);
}

int Compression::pressCommandC()
{
    return request(LEGACY_PRS_COMMAND_C, 0);
}

std::uint8_t Compression::getJoint()
{
    return static_cast<std::uint8_t>(readValue(LEGACY_PRS_GET_JOINT));
}

int Compression::setJoint(int joint)
{
    return request(LEGACY_PRS_SET_JOINT, joint);
}

int Compression::setPressValue(int value)
{
    return request(LEGACY_PRS_SET_PRESS_VALUE, value);
}

int Compression::getPressStatus()
{
    return readValue(LEGACY_PRS_GET_STATUS);
}

int Compression::cyclePress()
{
    const platform::Clock& clock = platform::Clock::instance();
    // The commands' answers are not looked at, so the loop always runs all strokes and the method
    // answers 0 even while unopened.
    for (int stroke = 0; stroke < mciPressStrokes; ++stroke) {
        pressCommandA();
        clock.sleepMs(mcuStrokePauseMs);
        pressCommandB();
        clock.sleepMs(mcuStrokePauseMs);
    }
    return 0;
}
