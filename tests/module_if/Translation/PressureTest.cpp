/*
 * Tests the Pressure front end, which turns vacuum operations into legacy requests for the vacuum
 * device. Most tests use RecordingTranslation: it keeps each request and can be told a result or
 * the values a reading writes. With it the tests check request codes and arguments, scaling of
 * setVacuum by the nominal maximum, averaging of pressure readings while the pump runs, failure
 * answers, the interface box mode and the request flags. The last tests run the same front end
 * over ModuleTranslation on a simulated vacuum board, where only a few legacy codes are mapped to
 * module requests. The fixture gives every reading code an output of 0 and then calls openOnce.
 */
#include "module_if/Translation/Pressure.h"

#include "module_if/Translation/DeviceRequests.h"
#include "tests/module_if/Translation/ModuleTranslation.h"
#include "tests/module_if/Translation/RecordingTranslation.h"
#include "tests/support/board/VacuumBoardFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Request = RecordingTranslation::Request;
using Requests = std::vector<Request>;
// Recorded in place of the output pointer, so expected requests can be written without addresses.
const std::intptr_t mciOutput = RecordingTranslation::mciOutput;

// Every request of this front end goes to E_KX2017_DC_VACUUM.
Request vacuumRequest(unsigned long code, std::intptr_t argument = 0)
{
    return {E_KX2017_DC_VACUUM, code, argument};
}

class PressureTest : public ::testing::Test
{
protected:
    PressureTest()
    {
        // Each reading code gets a defined value of 0, so reads in any test write something and
        // answer 0 unless a test scripts otherwise.
        for (unsigned long code : {LEGACY_VAC_MOD_GET_A_PRESS_AV, LEGACY_VAC_PRESIOGETMAX, LEGACY_VAC_PRESIOGETDATA,
                                   LEGACY_VAC_PRESIOGETEVACTIME, LEGACY_VAC_PRESIOGETLEAKRES})
            translation.output(code, {0});
        pressure.openOnce();
    }

    // The nominal vacuum that setVacuum scales with.
    void setMaximum(int hPa)
    {
        // The maximum is read once, and the requests of that read are dropped so that later
        // takeRequests calls see only the test's own requests.
        translation.output(LEGACY_VAC_PRESIOGETMAX, {hPa});
        ASSERT_EQ(pressure.readMaximum(), 0);
        translation.takeRequests();
    }

    RecordingTranslation translation;
    Pressure pressure{translation};
};

} // namespace

TEST_F(PressureTest, EveryOperationSendsItsLegacyRequests)
{
    struct Case
    {
        const char* name;
        std::function<int(Pressure&)> operation;
        Requests sent;
    };
    // The cases run in order on one Pressure, and order matters. ventForIfBox sends its two valve
    // requests only because setIfBoxMode(1) ran earlier, since with the mode off it sends nothing.
    // setCalibrationData and getCalibrationData both re-read the maximum afterwards.
    const Case cases[] = {
        {"getPressure", [](Pressure& p) { return p.getPressure(); }, {vacuumRequest(0x6621, mciOutput)}},
        {"readMaximum", [](Pressure& p) { return p.readMaximum(); }, {vacuumRequest(0x6622, mciOutput)}},
        {"vacuumOn", [](Pressure& p) { return p.vacuumOn(); }, {vacuumRequest(0x6623, 1)}},
        {"vacuumOff", [](Pressure& p) { return p.vacuumOff(); }, {vacuumRequest(0x6623, 0)}},
        {"setVacuum 0", [](Pressure& p) { return p.setVacuum(0); }, {vacuumRequest(0x6623, 0)}},
        {"calibrate", [](Pressure& p) { return p.calibrate(); }, {vacuumRequest(0x6625)}},
        {"setCalibrationData",
         [](Pressure& p) {
             p.setCalibrationData(7);
             return 0;
         },
         {vacuumRequest(0x6626, 7), vacuumRequest(0x6622, mciOutput)}},
        {"getCalibrationData",
         [](Pressure& p) { return p.getCalibrationData(); },
         {vacuumRequest(0x6627, mciOutput), vacuumRequest(0x6622, mciOutput)}},
        {"measureEvacuationTime", [](Pressure& p) { return p.measureEvacuationTime(); }, {vacuumRequest(0x6628)}},
        {"setIfBoxMode", [](Pressure& p) { return p.setIfBoxMode(1) ? 0 : -1; }, {vacuumRequest(0x662A, 1)}},
        {"setVacValve", [](Pressure& p) { return p.setVacValve(1); }, {vacuumRequest(0x662B, 1)}},
        {"setOutValve 1", [](Pressure& p) { return p.setOutValve(1); }, {vacuumRequest(0x662C, 1)}},
        {"setOutValve 0", [](Pressure& p) { return p.setOutValve(0); }, {vacuumRequest(0x662C, 0)}},
        {"ventForIfBox",
         [](Pressure& p) {
             p.ventForIfBox();
             return 0;
         },
         {vacuumRequest(0x662B, 0), vacuumRequest(0x662C, 1)}},
        {"startLeakageTest",
         [](Pressure& p) { return p.startLeakageTest(); },
         {vacuumRequest(0x662B, 0), vacuumRequest(0x662E, 0)}},
        {"getLeakageResult", [](Pressure& p) { return p.getLeakageResult(); }, {vacuumRequest(0x662F, mciOutput)}},
    };
    // Each case must answer 0 and send exactly its listed requests, nothing more.
    for (const Case& c : cases) {
        EXPECT_EQ(c.operation(pressure), 0) << c.name;
        EXPECT_EQ(translation.takeRequests(), c.sent) << c.name;
    }
}

