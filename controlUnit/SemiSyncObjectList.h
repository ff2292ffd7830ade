#pragma once

#include <atomic>
#include <cstdint>
#include <set>

class IThreadMutex;

// The threads that run once per control cycle register a wake-up flag here;
// the control loop sets every registered flag at the end of each cycle and
// the threads wait for it with waitForTick(). The set is changed and walked
// under the shared lock; the flags themselves are set and taken atomically.
class SemiSyncObjectList
{
public:
    using Flag = std::atomic<std::int32_t>;

    // The lock is shared with the owner and not owned.
    explicit SemiSyncObjectList(IThreadMutex& mutex);

    SemiSyncObjectList(const SemiSyncObjectList&) = delete;
    SemiSyncObjectList& operator=(const SemiSyncObjectList&) = delete;

    // Clears the flag and adds it; a flag registered twice is reported and
    // kept once.
    void registerObject(Flag* flag);
    void unregisterObject(Flag* flag);
    // Sleeps 900 ms, then takes the flag up to 20 times with shrinking
    // sleeps in between; returns at the first set flag or after the 20th try.
    static void waitForTick(Flag* flag);

protected:
    // Sets every registered flag.
    void wakeRegisteredObjects();
    void clearRegisteredObjects();

private:
    static void reportFatal(unsigned line);

    IThreadMutex& mMutex;
    std::set<Flag*> mObjects;
};
