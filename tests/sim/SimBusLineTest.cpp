/*
 * Tests the simulated RS-485 bus line, first through the device layer and then directly. The
 * fixture builds an oven with one bus line and a temperature module at address 0x20, installs it
 * and opens the line. A line takes nodes only after the bus discipline is set with TIOCSETD and
 * then registered. Traffic from connected modules is read from the line as records that begin with
 * a four-byte time stamp, and each read consumes what it returns. The last test drives a bare line
 * to show that unread traffic is cut down to the newest bytes.
 */
#include "sim/SimBusLine.h"

#include "module_if/Translation/DeviceRequests.h"
#include "platform/SystemPaths.h"
#include "sim/SimulatedOven.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

class SimBusLineTest : public ::testing::Test
{
protected:
    // dir is declared before the oven, so its folder exists when the oven is built on it. The
    // clock starts at a fixed value so that a test can compare a traffic stamp against it.
    SimBusLineTest()
        : oven(dir.path())
    {
        oven.addBusLine("/dev/ttyS4");
        oven.addTemperatureModule(0x20, 0);
        oven.install();
        line = DeviceIo::instance().open(platform::SystemPaths::mapLocal("/dev/ttyS4").constData(), O_RDWR);
    }

    static int request(int handle, unsigned long code, std::intptr_t argument = 0)
    {
        return DeviceIo::instance().ioctl(handle, code, argument);
    }

    void registerLine()
    {
        int discipline = sim::SimBusLine::mciLineDiscipline;
        // The discipline must be set before registering. A failed ASSERT here only leaves this
        // helper, not the calling test.
        ASSERT_EQ(request(line, TIOCSETD, reinterpret_cast<std::intptr_t>(&discipline)), 0);
        ASSERT_EQ(request(line, RS485_LDISC_REGISTER), 0);
    }

    testsupport::TempDir dir;
    testsupport::ManualClock clock{0x1234567};
    sim::SimulatedOven oven;
    int line = -1;
};

} // namespace

TEST_F(SimBusLineTest, ConnectsNodesOnlyWithTheRs485Discipline)
{
    ASSERT_GE(line, 0);
    // Registering before the discipline is set fails with ENOTTY, and a discipline other than the
    // bus one is refused with EINVAL.
    EXPECT_EQ(request(line, RS485_LDISC_REGISTER), -1);
    EXPECT_EQ(errno, ENOTTY);
    int other = 0;
    EXPECT_EQ(request(line, TIOCSETD, reinterpret_cast<std::intptr_t>(&other)), -1);
    EXPECT_EQ(errno, EINVAL);
    // Connecting a node also fails while the line is not registered.
    EXPECT_EQ(request(line, RS485_LDISC_CONNECT_NODE, 0x20), -1);

    registerLine();
    EXPECT_EQ(request(line, RS485_LDISC_CONNECT_NODE, 0x20), 0);
    EXPECT_EQ(oven.getConnectedNodes("/dev/ttyS4"), std::set<int>({0x20}));
    // Deregistering drops every connected node.
    EXPECT_EQ(request(line, RS485_LDISC_DEREGISTER), 0);
    EXPECT_TRUE(oven.getConnectedNodes("/dev/ttyS4").empty());
}

TEST_F(SimBusLineTest, DeliversTheTrafficOfItsModulesBehindATimeStamp)
{
    registerLine();
    ASSERT_EQ(request(line, RS485_LDISC_CONNECT_NODE, 0x20), 0);
    const int module =
        DeviceIo::instance().open(platform::SystemPaths::mapLocal("/dev/kx_oven_temperature").constData(), O_RDONLY);
    NodeIdentity identity;
    identity.address = 0x20;
    // Giving the module its identity sends 13 bytes onto the line. The first four hold the clock's
    // time and the fifth is the module's address.
    ASSERT_EQ(request(module, ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);

    char buffer[64];
    const ssize_t count = DeviceIo::instance().read(line, buffer, sizeof buffer);
    ASSERT_EQ(count, 13);
    std::uint32_t stamp = 0;
    std::memcpy(&stamp, buffer, sizeof stamp);
    EXPECT_EQ(stamp, 0x1234567u);
    EXPECT_EQ(static_cast<unsigned char>(buffer[4]), 0x20);
    // The first read emptied the line, so the next one returns 0.
    EXPECT_EQ(DeviceIo::instance().read(line, buffer, sizeof buffer), 0);

    // Closing the line removes the discipline with its nodes.
    ASSERT_EQ(DeviceIo::instance().close(line), 0);
    EXPECT_TRUE(oven.getConnectedNodes("/dev/ttyS4").empty());
}

// A line that nobody reads keeps only the newest bytes up to the limit.
TEST(SimBusLineLimitTest, ReadersGetOnlyTheNewestTrafficUpToTheLimit)
{
    sim::SimBusLine line;
    std::optional<int> output;
    int discipline = sim::SimBusLine::mciLineDiscipline;
    ASSERT_EQ(line.ioctl(0, TIOCSETD, reinterpret_cast<std::intptr_t>(&discipline), output), 0);
    ASSERT_EQ(line.ioctl(0, RS485_LDISC_REGISTER, 0, output), 0);
    // Each record is 4 bytes, so this writes three times the limit plus 20 bytes, and only the
    // last limit/4 records fit. With a limit of 1024, 773 records are written and the kept ones
    // start at record 517. The index modulo 251 keeps each value within a byte.
    const std::size_t records = 3 * sim::SimBusLine::mcuTrafficLimit / 4 + 5;
    for (std::size_t index = 0; index < records; ++index)
        line.appendTraffic(std::string(4, static_cast<char>(index % 251)));

    std::vector<char> buffer(4 * sim::SimBusLine::mcuTrafficLimit);
    ASSERT_EQ(line.read(0, buffer.data(), buffer.size()), static_cast<ssize_t>(sim::SimBusLine::mcuTrafficLimit));
    const std::size_t firstKept = records - sim::SimBusLine::mcuTrafficLimit / 4;
    EXPECT_EQ(buffer[0], static_cast<char>(firstKept % 251));
    EXPECT_EQ(buffer[sim::SimBusLine::mcuTrafficLimit - 1], static_cast<char>((records - 1) % 251));
    EXPECT_EQ(line.read(0, buffer.data(), buffer.size()), 0);
}
