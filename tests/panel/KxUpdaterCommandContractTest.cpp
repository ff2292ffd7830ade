// The facade's commands and settings against the real ovenboard-sim
// program: each operating command sent in a state that handles it shows
// its effect in the board's next records, and after each setter the
// facade's copy equals the record the board gives when asked again.
#include "panel/KxUpdater.h"

#include "panel/CBrx2Core.h"
#include "panel/CoreComManager.h"
#include "panel/oven/Oven.h"
#include "tests/panel/PanelSimBench.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QVariant>

#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::BoardSim;

namespace {

const int kReadyMs = PanelSimBench::mciWaitMs;
const int kEffectMs = testsupport::hangBoundMs();

const int kStateReady = 0;
const int kStateStandby = 1;
const int kStateVacCalibrate = 6;
const int kStatePreheat = 7;
const int kStateLiftReferenceRun = 10;
const int kStateEsm = 12;

const int kNormalOven = 0;
const int kPressOven = 1;

// The board's lift reaches a position within this many percent.
const int kLiftTolerance = 3;

const std::string kName40 = "Ofen-Nord-Labor-Werkstatt-Kiln-0123456789";

BoardSim::Setup setupOf(int position, const char* scenario, int ovenType)
{
    BoardSim::Setup setup = PanelSimBench::setupAt(position);
    setup.scenario = scenario;
    setup.ovenType = ovenType;
    setup.timeScale = 20.0;
    setup.counters.burningMinutesMuffle = 600;
    setup.counters.burningMinutesClean = 900;
    setup.counters.programs = 12;
    return setup;
}

// A setter of the facade and the getter of the value it sets.
struct SetterCase
{
    std::string name;
    std::function<void(KxUpdater&, int)> set;
    std::function<QVariant(KxUpdater&, int)> read;
    // The value the board gives when asked again; invalid: any.
    QVariant expected;
    // Whether the copy takes the board's effect when the setter goes out;
    // otherwise it keeps its value until it is read again.
    bool mirrored = true;
};

template <class Value> std::function<QVariant(KxUpdater&, int)> getter(Value (KxUpdater::*read)(int))
{
    return [read](KxUpdater& facade, int oven) { return QVariant::fromValue((facade.*read)(oven)); };
}

std::vector<SetterCase> setterCases()
{
    using U = KxUpdater;
    const QString name40 = QString::fromStdString(kName40.substr(0, 40));
    // The board stores at most 31 bytes of a text, and so does the copy.
    const QString stored = name40.left(31);
    const auto soundOf = [](U& u, int o) {
        return QVariant(QStringList{
            QString::number(u.getOvenSoundGroup(o)), QString::number(u.getOvenIsStartSoundEnabled(o)),
            QString::number(u.getOvenIsStopSoundEnabled(o)), QString::number(u.getOvenIsErrorSoundEnabled(o))});
    };
    return {
        {"name of 40 characters", [=](U& u, int o) { u.setOvenName(o, name40); }, getter(&U::getOvenName), stored},
        {"serial number of 40 characters", [=](U& u, int o) { u.setOvenSerialNumber(o, name40); },
         getter(&U::getOvenSerialNumber), stored},
        {"user offset -40", [](U& u, int o) { u.setOvenUserTempOffset(o, -40); }, getter(&U::getOvenUserTempOffset),
         -40},
        {"user offset 200", [](U& u, int o) { u.setOvenUserTempOffset(o, 200); }, getter(&U::getOvenUserTempOffset),
         QVariant()},
        {"factory offset -40", [](U& u, int o) { u.setOvenFacTempOffset(o, -40); }, getter(&U::getOvenFacTempOffset),
         -40},
        {"factory offset 200", [](U& u, int o) { u.setOvenFacTempOffset(o, 200); }, getter(&U::getOvenFacTempOffset),
         QVariant()},
        {"standby temperature below the limits",
         [](U& u, int o) { u.setOvenStandbyTemp(o, u.getOvenMinStandbyTemp(o) - 50); }, getter(&U::getOvenStandbyTemp),
         QVariant()},
        {"standby temperature above the limits",
         [](U& u, int o) { u.setOvenStandbyTemp(o, u.getOvenMaxStandbyTemp(o) + 50); }, getter(&U::getOvenStandbyTemp),
         QVariant()},
        {"operating warning limit 1", [](U& u, int o) { u.setOvenWarningOpLimit(o, 1); },
         getter(&U::getOvenWarningOpLimit), QVariant()},
        {"operating warning limit 5", [](U& u, int o) { u.setOvenWarningOpLimit(o, 5); },
         getter(&U::getOvenWarningOpLimit), QVariant()},
        {"burning warning limit 1", [](U& u, int o) { u.setOvenWarningBurnLimit(o, 1); },
         getter(&U::getOvenWarningBurnLimit), QVariant()},
        {"burning warning limit 5", [](U& u, int o) { u.setOvenWarningBurnLimit(o, 5); },
         getter(&U::getOvenWarningBurnLimit), QVariant()},
        {"lift speed", [](U& u, int o) { u.setOvenLiftSpeed(o, 40); }, getter(&U::getOvenLiftSpeed), 40},
        {"cleaning firing on", [](U& u, int o) { u.setOvenIsCleaningBrand(o, true); },
         getter(&U::getOvenIsCleaningBrand), 1},
        {"cleaning firing off", [](U& u, int o) { u.setOvenIsCleaningBrand(o, false); },
         getter(&U::getOvenIsCleaningBrand), 0},
        {"sound", [](U& u, int o) { u.setOvenSound(o, 3, true, false, true); }, soundOf,
         QStringList{"3", "1", "0", "1"}},
        {"muffle hours reset", [](U& u, int o) { u.resetBurningHoursMuffel(o); },
         getter(&U::getOvenBurningMinutesMuffel), 0},
        {"program counter reset", [](U& u, int o) { u.resetNumberPrograms(o); }, getter(&U::getOvenNumberOfProgram), 0},
        {"cleaning hours reset", [](U& u, int o) { u.resetCleaningBrandHours(o); },
         getter(&U::getOvenBurningMinutesClean), QVariant()},
        {"program counter increment", [](U& u, int o) { u.incrementOvenProgramCounter(o, "press"); },
         getter(&U::getOvenNumberOfProgramPress), 1, false},
        {"program counter increment again", [](U& u, int o) { u.incrementOvenProgramCounter(o, "press"); },
         getter(&U::getOvenNumberOfProgramPress), 2, false},
    };
}

} // namespace

