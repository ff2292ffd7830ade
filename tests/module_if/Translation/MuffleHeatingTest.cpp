/*
 * Drives a simulated oven board through the power and temperature translation classes to check its
 * heating model. With the security relay closed, a fixed power raises the muffle temperature ever
 * more slowly, and without power it cools back to ambient. With the relay left open, the heater
 * stays cold. The fixture adds one power module at 0x01 and two temperature modules at 0x20 and
 * 0x21 to the board. A test must pass each node through open() before sending it requests, and
 * time moves only when the test advances the fixture clock.
 */
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/TransClassPower.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "tests/support/board/BoardFixture.h"

namespace {

// One minute in board clock milliseconds; the tests advance the clock in multiples of it.
const std::uint64_t mcuMinute = 60000;

class MuffleHeatingTest : public BoardFixture
{
protected:
    MuffleHeatingTest()
    {
        oven.addPowerModule(0x01);
        oven.addTemperatureModule(0x20, 0);
        oven.addTemperatureModule(0x21, 1);
        // Matches the configured temperature module count to the two modules added to the board.
        configuration.mFactory.mTemperatureModuleCount.value = 2;
    }

    // Opens the node at its address and stores the identity both on the object and, through the
    // set-identity request, on the module, then runs the common start and module init. An ASSERT
    // failure inside this void helper leaves only the helper, not the test.
    void open(Ozri2017Devices& node, unsigned char address)
    {
        ASSERT_TRUE(node.openDevice(address));
        NodeIdentity identity;
        identity.address = address;
        node.setIdentity(identity);
        ASSERT_EQ(node.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
        ASSERT_TRUE(node.doCommonStart());
        ASSERT_TRUE(node.doCommonModuleInit());
    }

    // Tenths of a degree as the board shows them.
    int temperature(TransClassTemperature& sensor)
    {
        int value = 0;
        EXPECT_EQ(sensor.ioctlDevice(ENUM_TMP_MOD_GET_TEMP_CURRENT, reinterpret_cast<std::intptr_t>(&value)), 0);
        return value;
    }

    // Sets the power share before switching the output, and enables the output only for a positive
    // percentage, so heat(0) switches it off.
    void heat(int percent)
    {
        ASSERT_EQ(power.ioctlDevice(ENUM_NT_MOD_SET_POWER, percent), 0);
        ASSERT_EQ(power.ioctlDevice(ENUM_NT_MOD_SET_OUTPUT_ENABLED, percent > 0 ? 1 : 0), 0);
    }

    OvenConfiguration configuration;
    TransClassPower power{lock, configuration};
    TransClassTemperature muffle{0, lock, configuration};
    TransClassTemperature wall{1, lock, configuration};
};

} // namespace

TEST_F(MuffleHeatingTest, TheMuffleRisesWithAFixedPowerAndFallsWithout)
{
    open(power, 0x01);
    open(muffle, 0x20);
    open(wall, 0x21);
    ASSERT_TRUE(A5_GPIO_Control::switchSecurityRelay(true));
    const int ambient = temperature(muffle);
    // 250 is 25.0 degrees, the reading of the unheated board.
    EXPECT_EQ(ambient, 250);

    heat(60);
    std::vector<int> heating;
    // Takes six samples, one every ten minutes, after minutes 10, 20 and so on up to 60.
    for (int minute = 0; minute < 60; minute += 10) {
        clock.advance(10 * mcuMinute);
        heating.push_back(temperature(muffle));
    }
    for (std::size_t step = 1; step < heating.size(); ++step) {
        EXPECT_GT(heating[step], heating[step - 1]);
        // It slows down as it nears the temperature where losses eat the power.
        if (step >= 2) {
            EXPECT_LT(heating[step] - heating[step - 1], heating[step - 1] - heating[step - 2]);
        }
    }
    EXPECT_GT(heating.back(), 5000);
    EXPECT_LT(heating.back(), 8650);
    EXPECT_LT(temperature(wall), heating.back());

    heat(0);
    clock.advance(30 * mcuMinute);
    const int cooled = temperature(muffle);
    EXPECT_LT(cooled, heating.back());
    EXPECT_GT(cooled, ambient);
    EXPECT_GT(temperature(wall), cooled);
    // A full day without power brings the muffle back to exactly the ambient reading.
    clock.advance(24 * 60 * mcuMinute);
    EXPECT_EQ(temperature(muffle), ambient);
}

TEST_F(MuffleHeatingTest, WithTheSecurityRelayOpenTheHeaterStaysCold)
{
    open(power, 0x01);
    open(muffle, 0x20);
    // The security relay is never switched in this test, so the 100 percent request heats nothing
    // and the module reports 0 as the applied power.
    heat(100);
    clock.advance(60 * mcuMinute);
    EXPECT_EQ(temperature(muffle), 250);
    int applied = -1;
    EXPECT_EQ(power.ioctlDevice(ENUM_NT_MOD_GET_POWER, reinterpret_cast<std::intptr_t>(&applied)), 0);
    EXPECT_EQ(applied, 0);
}
