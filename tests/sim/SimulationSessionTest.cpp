#include "sim/SimulationSession.h"

#include "module_if/Translation/DeviceRequests.h"
#include "platform/Clock.h"
#include "platform/SystemPaths.h"
#include "sim/SimScenario.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <fcntl.h>
#include <thread>

#include <gtest/gtest.h>

using sim::SimOptions;
using sim::SimulationSession;

namespace {

int openDevice(const char* path)
{
    return DeviceIo::instance().open(platform::SystemPaths::mapLocal(path).constData(), O_RDONLY);
}

} // namespace

TEST(SimulationSessionTest, InstallsTheScaledClockTheOvenAndItsRootUntilItEnds)
{
    testsupport::TempDir dir;
    SimOptions options;
    options.root = dir.path();
    options.scenario = "press";
    options.timeScale = 500.0;
    std::string error;
    {
        std::unique_ptr<SimulationSession> session = SimulationSession::create(options, &error);
        ASSERT_TRUE(session) << error;
        EXPECT_EQ(&platform::Clock::instance(), &session->getClock());
        EXPECT_EQ(&DeviceIo::instance(), &session->getOven());
        EXPECT_EQ(platform::SystemPaths::root(), dir.path());
        for (const char* path :
             {"/dev/kx_oven_power", "/dev/kx_oven_temperature", "/dev/kx_oven_press", "/dev/ttyS3", "/dev/ttyS4"})
            EXPECT_GE(openDevice(path), 0) << path;
        EXPECT_TRUE(dir.exists(QStringLiteral("bin/stty")));
    }
    EXPECT_NE(platform::SystemPaths::root(), dir.path());
    EXPECT_EQ(openDevice("/dev/kx_oven_press"), -1);
}

TEST(SimulationSessionTest, RefusesAnUnknownScenarioOrAMissingRoot)
{
    testsupport::TempDir dir;
    SimOptions options;
    options.root = dir.path();
    options.scenario = "no-such-oven";
    std::string error;
    EXPECT_FALSE(SimulationSession::create(options, &error));
    EXPECT_EQ(error, "unknown scenario 'no-such-oven'");
    options.scenario = sim::SimScenario::mcszDefault;
    options.root = dir.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(SimulationSession::create(options, &error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos);
    EXPECT_NE(platform::SystemPaths::root(), dir.path());
}

TEST(SimulationSessionTest, OvenTimeRunsOnTheScaledClock)
{
    testsupport::TempDir dir;
    SimOptions options;
    options.root = dir.path();
    options.timeScale = 60000.0; // a minute per millisecond
    std::string error;
    std::unique_ptr<SimulationSession> session = SimulationSession::create(options, &error);
    ASSERT_TRUE(session) << error;
    sim::SimulatedOven& oven = session->getOven();
    const double start = oven.getMuffleCelsius();
    const int power = openDevice("/dev/kx_oven_power");
    NodeIdentity identity;
    identity.address = 0x01;
    ASSERT_EQ(DeviceIo::instance().ioctl(power, ENUM_OVEN_COMMON_MOD_SET_IDENTITY,
                                         reinterpret_cast<std::intptr_t>(&identity)),
              0);
    ASSERT_TRUE(dir.write(QStringLiteral("sys/class/leds/module_power_relay/brightness"), "1"));
    ASSERT_EQ(DeviceIo::instance().ioctl(power, ENUM_NT_MOD_SET_POWER, 100), 0);
    ASSERT_EQ(DeviceIo::instance().ioctl(power, ENUM_NT_MOD_SET_OUTPUT_ENABLED, 1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GT(oven.getMuffleCelsius(), start + 500.0);
}