class KxUpdaterCommandContractTest : public ::testing::Test
{
protected:
    void startReady(const std::vector<BoardSim::Setup>& setups)
    {
        ASSERT_TRUE(mBench.startReady(setups, false, kReadyMs)) << mBench.consoleTails();
    }

    // Asks the board for its record and waits for the reply.
    bool reread(int oven)
    {
        const CoreComManager::Connection core = CoreComManager::instance().getCore(static_cast<unsigned>(oven));
        return core && mFacade.loadActualConfig(oven) &&
               PanelSimBench::processUntil([&] { return core->lockedCode() == -1; }, kEffectMs);
    }

    bool reachesState(int oven, int state)
    {
        return PanelSimBench::processUntil([&] { return mFacade.getOvenMainState(oven) == state; }, kEffectMs);
    }

    bool liftReaches(int oven, const std::function<bool(int)>& condition)
    {
        return PanelSimBench::processUntil([&] { return condition(mFacade.getOvenLiftPos(oven)); }, kEffectMs);
    }

    // Waits until the lift's position has held for the time: a lift still
    // moving never gets there, and a late push only makes the wait longer.
    bool liftHolds(int oven, int holdMs)
    {
        int held = mFacade.getOvenLiftPos(oven);
        QElapsedTimer since;
        since.start();
        return PanelSimBench::processUntil(
            [&] {
                const int now = mFacade.getOvenLiftPos(oven);
                if (now != held) {
                    held = now;
                    since.restart();
                }
                return since.elapsed() >= holdMs;
            },
            kEffectMs);
    }

    PanelSimBench mBench;
    KxUpdater& mFacade = mBench.facade();
};

TEST_F(KxUpdaterCommandContractTest, SettersInReadyEqualTheRecordReadBack)
{
    ASSERT_NO_FATAL_FAILURE(startReady({setupOf(0, "default", kNormalOven)}));
    for (const SetterCase& row : setterCases()) {
        SCOPED_TRACE(row.name);
        const QVariant before = row.read(mFacade, 0);
        row.set(mFacade, 0);
        const QVariant local = row.read(mFacade, 0);
        ASSERT_TRUE(reread(0)) << mBench.consoleTails();
        const QVariant board = row.read(mFacade, 0);
        EXPECT_EQ(local.toString(), row.mirrored ? board.toString() : before.toString());
        if (row.expected.isValid()) {
            EXPECT_EQ(board.toString(), row.expected.toString());
        }
        EXPECT_EQ(mFacade.getOvenMainState(0), kStateReady);
    }
}

