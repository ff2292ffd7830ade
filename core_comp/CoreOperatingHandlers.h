#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreHandlerParts.h"
#include "core_comp/ICorePressure.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace OZR_BRX2 {

class ICoreCommandContext;

// The commands that operate the oven: lift, program start and stop,
// standby, shutdown, preheating, press joint, vacuum and cool-down
// requests, interface box, leakage test, lift reference run, energy-saving
// mode and the lift's upper switch. The state changes that go with them
// are the state machine's.
class CoreOperatingHandlers
{
public:
    using Handler = void (CoreOperatingHandlers::*)(ICoreCommandContext& core, const ByteVector& frame);
    struct Entry
    {
        std::uint8_t code;
        Handler handler;
    };
    static const Entry mcEntries[];
    static const std::size_t mcEntryCount;

    explicit CoreOperatingHandlers(const CoreHandlerParts& parts);

private:
    void liftUp(ICoreCommandContext& core, const ByteVector& frame);
    void liftDown(ICoreCommandContext& core, const ByteVector& frame);
    void liftStop(ICoreCommandContext& core, const ByteVector& frame);
    void liftPosition(ICoreCommandContext& core, const ByteVector& frame);
    void stopProgram(ICoreCommandContext& core, const ByteVector& frame);
    void standby(ICoreCommandContext& core, const ByteVector& frame);
    void Sig_Shutdown(ICoreCommandContext& core, const ByteVector& frame);
    void Sig_SetCompressionJoint(ICoreCommandContext& core, const ByteVector& frame);
    void preheat(ICoreCommandContext& core, const ByteVector& frame);
    void endPreheat(ICoreCommandContext& core, const ByteVector& frame);
    void ifBoxMode(ICoreCommandContext& core, const ByteVector& frame);
    void Sig_StartFlooding(ICoreCommandContext& core, const ByteVector& frame);
    void vacuumRequest(ICoreCommandContext& core, const ByteVector& frame);
    void waitTime(ICoreCommandContext& core, const ByteVector& frame);
    void testSignal(ICoreCommandContext& core, const ByteVector& frame);
    void changeStandby(ICoreCommandContext& core, const ByteVector& frame);
    void leakageTest(ICoreCommandContext& core, const ByteVector& frame);
    void liftReference(ICoreCommandContext& core, const ByteVector& frame);
    void esm(ICoreCommandContext& core, const ByteVector& frame);
    void disableUpperSwitch(ICoreCommandContext& core, const ByteVector& frame);
    // Commands whose only work is the reply.
    void replyDone(ICoreCommandContext& core, const ByteVector& frame);

    // The lift request when the lift is not blocked: 0, or 10 when blocked
    // or failed.
    std::uint8_t liftRequest(const std::function<int()>& request);
    void regulateStandby(int degrees);
    bool isLiftBlocked();
    void setRequestFlag(std::uint8_t ICorePressure::RequestFlags::*flag);
    std::uint8_t referenceRunResult();

    CoreHandlerParts mParts;
};

} // namespace OZR_BRX2
