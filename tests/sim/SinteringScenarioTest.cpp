/*
 * Checks the sintering scenario at three levels: the simulated oven it builds, the translation
 * layer loading the shipped sintering factory file against that oven, and the shipped control-unit
 * regulators closing the loop on the sintering thermal model. Each closed-loop cycle reads the
 * model's first sensor in tenths of a degree and feeds it with the set point to computePid. The
 * resulting percent goes to the heater, and the model then advances by one second.
 */
#include "controlUnit/CuPhaseType.h"
#include "controlUnit/MutexObject.h"
#include "controlUnit/RegUtility.h"
#include "module_if/OvenType.h"
#include "module_if/Translation/TransClassLift.h"
#include "module_if/Translation/TransClassVacuum.h"
#include "sim/SimScenario.h"
#include "sim/SimThermalModel.h"
#include "tests/controlUnit/ControlUnitFile.h"
#include "tests/module_if/Translation/TranslationFixture.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

QByteArray shippedFile(const QString& relativePath)
{
    QFile file(QStringLiteral(KILN_OVENBOARD_DATA "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SinteringTranslationTest : public TranslationFixture
{
protected:
    SinteringTranslationTest()
        : TranslationFixture(sim::SimScenario::mcszSintering)
    {
        loadShippedFactory("factory.sintering.xml");
    }
};

// The regulators of the sintering furnace's control-unit file against the
// sintering muffle, one control cycle per simulated second.
class SinteringClosedLoopTest : public ::testing::Test
{
protected:
    // The control-unit file name is derived from oven type 5; its regulators must parse without a
    // control-unit error, and the model starts at time 0.
    void SetUp() override
    {
        const QString fileName =
            QString::fromLatin1(OZR_BRX2::OvenType::controlUnitBaseName(OZR_BRX2::OvenType::controlUnitFile(5))) +
            QStringLiteral(".xml");
        ASSERT_TRUE(cu.load(shippedFile(QStringLiteral("etc/") + fileName))) << fileName.toStdString();
        regulators.parseConfiguration(cu.group());
        ASSERT_EQ(regulators.takeControlUnitError(), 0);
        muffle.advanceTo(nowMs);
    }

    int cycle(int setPoint)
    {
        // Rounds the sensor to tenths, the unit of the set points, so 1234.56 degrees becomes
        // 12346.
        const int actual = static_cast<int>(std::lround(muffle.getSensorCelsius(0) * 10.0));
        const int percent = regulators.computePid(setPoint, actual);
        muffle.setHeaterPercent(percent);
        // Each cycle is one second of model time.
        nowMs += 1000;
        muffle.advanceTo(nowMs);
        return percent;
    }

    double muffleCelsius() const { return muffle.getSensorCelsius(0); }

    ControlUnitFile cu;
    MutexObject lock;
    RegUtility regulators{lock};
    sim::SimThermalModel muffle{sim::SimScenario::getThermalParameters(sim::SimScenario::mcszSintering)};
    std::uint64_t nowMs = 0;
};

} // namespace

TEST(SinteringScenarioTest, HasTheDefaultOvenWithoutItsVacuumModule)
{
    testsupport::TempDir dir;
    sim::SimulatedOven oven(dir.path());
    // The sintering scenario provides every default device except the vacuum one.
    ASSERT_TRUE(sim::SimScenario::apply(sim::SimScenario::mcszSintering, oven));
    for (const char* device : {"/dev/ttyS3", "/dev/ttyS4", "/dev/kx_oven_power", "/dev/kx_oven_temperature",
                               "/dev/kx_oven_lift", "/dev/kx_oven_local"})
        EXPECT_NE(oven.getDevice(device), nullptr) << device;
    EXPECT_EQ(oven.getDevice("/dev/kx_oven_vacuum"), nullptr);
    // Asking about an address that has no module throws logic_error.
    EXPECT_THROW(oven.isModuleInitialised(0x80), std::logic_error);
}

TEST(SinteringScenarioTest, TheMuffleReachesSinteringTemperaturesOnlyInTheSinteringScenario)
{
    const sim::SimThermalParameters sintering = sim::SimScenario::getThermalParameters(sim::SimScenario::mcszSintering);
    const sim::SimThermalParameters standard = sim::SimScenario::getThermalParameters(sim::SimScenario::mcszDefault);
    // Ambient plus the full-power rise bounds what the muffle can reach: above 1800 degrees for
    // sintering and below 1600 for the default.
    EXPECT_GT(sintering.ambientCelsius + sintering.fullPowerRiseKelvin, 1800.0);
    EXPECT_LT(standard.ambientCelsius + standard.fullPowerRiseKelvin, 1600.0);
}

TEST_F(SinteringTranslationTest, TheSinteringFactoryFileLoadsWithAVacuumPlaceHolder)
{
    EXPECT_EQ(configuration.mFactory.mIdentType.value, 5);
    EXPECT_EQ(configuration.mFactory.mVacuumModuleCount.value, 0);
    StdStreamCapture out(STDOUT_FILENO);
    StdStreamCapture err(STDERR_FILENO);
    // The nonzero result goes with the printed RESULT = true lines below.
    EXPECT_NE(create().loadIOSystem(), 0);
    const QByteArray text = out.text() + err.text();
    EXPECT_FALSE(text.contains("mismatch")) << text.constData();
    // The bus lists only power, temperature and lift, no vacuum module is configured, and a dummy
    // vacuum device fills the vacuum slot.
    for (const char* line : {"BUS NET DEVICES: '2:20 2:40 1:01'\n", "CONFIGURED VACUUM MODULES:\t0\n",
                             "WARNING: Allocating a dummy vacuum device (base instance)...\n",
                             "preloadBusSystem() RESULT = true\n", "loadIOSystem() RESULT = true\n"})
        EXPECT_TRUE(text.contains(line)) << line;
    ASSERT_EQ(layer->getVacuumModules().size(), 1u);
    // The dummy sits at address 0xFF, where no module answers, so only the three real modules are
    // found and initialised.
    EXPECT_EQ(layer->getVacuumModules().front()->getIdentity().address, 0xFF);
    EXPECT_EQ(layer->getLiftModules().front()->getIdentity().address, 0x40);
    EXPECT_EQ(readModuleList(), QByteArray("FOUND;[01];/dev/kx_oven_power\n"
                                           "FOUND;[20];/dev/kx_oven_temperature\n"
                                           "FOUND;[40];/dev/kx_oven_lift\n"));
    for (int address : {0x01, 0x20, 0x40})
        EXPECT_TRUE(oven.isModuleInitialised(address)) << address;
}

TEST_F(SinteringClosedLoopTest, RampsAndHoldsSinteringTemperatures)
{
    // Set points are in tenths of a degree, so 12000 and 16000 are 1200 and 1600 degrees; the
    // second ramp starts from wherever the first hold ended.
    for (const int target : {12000, 16000}) {
        regulators.installRegulator(EN_CU_PHASE_TYPE_GRADIENT, regulators.getGradientList().at(0));
        const int start = static_cast<int>(std::lround(muffleCelsius() * 10.0));
        for (int second = 1, setPoint = start; setPoint < target; ++second) {
            // The ramp climbs 100 tenths per 60 seconds, ten degrees a minute, and integer
            // division rounds each step down: at second 90 the set point is start + 150.
            setPoint = std::min(target, start + second * 100 / 60);
            cycle(setPoint);
            // After two minutes of settling, the muffle must track the ramp within 3 degrees.
            if (second > 120) {
                ASSERT_LT(std::fabs(setPoint / 10.0 - muffleCelsius()), 3.0) << target << " second " << second;
            }
        }
        // The hold regulator keeps the target for an hour; the first minute is left out of the
        // allowed band of 2 degrees either side.
        regulators.installRegulator(EN_CU_PHASE_TYPE_HOLD, regulators.getHoldList().at(0));
        double highest = 0.0;
        double lowest = 2000.0;
        long powerSum = 0;
        for (int second = 0; second < 3600; ++second) {
            powerSum += cycle(target);
            if (second >= 60) {
                highest = std::max(highest, muffleCelsius());
                lowest = std::min(lowest, muffleCelsius());
            }
        }
        // The heater keeps a reserve even at 1600 degC.
        EXPECT_LT(powerSum / 3600, 90) << target;
        EXPECT_LT(highest, target / 10.0 + 2.0) << target;
        EXPECT_GT(lowest, target / 10.0 - 2.0) << target;
    }
}