TEST_F(PressureTest, AShareOfTheNominalVacuumIsRegulated)
{
    // The regulation value is the nominal maximum times the percentage, rounded to nearest: 950 ×
    // 50 / 100 = 475, and 950 × 33 / 100 = 313.5, which becomes 314. The value is followed by mode
    // 2.
    setMaximum(950);
    EXPECT_EQ(pressure.setVacuum(50), 0);
    EXPECT_EQ(translation.takeRequests(), (Requests{vacuumRequest(0x6624, 475), vacuumRequest(0x6623, 2)}));
    EXPECT_EQ(pressure.setVacuum(33), 0);
    EXPECT_EQ(translation.takeRequests(), (Requests{vacuumRequest(0x6624, 314), vacuumRequest(0x6623, 2)}));
    EXPECT_EQ(pressure.setVacuum(100), 0);
    // Full vacuum sends no regulation value, only mode 1, the same as vacuumOn.
    EXPECT_EQ(translation.takeRequests(), (Requests{vacuumRequest(0x6623, 1)}));
}

TEST_F(PressureTest, RegulationFailuresAnswerMinus5)
{
    setMaximum(950);
    // Any non-zero answer to the regulation value fails setVacuum before the mode is sent.
    translation.answer(LEGACY_VAC_PRESIOREGVAL, 62);
    EXPECT_EQ(pressure.setVacuum(50), LegacyFrontEnd::mciRequestFailed);
    EXPECT_EQ(translation.takeRequests(), (Requests{vacuumRequest(0x6624, 475)}));

    // With a negative maximum, even a full-vacuum request fails before any request is sent.
    setMaximum(-1);
    EXPECT_EQ(pressure.setVacuum(100), LegacyFrontEnd::mciRequestFailed);
    EXPECT_TRUE(translation.takeRequests().empty());
}

TEST_F(PressureTest, ThePressureIsAveragedWhileThePumpRuns)
{
    // Outputs are consumed one per reading, and the last one (-3) repeats after that.
    translation.output(LEGACY_VAC_MOD_GET_A_PRESS_AV, {80, 90, 100, 100, 40, 130, -3});
    ASSERT_EQ(pressure.vacuumOn(), 0);
    int answer = 0;
    for (int i = 0; i < 4; ++i)
        answer = pressure.getPressure();
    EXPECT_EQ(answer, 93);
    // Regulation ends the averaging, so readings are answered as read but clamped to 0..100: 130
    // gives 100 and -3 gives 0. They still enter the history.
    ASSERT_EQ(pressure.setVacuum(50), 0);
    EXPECT_EQ(pressure.getPressure(), 40);
    EXPECT_EQ(pressure.getPressure(), 100);
    EXPECT_EQ(pressure.getPressure(), 0);
    ASSERT_EQ(pressure.vacuumOn(), 0);
    // History 40, 100, 0 and the new reading 0: (140 + 2) / 4.
    EXPECT_EQ(pressure.getPressure(), 35);
}

