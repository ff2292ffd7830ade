/*
 * Counts idle control cycles in READY and reports when ESM is due. It logs the remaining time once
 * a minute.
 */
#include "core_comp/CoreEsmCounter.h"

#include "DevelopmentLog/ConsolePrintOut.h"

namespace OZR_BRX2 {

namespace {
constexpr int kSecondsPerMinute = 60;
constexpr int kHalfMinute = 30;
} // namespace

bool CoreEsmCounter::countReadyCycle()
{
    // The count is read once, so the log and the due test see the same value. For example, with an
    // ESM time of 300, count 0 logs 300 seconds and (300+30)/60 = 5 minutes. The call that finds
    // 300 returns true and resets the count to 0.
    const int idle = mIdleCycles.load();
    if (idle % kSecondsPerMinute == 0) {
        const int left = mEsmSeconds - idle;
        ConsolePrintOut::printInfo(
            "@@@ READY @@@ idle\n\tcurrently %d seconds i.e. approx. %d minutes(s) to enter @@@ ESM @@@\n", left,
            (left + kHalfMinute) / kSecondsPerMinute);
    }
    if (idle >= mEsmSeconds) {
        mIdleCycles = 0;
        ConsolePrintOut::printInfo("@@@ READY @@@ entering @@@ ESM @@@\n\tafter %d seconds i.e. approx. %d minute(s)\n",
                                   idle, (idle + kHalfMinute) / kSecondsPerMinute);
        return true;
    }
    ++mIdleCycles;
    return false;
}

} // namespace OZR_BRX2
