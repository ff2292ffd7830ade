#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreHandlerParts.h"

#include <cstddef>
#include <cstdint>

namespace OZR_BRX2 {

class CoreApplication;

// The panel's changes of the oven's settings and counters. Each value goes
// to the system configuration, which saves it at once, and, where it takes
// effect immediately, to the control loop or the lift. Every command is
// answered with the standard reply "done".
class CoreSetterHandlers
{
public:
    using Handler = void (CoreSetterHandlers::*)(CoreApplication& application, const ByteVector& frame);
    struct Entry
    {
        std::uint8_t code;
        Handler handler;
    };
    static const Entry mcEntries[];
    static const std::size_t mcEntryCount;

    explicit CoreSetterHandlers(const CoreHandlerParts& parts);

private:
    // Commands whose whole work is one call of the system configuration.
    void setByte(CoreApplication& application, const ByteVector& frame);
    void setWord(CoreApplication& application, const ByteVector& frame);
    void setText(CoreApplication& application, const ByteVector& frame);
    void resetCounter(CoreApplication& application, const ByteVector& frame);
    void addWarning(CoreApplication& application, const ByteVector& frame);

    void setUserOffset(CoreApplication& application, const ByteVector& frame);
    void setFactoryOffset(CoreApplication& application, const ByteVector& frame);
    void setLiftSpeed(CoreApplication& application, const ByteVector& frame);
    void setStandbyTemperature(CoreApplication& application, const ByteVector& frame);
    void resetCleaning(CoreApplication& application, const ByteVector& frame);
    void incrementCounter(CoreApplication& application, const ByteVector& frame);

    int limitedStandbyTemperature(std::uint32_t degrees) const;
    static void replyDone(CoreApplication& application, const ByteVector& frame);

    CoreHandlerParts mParts;
};

} // namespace OZR_BRX2
