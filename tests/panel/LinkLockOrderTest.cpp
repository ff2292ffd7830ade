/*
 * Tests the lock-order check. Connection locks nest under a held table lock and are counted by
 * connectionDepth. In debug builds, taking the table lock while holding a connection lock aborts.
 */
#include "panel/LinkLockOrder.h"

#include "panel/LinkMutex.h"

#include <gtest/gtest.h>

TEST(LinkLockOrder, TableLockBeforeConnectionLocksIsAllowed)
{
    LinkMutex table(LinkLockOrder::Table);
    LinkMutex record(LinkLockOrder::Connection);
    LinkMutex::Guard tableGuard(table);
    {
        LinkMutex::Guard recordGuard(record);
        // The same connection lock is taken twice, so the depth counts each guard and reads 2.
        LinkMutex::Guard again(record);
        EXPECT_EQ(LinkLockOrder::connectionDepth(), 2);
    }
    // Both connection guards have left scope, so the depth is back to 0 while the table lock is
    // nested again.
    LinkMutex::Guard nested(table);
    EXPECT_EQ(LinkLockOrder::connectionDepth(), 0);
}

TEST(LinkLockOrderDeathTest, TableLockUnderAConnectionLockAborts)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the check is part of debug builds only";
#else
    LinkMutex table(LinkLockOrder::Table);
    LinkMutex record(LinkLockOrder::Connection);
    EXPECT_DEATH(
        {
            LinkMutex::Guard recordGuard(record);
            LinkMutex::Guard tableGuard(table);
        },
        "lock order violated: slot-table lock taken while holding 1 connection lock");
#endif
}
