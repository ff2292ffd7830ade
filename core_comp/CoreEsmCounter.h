#pragma once

#include <atomic>

namespace OZR_BRX2 {

// The energy-saving mode's idle counter: READY counts the control cycles
// (about seconds) without a command and enters ESM when the count reaches
// the ESM time. Commands and every other state reset it from any thread.
class CoreEsmCounter
{
public:
    // Seconds; 0 disables ESM.
    void setEsmTime(int seconds) { mEsmSeconds = seconds; }
    int esmTime() const { return mEsmSeconds; }
    bool isEnabled() const { return mEsmSeconds > 0; }

    void reset() { mIdleCycles = 0; }
    int idleCycles() const { return mIdleCycles; }
    // One cycle in READY: true when ESM is due now (the count starts anew).
    bool countReadyCycle();

private:
    std::atomic<int> mIdleCycles{0};
    int mEsmSeconds = 0;
};

} // namespace OZR_BRX2