// If the mode request fails, the pump-on averaging never starts and each reading is answered as
// is. A failed reading answers mciRequestFailed.
TEST_F(PressureTest, AFailedSwitchKeepsTheAveragingAsItWas)
{
    translation.output(LEGACY_VAC_MOD_GET_A_PRESS_AV, {80, 40});
    translation.answer(LEGACY_VAC_PRESUIOUMODE, 62);
    EXPECT_EQ(pressure.vacuumOn(), LegacyFrontEnd::mciRequestFailed);
    EXPECT_EQ(pressure.getPressure(), 80);
    EXPECT_EQ(pressure.getPressure(), 40);
    translation.answer(LEGACY_VAC_MOD_GET_A_PRESS_AV, 62);
    EXPECT_EQ(pressure.getPressure(), LegacyFrontEnd::mciRequestFailed);
}

TEST_F(PressureTest, ReadingsAnswerTheirValues)
{
    translation.output(LEGACY_VAC_PRESIOGETEVACTIME, {45});
    EXPECT_EQ(pressure.getEvacuationTime(), 45);
    translation.output(LEGACY_VAC_PRESIOGETEVACTIME, {0});
    // An evacuation time of 0 counts as a failure.
    EXPECT_EQ(pressure.getEvacuationTime(), LegacyFrontEnd::mciRequestFailed);
    translation.output(LEGACY_VAC_PRESIOGETLEAKRES, {1});
    EXPECT_EQ(pressure.getLeakageResult(), 1);
    translation.output(LEGACY_VAC_PRESIOGETDATA, {17});
    EXPECT_EQ(pressure.getCalibrationData(), 17);
}

// When storing calibration data fails, the maximum is not re-read. So 50% still scales the old 950
// to 475, not the scripted 500.
TEST_F(PressureTest, AFailedCalibrationStoreKeepsTheNominalVacuum)
{
    setMaximum(950);
    translation.answer(LEGACY_VAC_PRESIOSETDATA, 19);
    translation.output(LEGACY_VAC_PRESIOGETMAX, {500});
    pressure.setCalibrationData(3);
    EXPECT_EQ(translation.takeRequests(), (Requests{vacuumRequest(0x6626, 3)}));
    EXPECT_EQ(pressure.setVacuum(50), 0);
    EXPECT_EQ(translation.takeRequests().front(), vacuumRequest(0x6624, 475));
}

TEST_F(PressureTest, TheInterfaceBoxModeIsKeptOnlyWhenTaken)
{
    // ventForIfBox sends nothing while box mode is off. A failed setIfBoxMode(0) keeps mode 1.
    EXPECT_FALSE(pressure.getIfBoxMode());
    pressure.ventForIfBox();
    EXPECT_TRUE(translation.takeRequests().empty());
    EXPECT_TRUE(pressure.setIfBoxMode(1));
    EXPECT_TRUE(pressure.getIfBoxMode());
    translation.answer(LEGACY_VAC_PRESIOSETIFBOX, 62);
    EXPECT_FALSE(pressure.setIfBoxMode(0));
    EXPECT_TRUE(pressure.getIfBoxMode());
}

TEST_F(PressureTest, AValveThatFailsEndsTheLeakageTestStart)
{
    // The vacuum valve is closed first, and its failure ends startLeakageTest before the 0x662E
    // request.
    translation.answer(LEGACY_VAC_SET_VAC_VALVE, 62);
    EXPECT_EQ(pressure.startLeakageTest(), LegacyFrontEnd::mciRequestFailed);
    EXPECT_EQ(translation.takeRequests(), (Requests{vacuumRequest(0x662B, 0)}));
}

TEST_F(PressureTest, TheRequestFlagsAreStoredAsGiven)
{
    // The flags live in the front end only; setting and reading them sends no requests.
    OZR_BRX2::ICorePressure::RequestFlags flags;
    flags.vacuumStart = 1;
    flags.floodingStart = 2;
    flags.fastCoolDownStart = 0;
    flags.fastCoolDownStop = 2;
    pressure.setRequestFlags(flags);
    EXPECT_EQ(pressure.getVacuumStart(), 1);
    EXPECT_EQ(pressure.getFloodingStart(), 2);
    EXPECT_EQ(pressure.getFastCoolDownStart(), 0);
    EXPECT_EQ(pressure.getFastCoolDownStop(), 2);
    pressure.setVacuumStart(0);
    pressure.setFloodingStart(0);
    pressure.setFastCoolDownStart(1);
    pressure.setFastCoolDownStop(0);
    const OZR_BRX2::ICorePressure::RequestFlags read = pressure.getRequestFlags();
    EXPECT_EQ(read.vacuumStart, 0);
    EXPECT_EQ(read.floodingStart, 0);
    EXPECT_EQ(read.fastCoolDownStart, 1);
    EXPECT_EQ(read.fastCoolDownStop, 0);
    EXPECT_TRUE(translation.takeRequests().empty());
}

