/*
 * Tests CuPowerOutput on the simulated power module at 0x01. The cases cover enabling the output
 * and assigning power, stopping once on an open security relay, ramping the power limiter,
 * accepting a heater temperature after repeated readings, mapping module fault flags to
 * control-unit errors, and reporting failed module requests. The fixture opens and identifies the
 * module, closes the relay and hands the module to the output. Results are read back from the
 * module through ioctl requests.
 */
#include "controlUnit/CuPowerOutput.h"

#include "controlUnit/RegUtility.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/A5_GPIO_Control.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassPower.h"
#include "sim/SimScenario.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"

#include <cerrno>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

const unsigned char mcucPower = 0x01;

class CuPowerOutputTest : public BoardFixture
{
protected:
    CuPowerOutputTest()
    {
        EXPECT_TRUE(sim::SimScenario::apply(sim::SimScenario::mcszPowerTemperature, oven));
        EXPECT_TRUE(module.openDevice(mcucPower));
        NodeIdentity identity;
        identity.address = mcucPower;
        EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
        EXPECT_TRUE(A5_GPIO_Control::switchSecurityRelay(true));
        output.setModule(&module);
    }

    int moduleValue(unsigned long request)
    {
        // Starts at -1, so a request that does not write the value shows up in the comparison.
        int value = -1;
        EXPECT_EQ(module.ioctlDevice(request, reinterpret_cast<std::intptr_t>(&value)), 0);
        return value;
    }

    OvenConfiguration configuration;
    TransClassPower module{lock, configuration};
    RegUtility regulators{lock};
    CuPowerOutput output{lock, regulators, nullptr};
};

} // namespace

TEST_F(CuPowerOutputTest, EnablesTheOutputAndAssignsThePower)
{
    StdStreamCapture out(STDOUT_FILENO);
    output.update(true, 40, false, false, 0);
    EXPECT_TRUE(output.isOutputEnabled());
    EXPECT_TRUE(output.isOutputStateKnown());
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_ASSIGNED_POWER), 40);
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_POWER_CONTROL), 1);
    EXPECT_NE(out.text().indexOf("OUTPUT ENABLED\n"), -1);

    // Turning heating off brings the assigned power back to 0 and disables the output without an
    // error.
    output.update(false, 40, true, false, 0);
    EXPECT_FALSE(output.isOutputEnabled());
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_ASSIGNED_POWER), 0);
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
}

TEST_F(CuPowerOutputTest, AnOpenSecurityRelayWhileHeatingStopsTheOutputOnce)
{
    output.update(true, 40, false, false, 0);
    // The relay is opened after the output was enabled, so the check runs while heating.
    ASSERT_TRUE(A5_GPIO_Control::switchSecurityRelay(false));
    StdStreamCapture err(STDERR_FILENO);
    output.update(true, 40, false, false, 0);
    output.update(true, 40, true, false, 0);
    // Two passes after the relay opened, one of them with the third argument true, the output is
    // still enabled.
    EXPECT_TRUE(output.isOutputEnabled());
    output.update(true, 40, false, false, 0);
    // The next pass with the third argument false disables the output, assigns 0 and records error
    // 25.
    EXPECT_FALSE(output.isOutputEnabled());
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_ASSIGNED_POWER), 0);
    EXPECT_EQ(regulators.takeControlUnitError(), 25);
    output.update(true, 40, true, false, 0);
    // Later passes do not print the fault again, so it appears exactly once.
    EXPECT_EQ(err.text().count("FATAL: SECURITY RELAY FAULT detected!\n"), 1);
    EXPECT_FALSE(output.isOutputEnabled());
}

TEST_F(CuPowerOutputTest, TheLimiterRaisesThePowerWithEachControlPass)
{
    StdStreamCapture out(STDOUT_FILENO);
    // With a limiter value of 4, the allowed power grows by 100/4 = 25 on each pass whose third
    // argument is false. For a request of 80 this gives 25, 50, 75 and then 80.
    output.update(true, 80, false, false, 4);
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_ASSIGNED_POWER), 25);
    // A pass with the third argument true does not advance the limiter.
    output.update(true, 80, true, false, 4);
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_ASSIGNED_POWER), 25);
    output.update(true, 80, false, false, 4);
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_ASSIGNED_POWER), 50);
    EXPECT_NE(out.text().indexOf("OUTPUT LIMIT: Calculated output 80% suppressed to 25% @ 1\" of 4\n"), -1);
    EXPECT_NE(out.text().indexOf("OUTPUT LIMIT: Calculated output 80% suppressed to 50% @ 2' of 4\n"), -1);
    output.update(true, 80, false, false, 4);
    output.update(true, 80, false, false, 4);
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_ASSIGNED_POWER), 80);

    // Restarting the limiter sends the ramp back to its first step of 25.
    output.restartLimiter();
    output.update(true, 80, false, false, 4);
    EXPECT_EQ(moduleValue(ENUM_NT_MOD_GET_ASSIGNED_POWER), 25);
}

