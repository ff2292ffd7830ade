/*
 * Checks the Lift front-end in two setups. Over a RecordingTranslation, each call must send its
 * own legacy lift request. Readings there come from the output or a positive answer, and the three
 * voltage reads stop at the first failure. Over a ModuleTranslation, a few legacy codes map onto a
 * TransClassLift driving a simulated lift module. Moves given in percent must end at that percent,
 * and an unmapped request fails.
 */
#include "module_if/Translation/Lift.h"

#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/ILiftControlUnit.h"
#include "module_if/Translation/TransClassLift.h"
#include "sim/SimLiftModule.h"
#include "tests/support/board/BoardFixture.h"
#include "tests/module_if/Translation/ModuleTranslation.h"
#include "tests/module_if/Translation/RecordingTranslation.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Request = RecordingTranslation::Request;
using Requests = std::vector<Request>;
const std::intptr_t mciOutput = RecordingTranslation::mciOutput;

// Builds an expected log entry for the lift device, with argument 0 when the request takes none.
Request liftRequest(unsigned long code, std::intptr_t argument = 0)
{
    return {E_KX2017_DC_LIFT, code, argument};
}

class LiftTest : public ::testing::Test
{
protected:
    LiftTest()
    {
        // The getters are primed with an output of 0 so every case below returns 0.
        for (unsigned long code :
             {LEGACY_MOT_MOD_GET_STATE, LEGACY_MOT_MOD_GET_SPEED, LEGACY_MOT_MOD_GET_POS,
              LEGACY_MOT_MOD_GET_VOLTAGE_CUR, LEGACY_MOT_MOD_GET_VOLTAGE_AV, LEGACY_MOT_MOD_GET_VOLTAGE_MAX})
            translation.output(code, {0});
        lift.openOnce();
    }

    RecordingTranslation translation;
    Lift lift{translation};
};

} // namespace

TEST_F(LiftTest, EveryOperationSendsItsLegacyRequest)
{
    struct Case
    {
        const char* name;
        std::function<int(Lift&)> operation;
        Requests sent;
    };
    Lift::Voltages voltages;
    // openLift and moveLift 0 send the same request, as do closeLift and moveLift 100. Only
    // targets between them send the position request, with the percent as argument. The forced and
    // vacuum variants use codes of their own.
    const Case cases[] = {
        {"openLift", [](Lift& l) { return l.openLift(); }, {liftRequest(0x6632)}},
        {"openLift forced", [](Lift& l) { return l.openLift(true); }, {liftRequest(0x663D)}},
        {"closeLift", [](Lift& l) { return l.closeLift(); }, {liftRequest(0x6633)}},
        {"closeLift for vacuum", [](Lift& l) { return l.closeLift(true); }, {liftRequest(0x6639)}},
        {"moveLift 0", [](Lift& l) { return l.moveLift(0); }, {liftRequest(0x6632)}},
        {"moveLift 100", [](Lift& l) { return l.moveLift(100); }, {liftRequest(0x6633)}},
        {"moveLift 50", [](Lift& l) { return l.moveLift(50); }, {liftRequest(0x6634, 50)}},
        {"stopLift", [](Lift& l) { return l.stopLift(); }, {liftRequest(0x6631)}},
        {"setLiftSpeed", [](Lift& l) { return l.setLiftSpeed(30); }, {liftRequest(0x6637, 30)}},
        {"getLiftState", [](Lift& l) { return l.getLiftState(); }, {liftRequest(0x6635, mciOutput)}},
        {"getLiftSpeed", [](Lift& l) { return l.getLiftSpeed(); }, {liftRequest(0x6636, mciOutput)}},
        {"getLiftPosition", [](Lift& l) { return l.getLiftPosition(); }, {liftRequest(0x6638, mciOutput)}},
        {"getLiftVoltages",
         [&voltages](Lift& l) { return l.getLiftVoltages(voltages); },
         {liftRequest(0x663A, mciOutput), liftRequest(0x663B, mciOutput), liftRequest(0x663C, mciOutput)}},
    };
    // takeRequests empties the log, so getLiftVoltages must send exactly its three reads in order.
    for (const Case& c : cases) {
        EXPECT_EQ(c.operation(lift), 0) << c.name;
        EXPECT_EQ(translation.takeRequests(), c.sent) << c.name;
    }
}

TEST_F(LiftTest, ReadingsComeFromTheOutputOrThePositiveAnswer)
{
    // Without an answer, the reading is the value written to the output.
    translation.output(LEGACY_MOT_MOD_GET_POS, {73});
    EXPECT_EQ(lift.getLiftPosition(), 73);
    // A positive answer is returned in place of the output.
    translation.answer(LEGACY_MOT_MOD_GET_POS, 42);
    EXPECT_EQ(lift.getLiftPosition(), 42);
    translation.answer(LEGACY_MOT_MOD_GET_STATE, LIFT_STATE_POS);
    EXPECT_EQ(lift.getLiftState(), LIFT_STATE_POS);
    // A negative answer is a failure, not a reading.
    translation.answer(LEGACY_MOT_MOD_GET_SPEED, -1);
    EXPECT_EQ(lift.getLiftSpeed(), LegacyFrontEnd::mciRequestFailed);
}

