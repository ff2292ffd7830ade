#pragma once

namespace OZR_BRX2 {

// What the core application asks of the first lift module.
class ICoreLiftModule
{
public:
    // Requesters of startReferenceRun.
    static constexpr int kReferenceRun = 1;
    static constexpr int kLiftRecovery = 3;

    virtual ~ICoreLiftModule() = default;

    // 0 when the run was started or the recovery done.
    virtual int startReferenceRun(int requester) = 0;
    virtual bool isReferenceRunActive() = 0;
    // Stops the reference-run thread, waits for it and clears the run.
    virtual void finishReferenceRun() = 0;
    virtual bool isRefDriveRequired() = 0;
    // The pending lift error (a core error number), cleared; 0 when none.
    virtual int takeLiftErrorForCore() = 0;
    // Lets the lift re-evaluate its protection against the heat.
    virtual void checkHeatProtection() = 0;
};

} // namespace OZR_BRX2
