#include "panel/LinkLockOrder.h"

#include <cstdio>
#include <cstdlib>

namespace {

#ifndef NDEBUG
thread_local int tConnectionDepth = 0;
#endif

} // namespace

void LinkLockOrder::acquiring(Kind kind)
{
#ifndef NDEBUG
    if (kind == Connection) {
        ++tConnectionDepth;
        return;
    }
    if (tConnectionDepth > 0) {
        std::fprintf(stderr, "lock order violated: slot-table lock taken while holding %d connection lock(s)\n",
                     tConnectionDepth);
        std::abort();
    }
#else
    (void)kind;
#endif
}

void LinkLockOrder::released(Kind kind)
{
#ifndef NDEBUG
    if (kind == Connection)
        --tConnectionDepth;
#else
    (void)kind;
#endif
}

int LinkLockOrder::connectionDepth()
{
#ifndef NDEBUG
    return tConnectionDepth;
#else
    return 0;
#endif
}
