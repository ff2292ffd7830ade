/*
 * Recursive mutex whose Lock makes a bounded number of timed attempts. The attempt length is
 * shared by all instances and can be set by tests.
 */
#include "SystemAccess/FSLib/GlobalProtection.h"

#include "SystemAccess/FSLib/DebugDump.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"

#include <atomic>

namespace {
// Atomic because every instance reads it from any thread.
std::atomic<int> g_attemptMs{GlobalProtection::kDefaultAttemptMs};
} // namespace

GlobalProtection::GlobalProtection()
    : QMutex(QMutex::Recursive)
{}

bool GlobalProtection::Lock()
{
    PerformanceDumper timer("GlobalProtection::Lock()");
    // Slow but successful locks stay silent. Only a failed lock reports its total wait.
    timer.setSuppressed(true);
    // With the defaults this is 31 × 500 ms = 15.5 s before giving up.
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        if (tryLock(attemptTimeout()))
            return true;
    }
    timer.setSuppressed(false);
    DEBUG_DUMP_HERE("Lock() failed");
    DebugDumpRaw("Lock() has failed after %u seconds! (to verify whether critical fault)", 15u);
    return false;
}

void GlobalProtection::Unlock()
{
    unlock();
}

void GlobalProtection::setAttemptTimeout(int ms)
{
    // A zero or negative value restores the default.
    g_attemptMs.store(ms > 0 ? ms : kDefaultAttemptMs);
}

int GlobalProtection::attemptTimeout()
{
    return g_attemptMs.load();
}