TEST_F(CuPowerOutputTest, TheHeaterTemperatureCountsAfterFourValidReadings)
{
    // A reading of 300 is later reported as 3000.
    oven.overrideReading(mcucPower, ENUM_NT_MOD_GET_TEMPERATURE, 300);
    for (int reading = 1; reading <= 4; ++reading) {
        output.update(false, 0, false, false, 0);
        // The first four readings are only counted, and no heater temperature is given yet.
        EXPECT_EQ(output.getHeaterTemperature(), CuPowerOutput::mciNoHeaterTemperature) << reading;
    }
    output.update(false, 0, false, false, 0);
    EXPECT_EQ(output.getHeaterTemperature(), 3000);

    // A reading of 2000 is not accepted. It clears the heater temperature and resets
    // heaterTempWaitCounter to 0.
    oven.overrideReading(mcucPower, ENUM_NT_MOD_GET_TEMPERATURE, 2000);
    output.update(false, 0, false, false, 0);
    EXPECT_EQ(output.getHeaterTemperature(), CuPowerOutput::mciNoHeaterTemperature);
    EXPECT_EQ(heaterTempWaitCounter, 0);
    oven.overrideReading(mcucPower, ENUM_NT_MOD_GET_TEMPERATURE, 300);
    output.update(false, 0, false, false, 0);
    // After the reset, a good reading has to be counted again before a temperature is reported.
    EXPECT_EQ(output.getHeaterTemperature(), CuPowerOutput::mciNoHeaterTemperature);
}

// One module fault per case: the request to fake, its value, the expected stderr message and the
// expected control-unit error.
struct FlagCase
{
    unsigned long request;
    int value;
    const char* message;
    int error;
};

class CuPowerOutputFlagTest : public CuPowerOutputTest, public ::testing::WithParamInterface<FlagCase>
{
};

TEST_P(CuPowerOutputFlagTest, AModuleFaultRaisesItsError)
{
    oven.overrideReading(mcucPower, GetParam().request, GetParam().value);
    StdStreamCapture err(STDERR_FILENO);
    output.update(true, 10, false, false, 0);
    EXPECT_NE(err.text().indexOf(GetParam().message), -1);
    EXPECT_EQ(regulators.takeControlUnitError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CuPowerOutputFlagTest,
    ::testing::Values(FlagCase{ENUM_NT_MOD_GET_UNDERRUN, 1, "CRITICAL: UNDERRUN DETECTED!\n", 24},
                      FlagCase{ENUM_NT_MOD_GET_TRIAC_FAILED, 1, "CRITICAL: TRIAC FAULT DETECTED!\n", 28},
                      FlagCase{ENUM_NT_MOD_GET_THERMAL_SWITCH_OPEN, 1, "CRITICAL: THERMAL SWITCH OPEN!\n", 29},
                      FlagCase{ENUM_NT_MOD_GET_NET_ERROR, 1, "CRITICAL: ERROR_NET_TDK1!\n", 20},
                      FlagCase{ENUM_NT_MOD_GET_NET_ERROR, 2, "CRITICAL: ERROR_NET_TDK2!\n", 21},
                      FlagCase{ENUM_NT_MOD_GET_NET_ERROR, 3, "CRITICAL: ERROR_NET_TDK3!\n", 22}));

TEST_F(CuPowerOutputTest, FailingFlagRequestsAreReportedOnceInThirty)
{
    // Makes the triac-failed request fail with ETIME on every pass.
    failModule(mcucPower, ETIME, ENUM_NT_MOD_GET_TRIAC_FAILED);
    StdStreamCapture err(STDERR_FILENO);
    for (int step = 0; step < 31; ++step)
        output.update(false, 0, false, false, 0);
    // Thirty-one passes give two reports, consistent with one report on the first failure and one
    // on the thirty-first.
    EXPECT_EQ(err.text().count("CRITICAL: ENUM_NT_MOD_GET_TRIAC_FAILED failed!\n"), 2);
}

TEST_F(CuPowerOutputTest, AFailingPowerRequestIsReported)
{
    failModule(mcucPower, ETIME, ENUM_NT_MOD_SET_POWER);
    StdStreamCapture err(STDERR_FILENO);
    output.update(true, 30, false, false, 0);
    EXPECT_NE(err.text().indexOf("ERROR: ENUM_NT_MOD_SET_POWER failed!\n"), -1);
}
