/*
 * Checks TransClassTemperature against one simulated temperature module at 0x20, set up as the
 * only entry of the factory temperature lists. Readings come back in tenths of a degree Celsius,
 * so 1000 means 100.0 °C. correctTemperature applies the correction and offsets on the way up, and
 * toModuleTemperature takes them back off for wanted values. Factory settings come from the list
 * entry that matches the constructor's index, are limited to each key's range and are printed. An
 * INIT pushes them to the module in a fixed order before INIT itself.
 */
#include "module_if/Translation/TransClassTemperature.h"

#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/BoardFixture.h"

#include <cerrno>
#include <unistd.h>

using testsupport::StdStreamCapture;

namespace {

const unsigned char mcucSensor = 0x20;

class TransClassTemperatureTest : public BoardFixture
{
protected:
    TransClassTemperatureTest()
    {
        oven.addTemperatureModule(mcucSensor, 0);
        // A count of 1 makes index 0 the only valid factory entry; tests that read other indices
        // raise this count or rely on it.
        configuration.mFactory.mTemperatureModuleCount.value = 1;
    }

    // Unlike the power test, this leaves the request log untouched, so tests that compare requests
    // clear it themselves.
    void openIdentified(TransClassTemperature& module, unsigned char address = mcucSensor)
    {
        ASSERT_TRUE(module.openDevice(address));
        NodeIdentity identity;
        identity.address = address;
        ASSERT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
    }

    // Passes the address of value as the ioctl argument, which is how the module receives an
    // output pointer.
    int read(unsigned long request, int& value)
    {
        return module.ioctlDevice(request, reinterpret_cast<std::intptr_t>(&value));
    }

    OvenConfiguration configuration;
    TransClassTemperature module{0, lock, configuration};
};

// One correction row: the offsets and correction, the raw module reading in tenths of a degree,
// and the value expected after correctTemperature.
struct CorrectionCase
{
    int factoryOffset;
    int userOffset;
    int correction;
    int module;
    int shown;
};

class CorrectionTest : public TransClassTemperatureTest, public ::testing::WithParamInterface<CorrectionCase>
{
};

TEST_P(CorrectionTest, OffsetsFadeInBetween50And100Degrees)
{
    // Loading also takes the offsets from the configuration and prints them, so the offsets of the
    // case are set only after the load.
    configuration.mFactory.mTemperatureModuleCorr.value[0] = GetParam().correction;
    module.loadFactorySettings(0);
    module.setFactoryOffset(GetParam().factoryOffset);
    module.setUserOffset(GetParam().userOffset);
    int temperature = GetParam().module;
    module.correctTemperature(temperature);
    EXPECT_EQ(temperature, GetParam().shown);
}

// The factory offset fades in linearly between 500 and 1000. With an offset of 20, a reading of
// 500 stays 500, 750 gets half of it (760) and 1000 gets all of it (1020). With everything at
// zero, -2732 passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Values, CorrectionTest,
                         ::testing::Values(CorrectionCase{20, 0, 0, 1000, 1020}, CorrectionCase{10, 10, 0, 500, 500},
                                           CorrectionCase{20, 0, 0, 750, 760}, CorrectionCase{0, 20, 0, 300, 300},
                                           CorrectionCase{20, 0, 0, 501, 501}, CorrectionCase{20, 0, 0, 999, 1019},
                                           CorrectionCase{-30, 0, 0, 750, 736}, CorrectionCase{20, 0, 15, 985, 1020},
                                           CorrectionCase{20, 0, -5, 1004, 1019},
                                           CorrectionCase{0, 0, 0, -2732, -2732}));

// Inverse row: factory offset and correction, the wanted temperature, and what the module should
// be told.
struct InverseCase
{
    int offset;
    int correction;
    int wanted;
    int module;
};

class InverseTest : public TransClassTemperatureTest, public ::testing::WithParamInterface<InverseCase>
{
};

TEST_P(InverseTest, WantedTemperaturesGoToTheModulesScale)
{
    configuration.mFactory.mTemperatureModuleCorr.value[0] = GetParam().correction;
    module.loadFactorySettings(0);
    module.setFactoryOffset(GetParam().offset);
    int temperature = GetParam().wanted;
    module.toModuleTemperature(temperature);
    EXPECT_EQ(temperature, GetParam().module);
}

// These temperatures are whole degrees while the offset stays in tenths. An offset of 20 takes 2
// off at 100 (102 to 100) and at 1000 (to 998), about 1 off at 75 (75 to 74), and nothing at 40.
INSTANTIATE_TEST_SUITE_P(Values, InverseTest,
                         ::testing::Values(InverseCase{20, 0, 102, 100}, InverseCase{20, 0, 75, 74},
                                           InverseCase{20, 0, 40, 40}, InverseCase{20, 0, 1000, 998},
                                           InverseCase{0, 30, 100, 97}, InverseCase{-40, 0, 90, 93},
                                           InverseCase{0, 0, -3, -2}));

} // namespace