TEST_F(LiftTest, TheVoltagesStopAtTheFirstFailure)
{
    translation.output(LEGACY_MOT_MOD_GET_VOLTAGE_CUR, {240});
    translation.output(LEGACY_MOT_MOD_GET_VOLTAGE_AV, {230});
    translation.output(LEGACY_MOT_MOD_GET_VOLTAGE_MAX, {250});
    Lift::Voltages voltages;
    EXPECT_EQ(lift.getLiftVoltages(voltages), 0);
    EXPECT_EQ(voltages.current, 240);
    EXPECT_EQ(voltages.average, 230);
    EXPECT_EQ(voltages.maximum, 250);
    translation.takeRequests();

    // Failing the average read leaves out the maximum request: only the current and average
    // requests are logged.
    translation.answer(LEGACY_MOT_MOD_GET_VOLTAGE_AV, 62);
    EXPECT_EQ(lift.getLiftVoltages(voltages), LegacyFrontEnd::mciRequestFailed);
    EXPECT_EQ(translation.takeRequests(), (Requests{liftRequest(0x663A, mciOutput), liftRequest(0x663B, mciOutput)}));
}

namespace {

// Bus address of the simulated lift module.
const unsigned char mcucLift = 0x40;

// Control unit that always answers a temperature of 250 and success.
class NoControlUnit : public ILiftControlUnit
{
public:
    bool getTemperatureUnified(int& value) override
    {
        value = 250;
        return true;
    }
};

// The front-end over the lift module class on the simulated oven, its
// position recovered at 50 % of 200 mm.
class LiftOnModuleTest : public BoardFixture
{
protected:
    // The factory values describe one lift module with 2000 tenths of a millimetre of travel. The
    // module gets its identity and is initialised before the recovery reference run. Only after
    // that is the front-end opened.
    LiftOnModuleTest()
    {
        oven.addModule("/dev/kx_oven_lift", std::make_unique<sim::SimLiftModule>(mcucLift));
        AutoGenIf_Factory& factory = configuration.mFactory;
        factory.mLiftModuleCount.value = 1;
        factory.mLiftModuleLmm10ths.value[0] = 2000;
        factory.mLiftModuleLowestSpeed.value[0] = 20;
        factory.mLiftModuleLPulses.value[0] = 1000;
        factory.mLiftModuleLDistPP.value[0] = 10000;
        EXPECT_TRUE(module.openDevice(mcucLift));
        NodeIdentity identity;
        identity.address = mcucLift;
        EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_SET_IDENTITY, reinterpret_cast<std::intptr_t>(&identity)), 0);
        EXPECT_EQ(module.ioctlDevice(ENUM_OVEN_COMMON_MOD_INIT, 0), 0);
        EXPECT_EQ(module.startReferenceRun(OZR_BRX2::ICoreLiftModule::kLiftRecovery), 0);
        lift.openOnce();
    }

    // Advances the manual clock by 60000 ms and reads the state once before the checks that
    // follow.
    void settle()
    {
        clock.advance(60000);
        lift.getLiftState();
    }

    OvenConfiguration configuration;
    NoControlUnit controlUnit;
    TransClassLift module{0, lock, configuration, controlUnit};
    // Only these five legacy requests are mapped onto the module's own codes; any other gets the
    // no-translation answer.
    ModuleTranslation translation{module,
                                  {{LEGACY_MOT_LIFTIODOWN, ENUM_MOT_LIFTIODOWN},
                                   {LEGACY_MOT_LIFTIOUP, ENUM_MOT_LIFTIOUP},
                                   {LEGACY_MOT_MOD_POS, ENUM_MOT_MOD_POS},
                                   {LEGACY_MOT_MOD_GET_STATE, ENUM_MOT_MOD_GET_STATE},
                                   {LEGACY_MOT_MOD_GET_POS, ENUM_MOT_MOD_GET_POS}}};
    Lift lift{translation};
};

} // namespace

TEST_F(LiftOnModuleTest, MovesAndReportsPositionsInPercent)
{
    // The recovery run leaves the lift at 50 %, the middle of its travel.
    EXPECT_EQ(lift.getLiftPosition(), 50);
    struct Case
    {
        int target;
        int position;
    };
    // Both end points and middle targets must end stopped at exactly the requested percent.
    for (const Case c : {Case{75, 75}, Case{100, 100}, Case{0, 0}, Case{30, 30}}) {
        EXPECT_EQ(lift.moveLift(c.target), 0) << c.target;
        settle();
        EXPECT_EQ(lift.getLiftState(), LIFT_STATE_STOP) << c.target;
        EXPECT_EQ(lift.getLiftPosition(), c.position) << c.target;
    }
}

TEST_F(LiftOnModuleTest, AnUnmappedRequestFails)
{
    // stopLift's request is not in the map, so the translation answers 19 and the front-end
    // reports mciRequestFailed.
    EXPECT_EQ(lift.stopLift(), LegacyFrontEnd::mciRequestFailed);
}
