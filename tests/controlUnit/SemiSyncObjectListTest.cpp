/*
 * Checks the registration list of SemiSyncObjectList with flags. Registering clears a flag, and
 * waking sets each registered flag to 1. waitForTick polls one flag against a manual clock.
 * CycleEnd only opens the protected clear and wake calls, so the tests can play the loop's part.
 */
#include "controlUnit/SemiSyncObjectList.h"

#include "controlUnit/MutexObject.h"
#include "tests/support/ManualClock.h"
#include "tests/support/StdStreamCapture.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Opens the loop's side of the list to the test.
class CycleEnd : public SemiSyncObjectList
{
public:
    using SemiSyncObjectList::clearRegisteredObjects;
    using SemiSyncObjectList::SemiSyncObjectList;
    using SemiSyncObjectList::wakeRegisteredObjects;
};

class SemiSyncObjectListTest : public ::testing::Test
{
protected:
    testsupport::ManualClock clock;
    MutexObject lock;
    CycleEnd list{lock};
    // Starts at 7, so the test can see that registering resets it to 0.
    SemiSyncObjectList::Flag monitor{7};
    SemiSyncObjectList::Flag runner{0};
};

} // namespace

TEST_F(SemiSyncObjectListTest, WakesOnlyRegisteredFlags)
{
    list.registerObject(&monitor);
    EXPECT_EQ(monitor.load(), 0);
    list.wakeRegisteredObjects();
    EXPECT_EQ(monitor.load(), 1);
    EXPECT_EQ(runner.load(), 0);

    list.unregisterObject(&monitor);
    // Reset by hand, so the next check sees only a fresh wake.
    monitor = 0;
    list.wakeRegisteredObjects();
    EXPECT_EQ(monitor.load(), 0);
}

TEST_F(SemiSyncObjectListTest, ClearingForgetsEveryFlag)
{
    list.registerObject(&monitor);
    list.registerObject(&runner);
    list.clearRegisteredObjects();
    list.wakeRegisteredObjects();
    EXPECT_EQ(monitor.load(), 0);
    EXPECT_EQ(runner.load(), 0);
}

TEST_F(SemiSyncObjectListTest, ReportsDoubleAndUnknownFlags)
{
    testsupport::StdStreamCapture err(STDERR_FILENO);
    list.registerObject(&monitor);
    // A double registration reports error 63, and unregistering an unknown flag reports 79;
    // neither call stops the test.
    list.registerObject(&monitor);
    list.unregisterObject(&runner);
    EXPECT_NE(err.text().indexOf("FATAL ERROR # 63 @ controlUnit/SemiSyncObjectList\n"), -1);
    EXPECT_NE(err.text().indexOf("FATAL ERROR # 79 @ controlUnit/SemiSyncObjectList\n"), -1);

    list.unregisterObject(&monitor);
    // One unregister is enough, so the double registration kept a single entry.
    list.wakeRegisteredObjects();
    EXPECT_EQ(monitor.load(), 0);
}

TEST_F(SemiSyncObjectListTest, WaitEndsAtTheFirstSetFlag)
{
    monitor = 1;
    const std::uint64_t start = clock.nowMs();
    SemiSyncObjectList::waitForTick(&monitor);
    // The wait spends 900 ms before it finds the set flag, and it clears the flag.
    EXPECT_EQ(clock.nowMs() - start, 900u);
    EXPECT_EQ(monitor.load(), 0);
}

TEST_F(SemiSyncObjectListTest, WaitGivesUpAfterTwentyTries)
{
    const std::uint64_t start = clock.nowMs();
    SemiSyncObjectList::waitForTick(&runner);
    // With no set flag, the wait runs 190 ms beyond the 900 and then returns.
    EXPECT_EQ(clock.nowMs() - start, 900u + 190u);
}
