#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreHandlerParts.h"
#include "core_comp/ICorePressure.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace OZR_BRX2 {

class CoreApplication;

// The commands that operate the oven: lift, program start and stop,
// standby, shutdown, preheating, press joint, vacuum and cool-down
// requests, interface box, leakage test, lift reference run, energy-saving
// mode and the lift's upper switch. The state changes that go with them
// are the state machine's.
class CoreOperatingHandlers
{
public:
    using Handler = void (CoreOperatingHandlers::*)(CoreApplication& application, const ByteVector& frame);
    struct Entry
    {
        std::uint8_t code;
        Handler handler;
    };
    static const Entry mcEntries[];
    static const std::size_t mcEntryCount;

    explicit CoreOperatingHandlers(const CoreHandlerParts& parts);

private:
    void liftUp(CoreApplication& application, const ByteVector& frame);
    void liftDown(CoreApplication& application, const ByteVector& frame);
    void liftStop(CoreApplication& application, const ByteVector& frame);
    void liftPosition(CoreApplication& application, const ByteVector& frame);
    void stopProgram(CoreApplication& application, const ByteVector& frame);
    void standby(CoreApplication& application, const ByteVector& frame);
    void Sig_Shutdown(CoreApplication& application, const ByteVector& frame);
    void Sig_SetCompressionJoint(CoreApplication& application, const ByteVector& frame);
    void preheat(CoreApplication& application, const ByteVector& frame);
    void endPreheat(CoreApplication& application, const ByteVector& frame);
    void ifBoxMode(CoreApplication& application, const ByteVector& frame);
    void Sig_StartFlooding(CoreApplication& application, const ByteVector& frame);
    void vacuumRequest(CoreApplication& application, const ByteVector& frame);
    void waitTime(CoreApplication& application, const ByteVector& frame);
    void testSignal(CoreApplication& application, const ByteVector& frame);
    void changeStandby(CoreApplication& application, const ByteVector& frame);
    void leakageTest(CoreApplication& application, const ByteVector& frame);
    void liftReference(CoreApplication& application, const ByteVector& frame);
    void esm(CoreApplication& application, const ByteVector& frame);
    void disableUpperSwitch(CoreApplication& application, const ByteVector& frame);
    // Commands whose only work is the reply.
    void replyDone(CoreApplication& application, const ByteVector& frame);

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
