/*
 * Times the control loop's passes. beginPass() pairs passes into cycles, and every tenth cycle
 * measureCycles() moves the sleep base by 1 ms toward a ten-cycle span of 9990 to 10010 ms.
 * adjustPhase() moves the next sleep off the base when the mains pattern position falls outside
 * its middle band, and sets mResync so that the next full pass restarts the measurement instead of
 * counting the shifted cycle. The next sleep keeps a moved value until restartSleep() sets it back
 * to the base.
 */
#include "controlUnit/SemiSyncPeriod.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "platform/Clock.h"

namespace {

const char* const mcszSourcePath = "controlUnit/BaseAutomaticControl";
const std::uint32_t mcuCyclesMeasured = 10;
const std::uint64_t mcuShortestMs = 9990;
const std::uint64_t mcuLongestMs = 10010;
const std::uint32_t mcuLowestSleepMs = 201;
const std::uint32_t mcuHighestSleepMs = 1200;
const std::uint32_t mcuLengthenMs = 122;
const std::uint32_t mcuShortenMs = 61;

// Pattern positions: up to the first bound the next sleep grows, above the
// second it shrinks.
struct PatternBounds
{
    std::uint32_t lengthenUpTo;
    std::uint32_t shortenAbove;
};
const PatternBounds mcBounds50Hz{50, 75};
const PatternBounds mcBounds60Hz{60, 90};

} // namespace

SemiSyncPeriod::SemiSyncPeriod(bool syncDebug)
    : mSyncDebug(syncDebug)
    , muReferenceMs(platform::Clock::instance().nowMs())
{}

bool SemiSyncPeriod::beginPass()
{
    // The first call after construction makes mHalf true and returns false, so passes go half,
    // full, half, full.
    mHalf = !mHalf;
    if (mHalf)
        return false;
    if (mResync) {
        muReferenceMs = platform::Clock::instance().nowMs();
        muCycles = 0;
        mResync = false;
    } else if (++muCycles >= mcuCyclesMeasured) {
        measureCycles();
    }
    return true;
}

void SemiSyncPeriod::restartSleep()
{
    muNextSleep = muSleepBase;
}

void SemiSyncPeriod::adjustPhase(std::uint32_t patternPosition, bool is60Hz)
{
    const PatternBounds& bounds = is60Hz ? mcBounds60Hz : mcBounds50Hz;
    // Example at 50 Hz: position 50 lengthens the next sleep, 51 to 75 leave it as it is, and 76
    // shortens it.
    if (patternPosition <= bounds.lengthenUpTo) {
        muNextSleep = muSleepBase + mcuLengthenMs;
        if (mSyncDebug)
            ConsolePrintOut::printInfo("SEMI-SYNC [+]: The loop phase will be adjusted by +%u msecs...\n",
                                       mcuLengthenMs);
        mResync = true;
    } else if (patternPosition > bounds.shortenAbove) {
        muNextSleep = muSleepBase - mcuShortenMs;
        if (mSyncDebug)
            ConsolePrintOut::printInfo("SEMI-SYNC [-]: The loop phase will be adjusted by -%u msecs...\n",
                                       mcuShortenMs);
        mResync = true;
    }
}

void SemiSyncPeriod::measureCycles()
{
    const std::uint64_t now = platform::Clock::instance().nowMs();
    const std::uint64_t measured = now - muReferenceMs;
    const std::uint32_t previous = muSleepBase;
    // Example: 10030 ms measured turns a base of 490 into 489, 9950 ms turns it into 491, and 9990
    // to 10010 keep it.
    if (measured > mcuLongestMs)
        --muSleepBase;
    else if (measured < mcuShortestMs)
        ++muSleepBase;
    if (mSyncDebug && muSleepBase != previous)
        ConsolePrintOut::printInfo("SEMI-SYNC: new sleep %lu msecs (measured %lu)...\n",
                                   static_cast<unsigned long>(muSleepBase), static_cast<unsigned long>(measured));
    muReferenceMs = now;
    muCycles = 0;
    // A base outside 201 to 1200 ms is reported as fatal, each bound under its own number, and is
    // set back to 490.
    if (muSleepBase < mcuLowestSleepMs)
        resetSleepBase(1990);
    else if (muSleepBase > mcuHighestSleepMs)
        resetSleepBase(1995);
}

void SemiSyncPeriod::resetSleepBase(unsigned fatalLine)
{
    ConsolePrintOut::printFatal(fatalLine, mcszSourcePath);
    muSleepBase = mcuInitialSleepMs;
}