// Each flag is set on its own: a thread that confirms one request never
// undoes another thread's change of a different flag.
TEST_F(PressureTest, OneRequestFlagChangesOnlyItself)
{
    using Flags = OZR_BRX2::ICorePressure::RequestFlags;
    // Pointers to members let the same loop set one flag to 2 and check that the other three stay
    // at 1.
    const OZR_BRX2::ICorePressure::RequestFlag all[] = {&Flags::vacuumStart, &Flags::floodingStart,
                                                         &Flags::fastCoolDownStart, &Flags::fastCoolDownStop};
    for (const auto flag : all) {
        pressure.setRequestFlags(Flags{1, 1, 1, 1});
        pressure.setRequestFlag(flag, 2);
        const Flags read = pressure.getRequestFlags();
        for (const auto other : all)
            EXPECT_EQ(read.*other, other == flag ? 2 : 1);
    }
}

TEST(PressureSupportTest, SinteringFurnacesHaveNoVacuum)
{
    // Of types 0 to 6, only 2 and 5 report no vacuum support.
    for (int type = 0; type <= 6; ++type)
        EXPECT_EQ(Pressure::isSupported(type), type != 2 && type != 5) << type;
}

namespace {

// The front-end over the vacuum module class on the simulated oven.
class PressureOnModuleTest : public VacuumBoardFixture
{
protected:
    PressureOnModuleTest()
    {
        // Factory vacuum settings for the module's first entry, set before the modules are opened
        // so they are in effect.
        configuration.mFactory.mVacuumModuleVacCal.value[0] = 1000;
        configuration.mFactory.mVacuumModuleVacOff.value[0] = 5;
        openModules();
        pressure.openOnce();
    }

    // Only these four legacy codes are translated; any other request fails, as
    // AnUnmappedRequestFails shows.
    ModuleTranslation translation{vacuum,
                                  {{LEGACY_VAC_MOD_GET_A_PRESS_AV, ENUM_VAC_MOD_GET_A_PRESS_AV},
                                   {LEGACY_VAC_PRESIOGETMAX, ENUM_VAC_PRESIOGETMAX},
                                   {LEGACY_VAC_PRESUIOUMODE, ENUM_VAC_PRESUIOUMODE},
                                   {LEGACY_VAC_PRESIOSETDATA, ENUM_VAC_PRESIOSETDATA}}};
    Pressure pressure{translation};
};

} // namespace

TEST_F(PressureOnModuleTest, ReadsThePercentOfTheNominalVacuum)
{
    // A simulated vacuum of 500 reads 50 and 975 reads 100 with these factory settings.
    simVacuum.setVacuum(500);
    EXPECT_EQ(pressure.getPressure(), 50);
    simVacuum.setVacuum(975);
    EXPECT_EQ(pressure.getPressure(), 100);
}

TEST_F(PressureOnModuleTest, ThePumpEvacuatesAndVents)
{
    // After 10 s of pumping, four averaged readings exceed 90; 20 s after switching off, the
    // vented chamber reads 0.
    EXPECT_EQ(pressure.vacuumOn(), 0);
    clock.advance(10000);
    int percent = 0;
    for (int i = 0; i < 4; ++i)
        percent = pressure.getPressure();
    EXPECT_GT(percent, 90);
    EXPECT_EQ(pressure.vacuumOff(), 0);
    clock.advance(20000);
    EXPECT_EQ(pressure.getPressure(), 0);
}

TEST_F(PressureOnModuleTest, AnUnmappedRequestFails)
{
    // Calibration uses a code with no mapping, so it answers mciRequestFailed.
    EXPECT_EQ(pressure.calibrate(), LegacyFrontEnd::mciRequestFailed);
}
