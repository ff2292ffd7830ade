/*
 * Counts, per thread, the connection locks held, so that a table lock taken under one is caught in
 * debug builds.
 */
#include "panel/LinkLockOrder.h"

#include <cstdio>
#include <cstdlib>

namespace {

// One count per thread. A recursive re-lock of the same mutex adds one more, so this counts lock
// calls, not distinct mutexes.
thread_local int tConnectionDepth = 0;

} // namespace

void LinkLockOrder::acquiring(Kind kind)
{
    if (kind == Connection) {
        ++tConnectionDepth;
        return;
    }
#ifndef NDEBUG
    if (tConnectionDepth > 0) {
        std::fprintf(stderr, "lock order violated: slot-table lock taken while holding %d connection lock(s)\n",
                     tConnectionDepth);
        std::abort();
    }
#endif
}

void LinkLockOrder::released(Kind kind)
{
    if (kind == Connection)
        --tConnectionDepth;
}

int LinkLockOrder::connectionDepth()
{
    return tConnectionDepth;
}
