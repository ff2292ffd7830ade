/*
 * Tests the security relay against a simulated power board. Each test asks for a switch through
 * requestSwitch or requestDelayed, then drives evaluate or isDelayExpired one pass at a time. It
 * then checks the relay state, the relay file of the simulated board, the control-unit error taken
 * from the shared RegUtility, and the text printed to stdout or stderr. The fixture applies the
 * power-temperature scenario, opens and identifies the power module, forces the relay off and
 * attaches the module to the CuPowerOutput, so each test starts with the relay off.
 */
#include "controlUnit/CuSecurityRelay.h"

#include "controlUnit/CuPowerOutput.h"
#include "controlUnit/RegUtility.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassPower.h"
#include "sim/SimBoardFiles.h"
#include "sim/SimScenario.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"

#include <cerrno>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

// Bus address of the simulated power module; the fixture, overrideReading and failModule all
// target this node.
const unsigned char mcucPower = 0x01;

class CuSecurityRelayTest : public BoardFixture
{
protected:
    CuSecurityRelayTest()
    {
        EXPECT_TRUE(sim::SimScenario::apply(sim::SimScenario::mcszPowerTemperature, oven));
        EXPECT_TRUE(module.openDevice(mcucPower));
        NodeIdentity identity;
        identity.address = mcucPower;
        EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
        // Starting from off means a fresh off request matches the current state, which the ignore
        // test relies on.
        EXPECT_TRUE(A5_GPIO_Control::switchSecurityRelay(false));
        // The power output needs the module before the tests call update or isOutputEnabled.
        power.setModule(&module);
    }

    // Precondition for the switch-off tests: one request and one evaluate pass are expected to
    // leave the relay on.
    void switchOn()
    {
        relay.requestSwitch(true);
        ASSERT_TRUE(relay.evaluate());
        ASSERT_TRUE(relay.isOn());
    }

    // Members are built in declaration order, and the relay takes references to the regulators and
    // the power output, which in turn use the lock. Moving a line above its dependencies would
    // hand out references to members not yet constructed.
    OvenConfiguration configuration;
    TransClassPower module{lock, configuration};
    RegUtility regulators{lock};
    CuPowerOutput power{lock, regulators, nullptr};
    CuSecurityRelay relay{lock, regulators, power};
};

} // namespace

// The log announces an 8-step wait, yet a single evaluate pass already reaches the on state and
// leaves no control-unit error.
TEST_F(CuSecurityRelayTest, SwitchesOnAtTheNextPass)
{
    StdStreamCapture out(STDOUT_FILENO);
    relay.requestSwitch(true);
    EXPECT_TRUE(relay.isPending());
    EXPECT_TRUE(relay.evaluate());
    EXPECT_FALSE(relay.isPending());
    EXPECT_TRUE(relay.isOn());
    EXPECT_TRUE(oven.getBoardFiles().isRelayOn());
    EXPECT_NE(out.text().indexOf("REQUESTED SECURITY SWITCH ON waiting 8 steps...\n"), -1);
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
}

// Asking for the state the relay already has leaves nothing pending. Even this ignored off request
// still disables the output first, as the second message shows.
TEST_F(CuSecurityRelayTest, ARequestForTheCurrentStateIsIgnored)
{
    StdStreamCapture out(STDOUT_FILENO);
    relay.requestSwitch(false);
    EXPECT_FALSE(relay.isPending());
    const QByteArray text = out.text();
    EXPECT_NE(text.indexOf("REQUESTED SECURITY SWITCH OFF, ignoring as the state is valid!\n"), -1);
    EXPECT_NE(text.indexOf("REQUESTED SECURITY SWITCH OFF, DISABLED OUTPUT FIRST!\n"), -1);
}

// The order matters: the off request itself drops the output enable, and only the following
// evaluate pass turns the relay off.
TEST_F(CuSecurityRelayTest, SwitchesOffOnlyAfterTheOutputIsDisabled)
{
    switchOn();
    power.update(true, 30, false, false, 0);
    ASSERT_TRUE(power.isOutputEnabled());
    relay.requestSwitch(false);
    EXPECT_FALSE(power.isOutputEnabled());
    EXPECT_TRUE(relay.evaluate());
    EXPECT_FALSE(relay.isOn());
    EXPECT_FALSE(oven.getBoardFiles().isRelayOn());
}

