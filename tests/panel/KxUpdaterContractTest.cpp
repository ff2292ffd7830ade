// The per-oven facade and the oven state machines against the real
// ovenboard-sim program, wired as the program wires them: the machines
// follow the board's states on the facade's one-second poll.
#include "panel/KxUpdater.h"

#include "panel/CBrx2Core.h"
#include "panel/CoreComManager.h"
#include "panel/oven/Oven.h"
#include "tests/panel/PanelSimBench.h"
#include "tests/panel/oven/QStringPrinter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::BoardSim;

namespace {

const int kWaitMs = PanelSimBench::mciWaitMs;
const int kStateReady = 0;
const int kStateInit = 9;
const int kStateLiftReferenceRun = 10;
const int kLastCoreState = 12;

const char* const kReadyState = "KxReadyOvenState";

std::string joined(const std::vector<std::string>& classes)
{
    std::string text;
    for (const std::string& name : classes)
        text += (text.empty() ? "" : " -> ") + name;
    return text;
}

} // namespace

class KxUpdaterContractTest : public ::testing::Test
{
protected:
    PanelSimBench mBench;
    KxUpdater& mFacade = mBench.facade();
};

// The board's start-up states reach the facade, and the oven's machine
// follows them from its shutdown state to the ready state; the machines of
// the empty slots stay in their shutdown state. The board's one INIT push
// usually goes out before its link is up, so the init state shows only when
// the link was quicker. Once ready, the facade gives the sim's record.
TEST_F(KxUpdaterContractTest, StartUpRunsTheMachineToReadyWithTheSimsRecord)
{
    BoardSim::Setup setup = PanelSimBench::setupAt(2);
    setup.name = "Lab <West> & \"Co\"";
    setup.counters.operatingMinutes = 7210;
    setup.counters.burningMinutesDevice = 3000;
    setup.counters.burningMinutesMuffle = 1830;
    setup.counters.burningMinutesClean = 1200;
    setup.counters.programs = 67;
    ASSERT_TRUE(mBench.startSim(setup));

    std::vector<std::string> classes{PanelSimBench::stateClassOf(2)};
    std::vector<int> coreStates;
    const bool ready = PanelSimBench::processUntil(
        [&] {
            const std::string current = PanelSimBench::stateClassOf(2);
            if (current != classes.back())
                classes.push_back(current);
            const int state = mFacade.getOvenMainState(2);
            if (mFacade.isOvenConnected(2) && state <= kLastCoreState &&
                (coreStates.empty() || coreStates.back() != state))
                coreStates.push_back(state);
            return current == kReadyState;
        },
        kWaitMs);
    RecordProperty("stateClasses", joined(classes));
    ASSERT_TRUE(ready) << joined(classes) << "\n" << mBench.consoleTails();

    const std::vector<std::string> withInit{"KxShutdownOvenState", "KxInitOvenState", "KxLiftRROvenState", kReadyState};
    const std::vector<std::string> withoutInit{"KxShutdownOvenState", "KxLiftRROvenState", kReadyState};
    EXPECT_TRUE(classes == withInit || classes == withoutInit) << joined(classes);
    EXPECT_TRUE(coreStates == std::vector<int>({kStateInit, kStateLiftReferenceRun, kStateReady}) ||
                coreStates == std::vector<int>({kStateLiftReferenceRun, kStateReady}))
        << ::testing::PrintToString(coreStates);
    for (int oven : {0, 1, 3}) {
        EXPECT_FALSE(mFacade.isOvenConnected(oven));
        EXPECT_EQ(PanelSimBench::stateClassOf(oven), "KxShutdownOvenState") << oven;
    }

    EXPECT_EQ(mFacade.getOvenName(2), QString::fromStdString(setup.name));
    EXPECT_EQ(mFacade.getOvenSerialNumber(2), QString::fromStdString(setup.serialNumber));
    EXPECT_EQ(mFacade.getOvenType(2), Oven::OT_PressOven);
    EXPECT_EQ(mFacade.getOvenOpMinutes(2), 120);
    EXPECT_EQ(mFacade.getOvenBurningMinutes(2), 50);
    EXPECT_EQ(mFacade.getOvenBurningMinutesMuffel(2), 30);
    EXPECT_EQ(mFacade.getOvenBurningMinutesClean(2), 80);
    EXPECT_EQ(mFacade.getOvenNumberOfProgram(2), 67);
    EXPECT_EQ(CoreComManager::instance().getCore(2)->GetPosition(), 2);
}

// The board changes its record only on request (here: its program counter
// is reset); the facade's copy keeps the greeting's record until
// loadActualConfig asks for the record again, and then gives the new one.
TEST_F(KxUpdaterContractTest, LoadActualConfigRefreshesTheCopyFromTheSim)
{
    BoardSim::Setup setup = PanelSimBench::setupAt(1);
    setup.ovenType = 0;
    setup.counters.programs = 41;
    ASSERT_TRUE(mBench.startSim(setup));
    ASSERT_TRUE(PanelSimBench::processUntil([] { return PanelSimBench::stateClassOf(1) == kReadyState; }, kWaitMs))
        << mBench.consoleTails();
    ASSERT_EQ(mFacade.getOvenNumberOfProgram(1), 41);

    ASSERT_TRUE(PanelSimBench::resetProgramCounter(1)) << mBench.consoleTails();
    PanelSimBench::processFor(300);
    EXPECT_EQ(mFacade.getOvenNumberOfProgram(1), 41);

    ASSERT_TRUE(mFacade.loadActualConfig(1));
    EXPECT_TRUE(PanelSimBench::processUntil([&] { return mFacade.getOvenNumberOfProgram(1) == 0; }, kWaitMs))
        << mBench.consoleTails();
    EXPECT_EQ(mFacade.getOvenName(1), QString::fromStdString(setup.name));
    EXPECT_EQ(mFacade.getOvenSerialNumber(1), QString::fromStdString(setup.serialNumber));
    EXPECT_EQ(mFacade.getOvenType(1), Oven::OT_NormalOven);
    EXPECT_TRUE(mFacade.isOvenConnected(1));
    EXPECT_EQ(PanelSimBench::stateClassOf(1), kReadyState);
}
