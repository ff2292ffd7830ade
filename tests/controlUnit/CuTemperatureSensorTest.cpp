/*
 * Tests CuTemperatureSensor::read against a simulated temperature module. Each test injects a
 * sensor fault, a bus failure or a missing module, then calls read with the mandatory flag set or
 * clear. It checks the returned flag, the request error written to lastRequestError, the stored
 * temperatures, and the error codes left in the sensor and in the shared RegUtility. The fixture
 * configures one temperature module, opens and identifies it at 0x20, sets the simulated muffle to
 * 480 °C and assigns the module to the sensor.
 */
#include "controlUnit/CuTemperatureSensor.h"

#include "controlUnit/RegUtility.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "sim/SimScenario.h"
#include "sim/SimTemperatureModule.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"

#include <cerrno>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

const unsigned char mcucSensor = 0x20;

class CuTemperatureSensorTest : public BoardFixture
{
protected:
    CuTemperatureSensorTest()
    {
        EXPECT_TRUE(sim::SimScenario::apply(sim::SimScenario::mcszPowerTemperature, oven));
        configuration.mFactory.mTemperatureModuleCount.value = 1;
        EXPECT_TRUE(module.openDevice(mcucSensor));
        NodeIdentity identity;
        identity.address = mcucSensor;
        EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
        // Readings come back in tenths of a degree: 480.0 °C becomes 4800 from getAveraged and
        // getCurrent.
        oven.setMuffleCelsius(480.0);
        sensor.assign(&module);
    }

    OvenConfiguration configuration;
    TransClassTemperature module{0, lock, configuration};
    RegUtility regulators{lock};
    CuTemperatureSensor sensor{lock, regulators};
    // Receives the errno-style result of the last module request from read; -1 means no read has
    // run yet.
    int lastRequestError = -1;
};

} // namespace

TEST_F(CuTemperatureSensorTest, AGoodReadStoresTheTemperatures)
{
    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(sensor.read(true, lastRequestError));
    EXPECT_EQ(lastRequestError, 0);
    EXPECT_EQ(sensor.getAveraged(), 4800);
    EXPECT_EQ(sensor.getCurrent(), 4800);
    EXPECT_EQ(sensor.getAmbient(), 25);
    EXPECT_NE(out.text().indexOf("Ambient temperature changed 25°C calibration 'true' [@0]\n"), -1);
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
}

// After one good read, a missing sensor makes read fail with EIO while the last averaged value of
// 4800 is kept. Error 40 is posted at once, and after that only once 300 s have passed since the
// last notice.
TEST_F(CuTemperatureSensorTest, AMissingMandatorySensorIsNoticedEveryFiveMinutes)
{
    ASSERT_TRUE(sensor.read(true, lastRequestError));
    oven.setSensorFault(mcucSensor, sim::SimSensorFault::Missing);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(sensor.read(true, lastRequestError));
    EXPECT_EQ(lastRequestError, EIO);
    EXPECT_EQ(sensor.getAveraged(), 4800);
    EXPECT_EQ(regulators.takeControlUnitError(), 40);
    // The sensor keeps the module's error code 3, the same value shown as Error 0x3 in the log.
    EXPECT_EQ(sensor.takeErrorCode(), 3);
    const QByteArray first = err.text();
    EXPECT_NE(first.indexOf("ENUM_TMP_MOD_TMUIOGETERROR ERR_TMP_NOSENSOR [@0]\n\tStalled 0x0, Error 0x3\n"
                            "\t(notifying after 0 seconds)\n"),
              -1);
    EXPECT_NE(first.indexOf("ENUM_TMP_MOD_GET_TEMP_CURRENT [@0] failed\n"), -1);

    StdStreamCapture later(STDERR_FILENO);
    // The clock counts milliseconds: 299000 is one second short of the 300 s repeat, so nothing is
    // posted yet; the next 1000 reaches it.
    clock.advance(299000);
    EXPECT_FALSE(sensor.read(true, lastRequestError));
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
    clock.advance(1000);
    EXPECT_FALSE(sensor.read(true, lastRequestError));
    EXPECT_EQ(regulators.takeControlUnitError(), 40);
    EXPECT_NE(later.text().indexOf("(notifying after 300 seconds)\n"), -1);

    // Clearing the fault is enough for the next read to succeed with request error 0.
    oven.setSensorFault(mcucSensor, sim::SimSensorFault::None);
    EXPECT_TRUE(sensor.read(true, lastRequestError));
    EXPECT_EQ(lastRequestError, 0);
}

// A stalled sensor still reads successfully, but error 6 is posted and code 5 is stored.
// takeErrorCode hands the code out once and then returns 0.
TEST_F(CuTemperatureSensorTest, AStalledMandatorySensorRaisesError6)
{
    oven.setSensorFault(mcucSensor, sim::SimSensorFault::Stalled);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_TRUE(sensor.read(true, lastRequestError));
    EXPECT_EQ(regulators.takeControlUnitError(), 6);
    EXPECT_EQ(sensor.takeErrorCode(), 5);
    EXPECT_EQ(sensor.takeErrorCode(), 0);
    EXPECT_NE(err.text().indexOf("ENUM_TMP_MOD_GET_MEAS_STALLED [@0]\n\tStalled 0x1, Error 0x0\n"), -1);
}

// With the mandatory flag clear, the same missing sensor fails the read without posting any error
// or storing a code.
TEST_F(CuTemperatureSensorTest, AnOptionalSensorRaisesNoError)
{
    oven.setSensorFault(mcucSensor, sim::SimSensorFault::Missing);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(sensor.read(false, lastRequestError));
    EXPECT_EQ(regulators.takeControlUnitError(), 0);
    EXPECT_EQ(sensor.takeErrorCode(), 0);
}

// A bus time-out stops read at its first request, the error query, so no temperature is ever
// stored and getAveraged keeps mciUnsetTemperature.
TEST_F(CuTemperatureSensorTest, ABusTimeOutEndsTheReadAtTheFirstRequest)
{
    failModule(mcucSensor, ETIME);
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(sensor.read(true, lastRequestError));
    EXPECT_EQ(lastRequestError, ETIME);
    EXPECT_EQ(sensor.getAveraged(), CuTemperatureSensor::mciUnsetTemperature);
    EXPECT_NE(err.text().indexOf("ENUM_TMP_MOD_TMUIOGETERROR [@0] failed\n"), -1);
    EXPECT_NE(err.text().indexOf("FATAL ERROR # 1398 @ controlUnit/BaseAutomaticControl\n"), -1);
}

// Without a module, an optional read counts as success, while a mandatory read fails and logs the
// null-callback error with a fatal line.
TEST_F(CuTemperatureSensorTest, WithoutAModuleOnlyTheMandatorySensorFails)
{
    sensor.assign(nullptr);
    EXPECT_TRUE(sensor.read(false, lastRequestError));
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_FALSE(sensor.read(true, lastRequestError));
    EXPECT_NE(err.text().indexOf("ERROR: Unassigned callback! NULL POINTER!\n"), -1);
    EXPECT_NE(err.text().indexOf("FATAL ERROR # 1380 @ controlUnit/BaseAutomaticControl\n"), -1);
}