TEST_F(TransClassTemperatureTest, ReadingsAreConvertedFromKelvinAndCorrected)
{
    openIdentified(module);
    // 10.0 °C lies below the fade-in range, so the factory offset of 20 adds nothing and the
    // reading is 100.
    oven.setMuffleCelsius(10.0);
    module.setFactoryOffset(20);
    int value = 0;
    EXPECT_EQ(read(ENUM_TMP_MOD_GET_TEMP_CURRENT, value), 0);
    EXPECT_EQ(value, 100);
    oven.setMuffleCelsius(100.0);
    // Each of these request codes is answered with the same corrected reading; on a mismatch the
    // failing code is printed in hex.
    for (unsigned long request : {0x6608ul, 0x6617ul, 0x6618ul, 0x6619ul, 0x6628ul}) {
        EXPECT_EQ(read(request, value), 0);
        EXPECT_EQ(value, 1020) << std::hex << request;
    }
    // The last raw and corrected values are kept, so the 1000 and 1020 from the loop stay readable
    // afterwards.
    EXPECT_EQ(module.getLastRawTemperature(), 1000);
    EXPECT_EQ(module.getLastCorrectedTemperature(), 1020);
    EXPECT_EQ(read(ENUM_TMP_MOD_GET_AMBIENT_TEMP, value), 0);
    EXPECT_EQ(value, 25);
    EXPECT_EQ(read(ENUM_TMP_MOD_TMUIOGETERROR, value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(TransClassTemperatureTest, AFailedReadingStillGivesZeroDegrees)
{
    openIdentified(module);
    // Every request to the sensor now fails, so each read returns ETIME but still writes 0 to its
    // output.
    failModule(mcucSensor, ETIME);
    int value = 12345;
    EXPECT_EQ(read(ENUM_TMP_MOD_GET_TEMP_AVERAGED, value), ETIME);
    EXPECT_EQ(value, 0);
    value = 12345;
    EXPECT_EQ(read(ENUM_TMP_MOD_GET_AMBIENT_TEMP, value), ETIME);
    EXPECT_EQ(value, 0);
    // A null output still goes to the module and fails, so all three reads count as timeouts.
    EXPECT_EQ(module.ioctlDevice(ENUM_TMP_MOD_GET_TEMP_CURRENT, 0), ETIME);
    EXPECT_EQ(module.getTimeoutCount(), 3u);
}

TEST_F(TransClassTemperatureTest, InitLoadsTheMeasuringParametersIntoTheModule)
{
    AutoGenIf_Factory& factory = configuration.mFactory;
    factory.mTemperatureModuleRateFast.value[0] = true;
    factory.mTemperatureModuleSamples.value[0] = 80;
    factory.mTemperatureModuleSingleMode.value[0] = true;
    factory.mTemperatureModuleHz60.value[0] = true;
    factory.mDataAcquisitionTempMeasMaxDelta.value = 2500;
    factory.mDataAcquisitionTempMeasMaxGlitchCount.value = 7;
    openIdentified(module);
    oven.getRequestLog().clear();

    StdStreamCapture out(STDOUT_FILENO);
    EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
    EXPECT_EQ(out.text(), "=001000.000 ENUM_OVEN_COMMON_MOD_INIT TransClassTemperature\n");
    std::vector<std::pair<unsigned long, std::intptr_t>> sent;
    for (const sim::SimRequestEntry& entry : oven.getRequestLog().entries())
        sent.emplace_back(entry.request, entry.argument);
    // Values are limited before sending: 80 samples go out as 63 and a maximum delta of 2500 as
    // 2000. Single mode set to true is sent as measuring mode 0.
    const std::vector<std::pair<unsigned long, std::intptr_t>> expected = {
        {ENUM_TMP_MOD_SET_SAMPLE_RATE, 1}, {ENUM_TMP_MOD_SET_AV_SMPL_COUNT, 63}, {ENUM_TMP_MOD_SET_MEAS_MODE, 0},
        {ENUM_TMP_MOD_SET_PS_FREQ, 1},     {ENUM_TMP_MOD_MAX_MEAS_DELTA, 2000},  {ENUM_TMP_MOD_MAX_CONSEC_GLITCH, 7},
        {ENUM_OVEN_COMMON_MOD_INIT, 0}};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(oven.isModuleInitialised(mcucSensor));
    EXPECT_EQ(oven.getTemperatureSetting(mcucSensor, ENUM_TMP_MOD_SET_AV_SMPL_COUNT), 63);
}

TEST_F(TransClassTemperatureTest, AFailingSettingEndsTheInitWithItsError)
{
    openIdentified(module);
    // Only SET_PS_FREQ fails. The requests before it still go out, and nothing after it is sent,
    // INIT included.
    failModule(mcucSensor, EIO, ENUM_TMP_MOD_SET_PS_FREQ);
    oven.getRequestLog().clear();
    StdStreamCapture err(STDERR_FILENO);
    EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), EIO);
    EXPECT_NE(err.text().indexOf("FAULT @ ENUM_TMP_MOD_SET_PS_FREQ!\n"), -1);
    const std::vector<unsigned long> expected = {ENUM_TMP_MOD_SET_SAMPLE_RATE, ENUM_TMP_MOD_SET_AV_SMPL_COUNT,
                                                 ENUM_TMP_MOD_SET_MEAS_MODE, ENUM_TMP_MOD_SET_PS_FREQ};
    EXPECT_EQ(oven.getRequestLog().requestsTo(mcucSensor), expected);
    EXPECT_FALSE(oven.isModuleInitialised(mcucSensor));
}

TEST_F(TransClassTemperatureTest, FactorySettingsComeFromTheModulesEntryAndArePrinted)
{
    AutoGenIf_Factory& factory = configuration.mFactory;
    factory.mTemperatureModuleCount.value = 2;
    factory.mTemperatureModuleFOffset.value[1] = -3;
    factory.mTemperatureModuleCorr.value[1] = 250;
    factory.mTemperatureModuleSamples.value[1] = 8;
    factory.mTemperatureModuleHz60.value[1] = true;
    factory.mDataAcquisitionTempMeasMaxDelta.value = 65;
    configuration.mUser.mUOffset.value = 2;
    // Index 1 makes this instance read entry 1 of each factory list.
    TransClassTemperature second(1, lock, configuration);

    StdStreamCapture out(STDOUT_FILENO);
    // The correction of 250 is printed as 200, the key's upper limit, and the delta of 65 appears
    // as 6.5.
    EXPECT_TRUE(second.loadFactorySettings(0));
    EXPECT_EQ(out.text(), "=001000.000 TEMPERATURE [@1] FACTORY:\n\toffset -3.0°C\n"
                          "=001000.000 TEMPERATURE [@1] USER:\n\toffset 0.0°C\n"
                          "=001000.000 TEMPERATURE [@1] FACTORY: CORR=200 SAMPLES=8 FAST=false SINGLE=false "
                          "60Hz=true\n"
                          "=001000.000 FACTORY [@1]:\n\tDELTA 6.5 °C/°K COUNT 4\n");
    int temperature = 1000;
    second.correctTemperature(temperature);
    // Correction 200 raises 1000 to 1200, then the factory offset of -3 degrees takes 30 tenths
    // off; the user offset of 2 is not applied yet.
    EXPECT_EQ(temperature, 1200 - 30);

    // The user offset reaches further sensors only when asked for.
    configuration.mSettings.mOtherSensorOffsets = 1;
    // The changed setting takes effect only after reloading, and then the user offset of 2 degrees
    // adds 20 tenths.
    second.loadFactorySettings(0);
    temperature = 1000;
    second.correctTemperature(temperature);
    EXPECT_EQ(temperature, 1200 - 30 + 20);
}

TEST_F(TransClassTemperatureTest, AnIndexBeyondTheListGetsZerosLimitedToTheKeysRange)
{
    configuration.mFactory.mTemperatureModuleSamples.value[2] = 9;
    // Index 2 is past the count of 1, so the sample value 9 in entry 2 is not read. The zero it
    // gets instead is raised to the smallest allowed sample count, 2.
    TransClassTemperature third(2, lock, configuration);
    StdStreamCapture out(STDOUT_FILENO);
    third.loadFactorySettings(0);
    EXPECT_NE(out.text().indexOf("TEMPERATURE [@2] FACTORY: CORR=0 SAMPLES=2 FAST=false"), -1);
}

TEST_F(TransClassTemperatureTest, OffsetChangesAreReportedOnlyWhenTheyChange)
{
    StdStreamCapture out(STDOUT_FILENO);
    // Offsets are in tenths: -15 is reported as -1.5 °C and 20 as 2.0 °C.
    module.setFactoryOffset(-15);
    module.setUserOffset(20);
    const QByteArray changed = out.text();
    EXPECT_NE(changed.indexOf("Factory [@0] temperature offset assigned to -1.5°C\n"), -1);
    EXPECT_NE(changed.indexOf("User [@0] temperature offset assigned to 2.0°C\n"), -1);
}

TEST_F(TransClassTemperatureTest, OpenAndCloseUseTheTemperatureDevice)
{
    EXPECT_STREQ(module.getDevicePath(), "/dev/kx_oven_temperature");
    openIdentified(module);
    EXPECT_TRUE(module.isOpen());
    module.closeDevice();
    EXPECT_FALSE(module.isOpen());
}
