#pragma once

#include "core_comp/ByteVector.h"

namespace OZR_BRX2 {

class ICoreCommandContext;

// The command handlers beyond the state machine's own: lift and program
// operations, setters and counters, program download and clock, file
// transfer. Called on the transport thread when the current state's event
// list names the command's handler.
class ICoreCommandHandlers
{
public:
    virtual ~ICoreCommandHandlers() = default;

    // Runs the handler of the frame's command (byte 0).
    virtual void handleCommand(ICoreCommandContext& core, const ByteVector& frame) = 0;
};

} // namespace OZR_BRX2