// The simulated module keeps reporting its power control as 1, so the relay never sees the output
// off. Passes 1 to 7 each return false and stay pending. The eighth gives up: the relay file ends
// off and error 26 is posted.
TEST_F(CuSecurityRelayTest, AnOutputThatStaysEnabledEndsTheSwitchWithError26)
{
    switchOn();
    oven.overrideReading(mcucPower, ENUM_NT_MOD_GET_POWER_CONTROL, 1);
    relay.requestSwitch(false);
    // The capture starts after the request, so the count below covers only what the evaluate
    // passes print.
    StdStreamCapture err(STDERR_FILENO);
    for (int pass = 1; pass <= 7; ++pass)
        EXPECT_FALSE(relay.evaluate()) << pass;
    EXPECT_TRUE(relay.isPending());
    EXPECT_FALSE(relay.evaluate());
    EXPECT_FALSE(relay.isPending());
    EXPECT_FALSE(oven.getBoardFiles().isRelayOn());
    EXPECT_EQ(regulators.takeControlUnitError(), 26);
    const QByteArray text = err.text();
    // One warning per waiting pass, 7 in all; the eighth pass prints the final message and the
    // fatal line instead.
    EXPECT_EQ(text.count("OUTPUT TO BE ASSIGNED OFF BEFORE POWER RELAY SWITCH!\n"), 7);
    EXPECT_NE(text.indexOf("OUTPUT ASSIGNED OFF BEFORE POWER RELAY SWITCH!\n"), -1);
    EXPECT_NE(text.indexOf("FATAL ERROR # 1262 @ controlUnit/BaseAutomaticControl\n"), -1);
}

// A bus time-out (ETIME) ends the request on the first evaluate pass with error 26, without the
// eight-pass wait, and the relay stays off.
TEST_F(CuSecurityRelayTest, ABusTimeOutEndsTheSwitchAtOnce)
{
    relay.requestSwitch(true);
    failModule(mcucPower, ETIME);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(relay.evaluate());
    EXPECT_FALSE(relay.isPending());
    EXPECT_FALSE(relay.isOn());
    EXPECT_EQ(regulators.takeControlUnitError(), 26);
}

// With the simulated power-check fault set, evaluate still returns true because the request is
// finished, but the relay stays off and error 27 is posted.
TEST_F(CuSecurityRelayTest, APowerCheckFaultRefusesTheSwitchOn)
{
    oven.getBoardFiles().setPowerCheckFault(true);
    relay.requestSwitch(true);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_TRUE(relay.evaluate());
    EXPECT_FALSE(relay.isOn());
    EXPECT_FALSE(oven.getBoardFiles().isRelayOn());
    EXPECT_EQ(regulators.takeControlUnitError(), 27);
    const QByteArray text = err.text();
    EXPECT_NE(text.indexOf("FATAL: Detected security relay GPIO fault (enable=true, result=true)!\n"), -1);
    EXPECT_NE(text.indexOf("FATAL: FAILED TO ASSIGN SECURITY RELAY ('true')!\n"), -1);
}

// requestDelayed(false) arms a countdown that isDelayExpired advances once per call; calls 1 to 30
// report false and the 31st reports true.
TEST_F(CuSecurityRelayTest, ADelayedSwitchOffFallsDueAtThe31stPass)
{
    switchOn();
    relay.requestDelayed(false);
    for (int pass = 1; pass <= 30; ++pass)
        EXPECT_FALSE(relay.isDelayExpired()) << pass;
    EXPECT_TRUE(relay.isDelayExpired());
}

// An on request for a relay that is already on is ignored as a switch, but it cancels the armed
// delayed off, so even 40 polls, past the 31 needed, never expire.
TEST_F(CuSecurityRelayTest, AnOnRequestCancelsTheDelayedSwitchOff)
{
    switchOn();
    relay.requestDelayed(false);
    StdStreamCapture out(STDOUT_FILENO);
    relay.requestDelayed(true);
    for (int pass = 1; pass <= 40; ++pass)
        EXPECT_FALSE(relay.isDelayExpired()) << pass;
    const QByteArray text = out.text();
    EXPECT_NE(text.indexOf("requestSecurityRelayDelayed(true) \n"), -1);
    EXPECT_NE(text.indexOf("REQUESTED SECURITY SWITCH ON, ignoring as the state is valid!\n"), -1);
}
