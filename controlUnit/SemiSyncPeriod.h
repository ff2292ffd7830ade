#pragma once

#include <cstdint>

// The pass timing of the control loop: two passes of `n` ms per cycle, with
// `n` tuned so that ten cycles take 9990 to 10010 ms, and the control moment
// moved into the second half of the power module's mains pattern.
class SemiSyncPeriod
{
public:
    static constexpr std::uint32_t mcuInitialSleepMs = 490;

    // Takes the reference time from the process clock.
    explicit SemiSyncPeriod(bool syncDebug);

    std::uint32_t getSleepBase() const { return muSleepBase; }
    std::uint32_t getNextSleep() const { return muNextSleep; }

    // Starts a pass after its sleep: toggles between the half and the full
    // pass and, on a full pass, counts the cycle and retunes the sleep base
    // every tenth cycle. True for a full pass.
    bool beginPass();
    // The next sleep is the sleep base again.
    void restartSleep();
    // After a control pass: a pattern position in the first half lengthens
    // the next sleep by 122 ms, one in the last quarter shortens it by 61 ms;
    // either restarts the measurement.
    void adjustPhase(std::uint32_t patternPosition, bool is60Hz);

private:
    void measureCycles();
    void resetSleepBase(unsigned fatalLine);

    bool mSyncDebug;
    std::uint32_t muSleepBase = mcuInitialSleepMs;
    std::uint32_t muNextSleep = mcuInitialSleepMs;
    std::uint64_t muReferenceMs;
    std::uint32_t muCycles = 0;
    bool mHalf = false;
    bool mResync = false;
};