// Operating commands of the ordinary board in the states that handle
// them.
TEST_F(KxUpdaterCommandContractTest, OperatingCommandsShowTheirEffectInTheNextRecords)
{
    ASSERT_NO_FATAL_FAILURE(startReady({setupOf(0, "default", kNormalOven)}));

    ASSERT_EQ(mFacade.ovenLift2Pos(0, 50), 1);
    EXPECT_TRUE(liftReaches(0, [](int lift) { return std::abs(lift - 50) <= kLiftTolerance; }))
        << mFacade.getOvenLiftPos(0);
    ASSERT_EQ(mFacade.ovenLiftUp(0), 1);
    EXPECT_TRUE(liftReaches(0, [](int lift) { return lift > 50 + kLiftTolerance; })) << mFacade.getOvenLiftPos(0);
    ASSERT_EQ(mFacade.ovenLiftDown(0), 1);
    const int before = mFacade.getOvenLiftPos(0);
    EXPECT_TRUE(liftReaches(0, [before](int lift) { return lift < before - kLiftTolerance; }))
        << mFacade.getOvenLiftPos(0);
    ASSERT_EQ(mFacade.ovenLiftStop(0), 1);
    EXPECT_TRUE(liftHolds(0, 1500)) << mFacade.getOvenLiftPos(0);
    const int stopped = mFacade.getOvenLiftPos(0);
    PanelSimBench::processFor(1500);
    EXPECT_EQ(mFacade.getOvenLiftPos(0), stopped);

    EXPECT_EQ(mFacade.changeStandByMode(0, Oven::SBM_StandbyOn), 1);
    EXPECT_TRUE(reachesState(0, kStateStandby)) << mBench.consoleTails();
    EXPECT_EQ(mFacade.changeStandByMode(0, Oven::SBM_StandbyOff), 1);
    EXPECT_TRUE(reachesState(0, kStateReady)) << mBench.consoleTails();
    EXPECT_EQ(mFacade.changeStandByMode(0, Oven::SBM_StandbyOnFastCool), 1);
    EXPECT_TRUE(reachesState(0, kStateStandby)) << mBench.consoleTails();
    EXPECT_EQ(mFacade.changeStandByMode(0, Oven::SBM_StandbyOff), 1);
    EXPECT_TRUE(reachesState(0, kStateReady)) << mBench.consoleTails();

    // The toggle changes the board's standby flag, not its state; the
    // poll reads the record marked stale again.
    const bool active = mFacade.getOvenActiveStandby(0);
    EXPECT_TRUE(mFacade.changeStandBy(0));
    EXPECT_TRUE(PanelSimBench::processUntil([&] { return mFacade.getOvenActiveStandby(0) != active; }, kEffectMs));
    ASSERT_TRUE(reread(0));
    EXPECT_NE(mFacade.getOvenActiveStandby(0), active);
    EXPECT_EQ(mFacade.getOvenMainState(0), kStateReady);

    EXPECT_EQ(mFacade.sendOvenToSleep(0), 1);
    EXPECT_TRUE(reachesState(0, kStateEsm)) << mBench.consoleTails();
    EXPECT_EQ(mFacade.wakeUpOven(0), 1);
    EXPECT_TRUE(reachesState(0, kStateReady)) << mBench.consoleTails();

    EXPECT_EQ(mFacade.ovenLiftReference(0), 1);
    EXPECT_TRUE(reachesState(0, kStateLiftReferenceRun)) << mBench.consoleTails();
    EXPECT_TRUE(reachesState(0, kStateReady)) << mBench.consoleTails();

    EXPECT_EQ(mFacade.startVacuumCalibration(0), 1);
    EXPECT_TRUE(reachesState(0, kStateVacCalibrate)) << mBench.consoleTails();
    mFacade.setLeakageTest(0, 1);
    // The request waits behind no lock that stays until it is forced open:
    // the send's waiting steps are counted rather than the time, so a busy
    // machine's longer steps do not count.
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    EXPECT_TRUE(mFacade.loadActualConfig(0));
    const int waits = out.text().count("waiting for unlock of message (");
    EXPECT_LT(waits, CoreComManager::instance().timing().sendWaitSteps / 2);
}

TEST_F(KxUpdaterCommandContractTest, PreheatAndItsEndOnThePressBoard)
{
    ASSERT_NO_FATAL_FAILURE(startReady({setupOf(0, "press", kPressOven)}));
    ASSERT_EQ(mFacade.startHeating(0, 300), 1);
    EXPECT_TRUE(reachesState(0, kStatePreheat)) << mBench.consoleTails();
    EXPECT_EQ(mFacade.stopHeating(0), 1) << mBench.consoleTails();
    EXPECT_TRUE(reachesState(0, kStateReady)) << mBench.consoleTails();
}
