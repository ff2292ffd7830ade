/*
 * Checks how SystemPaths maps paths: unchanged while no root is set, and with a root, only
 * absolute paths get it in front.
 */
#include "platform/SystemPaths.h"

#include <gtest/gtest.h>

using platform::SystemPaths;

class SystemPathsTest : public ::testing::Test
{
protected:
    // Clears the root after each test, so a root set by one test never reaches the next.
    void TearDown() override { SystemPaths::setRoot(QString()); }
};

TEST_F(SystemPathsTest, WithoutRootPathsStayAsSpecified)
{
    EXPECT_EQ(SystemPaths::map("/data/settings.xml"), QString("/data/settings.xml"));
    EXPECT_EQ(SystemPaths::mapLocal("/dev/kx_oven_lift"), QByteArray("/dev/kx_oven_lift"));
}

TEST_F(SystemPathsTest, RootPrefixesAbsolutePathsOnly)
{
    SystemPaths::setRoot("/tmp/sim/");
    // The trailing slash of the given root is dropped, so root and path join with one slash.
    EXPECT_EQ(SystemPaths::root(), QString("/tmp/sim"));
    EXPECT_EQ(SystemPaths::map("/ovendata/modules.info"), QString("/tmp/sim/ovendata/modules.info"));
    EXPECT_EQ(SystemPaths::map("relative/file"), QString("relative/file"));
}
