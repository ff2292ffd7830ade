#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreProgramDownload.h"
#include "core_comp/CoreStates.h"
#include "core_comp/ICoreProgramRunner.h"

#include <cstdint>

namespace OZR_BRX2 {

// What a command handler may use of the core: its replies, the state, the
// program for the next start, the way a program reports its end, and the
// security relay. Handlers run on the transport thread inside a state change.
class ICoreCommandContext
{
public:
    virtual ~ICoreCommandContext() = default;

    // Queues a whole reply frame for the panel.
    virtual void sendReply(const ByteVector& frame) = 0;
    // The five-byte reply [code, 0xFF, 0x00, 0x05, result].
    virtual void sendStandardReply(std::uint8_t code, std::uint8_t result) = 0;
    virtual CoreStates getCoreState() const = 0;
    // The program for the next start; valid during the command.
    virtual CoreProgramDownload& programDownload() = 0;

    // The frame and the callback a program runner reports the end of its
    // program with. The callback hands the frame to the core's internal
    // path: it never mixes with a partly received panel frame and never
    // waits for a state change in progress, so the runner may be joined from
    // inside a change.
    virtual const ByteVector& programFinishedFrame() const = 0;
    virtual ICoreProgramRunner::FinishedCallback programFinishedCallback() = 0;

    // Switches the security relay off the way this oven type does it.
    virtual void switchSecurityOff() = 0;
};

} // namespace OZR_BRX2
