/*
 * Checks that DebugHelper::instance returns one shared object whose debugging flag starts off and
 * can be switched on and off.
 */
#include "panel/DebugHelper.h"

#include <gtest/gtest.h>

TEST(DebugHelperTest, OneInstanceWhoseFlagStartsOff)
{
    DebugHelper* const helper = DebugHelper::instance();
    EXPECT_EQ(helper, DebugHelper::instance());
    EXPECT_FALSE(helper->isDebuggingActivated());
    helper->setDebuggingActivated(true);
    EXPECT_TRUE(DebugHelper::instance()->isDebuggingActivated());
    helper->setDebuggingActivated(false);
    EXPECT_FALSE(helper->isDebuggingActivated());
}
