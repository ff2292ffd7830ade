/*
 * Checks SimpleTimer's counting and its console trace. Started with a limit and a tag, it reports
 * expiry on the call that passes the limit and then stops. A stop while inactive prints nothing.
 */
#include "controlUnit/SimpleTimer.h"

#include "tests/support/StdStreamCapture.h"

#include <unistd.h>

#include <gtest/gtest.h>

TEST(SimpleTimerTest, ExpiresAtTheStepPastTheLimit)
{
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    SimpleTimer timer;
    timer.start(30, 7);
    for (int step = 1; step <= 30; ++step)
        EXPECT_FALSE(timer.increaseTimerCounter()) << step;
    // The 31st call passes the limit of 30 and returns true once; the timer is inactive after it.
    EXPECT_TRUE(timer.increaseTimerCounter());
    EXPECT_EQ(timer.getTag(), 7);
    EXPECT_FALSE(timer.increaseTimerCounter());
    const QByteArray text = out.text();
    EXPECT_TRUE(text.startsWith("SimpleTimer Class initialized \nInit Timer \nStart Timer \n"
                                "increaseTimerCounter: 1 \n"));
    EXPECT_TRUE(text.endsWith("increaseTimerCounter: 31 \nStop Timer \nTimeout reached! \n"));
}

TEST(SimpleTimerTest, StopEndsTheTimerSilentlyWhenInactive)
{
    SimpleTimer timer;
    timer.start(1, 3);
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    timer.stop();
    // The second stop prints nothing, so the text holds a single line.
    timer.stop();
    EXPECT_FALSE(timer.increaseTimerCounter());
    EXPECT_EQ(out.text(), QByteArray("Stop Timer \n"));
    // init clears the tag that start set.
    timer.init();
    EXPECT_EQ(timer.getTag(), 0);
}
