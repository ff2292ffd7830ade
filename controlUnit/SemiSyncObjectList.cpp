/*
 * Keeps a set of registered flags under the shared lock. wakeRegisteredObjects sets each flag to
 * 1, and a waiter polls its own flag in waitForTick without taking the lock. Registering a flag
 * zeroes it, so an earlier wake does not count. Registering a flag twice, or unregistering an
 * unknown one, only raises a fatal line.
 */
#include "controlUnit/SemiSyncObjectList.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/ThreadMutexLocker.h"
#include "platform/Clock.h"

namespace {

const char* const mcszSourcePath = "controlUnit/SemiSyncObjectList";
const std::uint64_t mcuFirstSleepMs = 900;
const int mciTries = 20;

} // namespace

SemiSyncObjectList::SemiSyncObjectList(IThreadMutex& mutex)
    : mMutex(mutex)
{}

void SemiSyncObjectList::registerObject(Flag* flag)
{
    ThreadMutexLocker locker(mMutex);
    if (mObjects.count(flag) != 0) {
        reportFatal(63);
        return;
    }
    flag->store(0);
    mObjects.insert(flag);
}

void SemiSyncObjectList::unregisterObject(Flag* flag)
{
    ThreadMutexLocker locker(mMutex);
    if (mObjects.erase(flag) == 0)
        reportFatal(79);
}

void SemiSyncObjectList::waitForTick(Flag* flag)
{
    const platform::Clock& clock = platform::Clock::instance();
    clock.sleepMs(mcuFirstSleepMs);
    // After 900 ms the flag is checked up to 20 times, with sleeps of 19, 18 … 0 ms, about 1090 ms
    // in all. exchange clears a set flag, so the next wait needs a new wake. Without a wake, the
    // method returns with no notice.
    for (int attempt = 0; attempt < mciTries; ++attempt) {
        if (flag->exchange(0) != 0)
            return;
        clock.sleepMs(static_cast<std::uint64_t>(mciTries - 1 - attempt));
    }
}

void SemiSyncObjectList::wakeRegisteredObjects()
{
    ThreadMutexLocker locker(mMutex);
    for (Flag* flag : mObjects)
        flag->store(1);
}

void SemiSyncObjectList::clearRegisteredObjects()
{
    ThreadMutexLocker locker(mMutex);
    mObjects.clear();
}

void SemiSyncObjectList::reportFatal(unsigned line)
{
    ConsolePrintOut::printFatal(line, mcszSourcePath);
}
