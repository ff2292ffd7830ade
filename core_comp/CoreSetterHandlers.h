#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreHandlerParts.h"

#include <cstddef>
#include <cstdint>

namespace OZR_BRX2 {

class ICoreCommandContext;

// The panel's changes of the oven's settings and counters. Each value goes
// to the system configuration, which saves it at once, and, where it takes
// effect immediately, to the control loop or the lift. Every command is
// answered with the standard reply "done".
class CoreSetterHandlers
{
public:
    using Handler = void (CoreSetterHandlers::*)(ICoreCommandContext& core, const ByteVector& frame);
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
    void setByte(ICoreCommandContext& core, const ByteVector& frame);
    void setWord(ICoreCommandContext& core, const ByteVector& frame);
    void setText(ICoreCommandContext& core, const ByteVector& frame);
    void resetCounter(ICoreCommandContext& core, const ByteVector& frame);
    void addWarning(ICoreCommandContext& core, const ByteVector& frame);

    void setUserOffset(ICoreCommandContext& core, const ByteVector& frame);
    void setFactoryOffset(ICoreCommandContext& core, const ByteVector& frame);
    void setLiftSpeed(ICoreCommandContext& core, const ByteVector& frame);
    void setStandbyTemperature(ICoreCommandContext& core, const ByteVector& frame);
    void resetCleaning(ICoreCommandContext& core, const ByteVector& frame);
    void incrementCounter(ICoreCommandContext& core, const ByteVector& frame);

    int limitedStandbyTemperature(std::uint32_t degrees) const;
    static void replyDone(ICoreCommandContext& core, const ByteVector& frame);

    CoreHandlerParts mParts;
};

} // namespace OZR_BRX2
