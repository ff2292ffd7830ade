// Firing programs through the facade against the real ovenboard-sim
// program: a program of each kind is downloaded, started and run by the
// board of its scenario while the oven's machine follows it through its
// burn state, cooling and back to ready; a stop ends a firing, a board
// refuses a program of another kind, and a change restarts the running
// program with the new phases.
#include "panel/KxUpdater.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "panel/CoreComManager.h"

#include "panel/oven/KxStoredProgramFile.h"
#include "tests/panel/PanelSimBench.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

using testsupport::BoardSim;
using testsupport::QtMessageCapture;
using testsupport::StdStreamCapture;

namespace {

// Real-time bounds, one-sided and generous for a loaded machine; each wait
// ends as soon as its condition holds.
const int kReadyMs = PanelSimBench::mciWaitMs;
const int kFiringMs = 120000;

const int kStateReady = 0;
const int kStateRun = 4;
const int kStateCooling = 8;
const char* const kCoolingEntered = "@ NEW [COOLING]";
// The remaining program time falls by at least this much (seconds) when
// a hold of 600 s is changed into one of 30 s.
const int kHoldDifference = 400;
// A furnace stopped this hot stays in COOLING for 40 s of oven time or
// more, 4 s or more at the cooling's time scale: long enough for the
// setter to go out in COOLING also on a loaded machine.
const int kHotTemp = 680;

// The firings need only the board's states and phases, not its regulation:
// oven time runs fast enough that a short program takes seconds.
const double kFiringTimeScale = 30.0;
const double kHotFiringTimeScale = 150.0;
const double kCoolingTimeScale = 10.0;

const int kNormalOven = 0;
const int kPressOven = 1;
const int kSinteringFurnace = 5;

QVariantMap map(std::initializer_list<std::pair<const char*, QVariant>> entries)
{
    QVariantMap result;
    for (const auto& entry : entries)
        result.insert(QString::fromLatin1(entry.first), entry.second);
    return result;
}

QVariantMap program(const char* kind, const QVariantMap& process)
{
    return map({{kind, map({{"Process", process}})}});
}

// A few oven minutes near the oven's start temperature: two short
// pre-drying steps, a ramp of 50 degrees (the board runs no program
// without a heating phase), a hold, no vacuum stage.
QVariantMap shortSingle(int holdSeconds)
{
    return program(
        "Single",
        map({{"PreDry", map({{"Duration", 40},
                             {"DurationP1", 20},
                             {"DurationP2", 20},
                             {"TempP1", 100},
                             {"TempP2", 100},
                             {"TempP3", 100}})},
             {"Heat",
              map({{"StartTemp", 100}, {"Temp", 150}, {"Gradient", 60.0}, {"Duration", 0}, {"VacDuration", 0}})},
             {"Burn", map({{"Temp", 150}, {"Duration", holdSeconds}})}}));
}

QVariantMap shortPress()
{
    return program("Press", map({{"Heat", map({{"StartTemp", 100}, {"Duration", 20}})},
                                 {"Burn", map({{"Temp", 100}, {"Duration", 20}})},
                                 {"Press", map({{"PressureTime1", 20}, {"PressureTime2", 20}})}}));
}

QVariantMap shortSinter()
{
    const auto step = [](int temp) {
        return map(
            {{"Heat", map({{"Duration", 20}, {"Lift", 100}})}, {"Burn", map({{"Temp", temp}, {"Duration", 20}})}});
    };
    QVariantMap phase1 = step(100);
    QVariantMap heat1 = phase1.value(QStringLiteral("Heat")).toMap();
    heat1.insert(QStringLiteral("StartTemp"), 100);
    phase1.insert(QStringLiteral("Heat"), heat1);
    return program("Sinter", map({{"PreDryEnabled", false},
                                  {"Phase1", phase1},
                                  {"Phase2", step(110)},
                                  {"Phase3", step(120)},
                                  {"Cooling", map({{"CoolP1", map({{"Temp", 100}})},
                                                   {"CoolP2", map({{"Temp", 100}})},
                                                   {"CoolP3", map({{"Temp", 100}})}})}}));
}

// A sinter firing that heats to 700 degrees and holds there: a furnace
// stopped that hot cools in COOLING until it is below 650 degrees.
QVariantMap hotSinter()
{
    return program("Sinter", map({{"PreDryEnabled", false},
                                  {"Phase1", map({{"Heat", map({{"StartTemp", 100}, {"Duration", 60}})},
                                                  {"Burn", map({{"Temp", 700}, {"Duration", 3600}})}})}}));
}

// What the panel saw of one oven while it was polled.
struct FiringTrace
{
    std::vector<int> coreStates;
    std::vector<int> phases;
    std::vector<std::string> classes;

    void note(KxUpdater& facade, int oven)
    {
        addChanged(coreStates, facade.getOvenMainState(oven));
        addChanged(phases, facade.getOvenCurrentPhaseNumber(oven));
        addChanged(classes, PanelSimBench::stateClassOf(oven));
    }

    bool saw(int state) const { return std::count(coreStates.begin(), coreStates.end(), state) > 0; }
    bool sawClass(const std::string& name) const { return std::count(classes.begin(), classes.end(), name) > 0; }
    // Whether the phase numbers during the firing went up at least once.
    bool phasesAdvanced() const
    {
        return std::adjacent_find(phases.begin(), phases.end(), [](int a, int b) { return b > a; }) != phases.end();
    }
    // The board ran, is READY again and the machine has followed it.
    bool backToReady() const
    {
        return saw(kStateRun) && coreStates.back() == kStateReady && classes.back() == "KxReadyOvenState";
    }

    std::string text() const
    {
        std::string out = "states:";
        for (int state : coreStates)
            out += " " + std::to_string(state);
        out += "\nphases:";
        for (int phase : phases)
            out += " " + std::to_string(phase);
        out += "\nclasses:";
        for (const std::string& name : classes)
            out += " " + name;
        return out + "\n";
    }

private:
    template <class T> static void addChanged(std::vector<T>& values, const T& value)
    {
        if (values.empty() || values.back() != value)
            values.push_back(value);
    }
};

BoardSim::Setup firingSetup(int position, const char* scenario, int ovenType)
{
    BoardSim::Setup setup = PanelSimBench::setupAt(position);
    setup.scenario = scenario;
    setup.ovenType = ovenType;
    setup.timeScale = kFiringTimeScale;
    return setup;
}

// The stored running program, as the data store writes it when a firing
// starts.
bool writeStoredProgram(int oven)
{
    const QString path = KxStoredProgramFile::path(oven);
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
}

} // namespace

class KxUpdaterFiringContractTest : public ::testing::Test
{
protected:
    void startReady(const std::vector<BoardSim::Setup>& setups)
    {
        ASSERT_TRUE(mBench.startReady(setups, true, kReadyMs)) << mBench.consoleTails();
    }

    void start(int oven, const QVariantMap& firing)
    {
        StdStreamCapture out(STDOUT_FILENO);
        mFacade.startBrand(oven, firing, firing.firstKey(), nullptr);
    }

    // Polls until every listed oven has run and is READY again.
    bool followUntilReady(const std::vector<int>& ovens, std::vector<FiringTrace>& traces)
    {
        return PanelSimBench::processUntil(
            [&] {
                bool all = true;
                for (int oven : ovens) {
                    traces[oven].note(mFacade, oven);
                    all = all && traces[oven].backToReady();
                }
                return all;
            },
            kFiringMs);
    }

    // The board echoes a standby temperature sent while it cools: the
    // copy, changed when the setter went out, holds the board's value
    // again once the poll has read the stale record anew. Gives the polls
    // that began after the echo had released the setter's lock until then,
    // so that a late echo on a busy machine counts no poll before it.
    int pollsUntilEchoedSetterIsCorrected(int oven)
    {
        const CoreComManager::Connection core = CoreComManager::instance().getCore(static_cast<unsigned>(oven));
        if (!core)
            return -1;
        const int boardValue = mFacade.getOvenStandbyTemp(oven);
        // A value within the board's limits, which the copy takes as sent.
        const int lowest = mFacade.getOvenMinStandbyTemp(oven);
        const int sent = boardValue > lowest ? boardValue - 1 : boardValue + 1;
        int polls = 0;
        const QMetaObject::Connection counter = QObject::connect(&mFacade, &KxUpdater::statusHasToBeCollected, [&] {
            if (core->lockedCode() != OZR_BRX2::D_COMU_CMD_SET_STANDBY_TEMP)
                ++polls;
        });
        {
            StdStreamCapture out(STDOUT_FILENO);
            mFacade.setOvenStandbyTemp(oven, sent);
        }
        EXPECT_EQ(mFacade.getOvenMainState(oven), kStateCooling) << "the setter was not sent while cooling";
        EXPECT_EQ(mFacade.getOvenStandbyTemp(oven), sent)
            << "limits " << lowest << " to " << mFacade.getOvenMaxStandbyTemp(oven) << ", error "
            << mFacade.getOvenLastError(oven);
        const bool corrected =
            PanelSimBench::processUntil([&] { return mFacade.getOvenStandbyTemp(oven) == boardValue; }, kFiringMs);
        QObject::disconnect(counter);
        return corrected ? polls : -1;
    }

    PanelSimBench mBench;
    KxUpdater& mFacade = mBench.facade();
};

struct KindCase
{
    const char* scenario;
    int ovenType;
    QVariantMap firing;
    const char* burnState;
};

// One firing of each kind on the board of its scenario, the three boards
// side by side.
TEST_F(KxUpdaterFiringContractTest, EachKindRunsOnItsBoardAndEndsReady)
{
    const std::vector<KindCase> cases = {
        {"default", kNormalOven, shortSingle(20), "KxBurnOvenState"},
        {"press", kPressOven, shortPress(), "KxBurnPressOvenState"},
        {"sintering", kSinteringFurnace, shortSinter(), "KxBurnSinterOvenState"},
    };
    std::vector<BoardSim::Setup> setups;
    std::vector<int> ovens;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        setups.push_back(firingSetup(static_cast<int>(i), cases[i].scenario, cases[i].ovenType));
        ovens.push_back(static_cast<int>(i));
    }
    ASSERT_NO_FATAL_FAILURE(startReady(setups));

    for (int oven : ovens) {
        ASSERT_TRUE(writeStoredProgram(oven));
        start(oven, cases[oven].firing);
    }
    std::vector<FiringTrace> traces(cases.size());
    const bool ended = followUntilReady(ovens, traces);
    for (int oven : ovens) {
        SCOPED_TRACE(cases[oven].scenario);
        const FiringTrace& trace = traces[oven];
        EXPECT_TRUE(trace.saw(kStateRun)) << trace.text();
        EXPECT_TRUE(trace.phasesAdvanced()) << trace.text();
        EXPECT_TRUE(trace.sawClass(cases[oven].burnState)) << trace.text();
        // A cool board leaves COOLING within a moment, mostly between two
        // of its status pushes: its console shows the state.
        EXPECT_TRUE(mBench.sim(static_cast<std::size_t>(oven)).console().contains(kCoolingEntered));
        EXPECT_TRUE(trace.backToReady()) << trace.text();
        EXPECT_FALSE(QFile::exists(KxStoredProgramFile::path(oven)));
    }
    EXPECT_TRUE(ended) << mBench.consoleTails();
}

// The sintering furnace refuses a single firing, which is never started;
// a stop during its own firing leads to COOLING, where the board echoes a
// setter, and to READY.
TEST_F(KxUpdaterFiringContractTest, StopEndsAFiringAndARefusedProgramNeverStarts)
{
    // Faster still: the furnace heats to its hold within a few seconds;
    // it cools slower until the setter has been answered.
    BoardSim::Setup setup = firingSetup(0, "sintering", kSinteringFurnace);
    setup.timeScale = kHotFiringTimeScale;
    setup.usr1TimeScale = kCoolingTimeScale;
    ASSERT_NO_FATAL_FAILURE(startReady({setup}));
    {
        QtMessageCapture messages;
        start(0, shortSingle(20));
        EXPECT_TRUE(messages.contains(QStringLiteral("Core 0 did not accept the program (result 132)")))
            << messages.messages().join('\n').toStdString();
    }
    PanelSimBench::processFor(2000);
    EXPECT_EQ(mFacade.getOvenMainState(0), kStateReady);
    EXPECT_FALSE(mBench.sim(0).console().contains("//Process burn program"));

    start(0, hotSinter());
    FiringTrace trace;
    ASSERT_TRUE(PanelSimBench::processUntil(
        [&] {
            trace.note(mFacade, 0);
            return mFacade.getOvenMainState(0) == kStateRun && mFacade.getOvenCurrentRealTemp(0) >= kHotTemp;
        },
        kFiringMs))
        << trace.text() << mFacade.getOvenCurrentRealTemp(0) << "\n"
        << mBench.consoleTails();
    ASSERT_TRUE(mBench.sim(0).switchTimeScale(kFiringMs)) << mBench.consoleTails();
    EXPECT_EQ(mFacade.stopBrand(0), 1);
    EXPECT_TRUE(mFacade.getRunningPrograms().at(0).isEmpty());

    ASSERT_TRUE(PanelSimBench::processUntil(
        [&] {
            trace.note(mFacade, 0);
            return mFacade.getOvenMainState(0) == kStateCooling;
        },
        kFiringMs))
        << trace.text() << mBench.consoleTails();
    const int polls = pollsUntilEchoedSetterIsCorrected(0);
    EXPECT_GE(polls, 1);
    EXPECT_LE(polls, 2);
    ASSERT_TRUE(mBench.sim(0).switchTimeScale(kFiringMs)) << mBench.consoleTails();
    std::vector<FiringTrace> traces{trace};
    EXPECT_TRUE(followUntilReady({0}, traces)) << traces[0].text() << mBench.consoleTails();
}

// A change while the board runs a program makes the board restart its
// program with the phases of the new one.
TEST_F(KxUpdaterFiringContractTest, ChangeDuringRunRestartsTheProgramWithTheNewPhases)
{
    ASSERT_NO_FATAL_FAILURE(startReady({firingSetup(0, "default", kNormalOven)}));
    start(0, shortSingle(600));
    ASSERT_TRUE(PanelSimBench::processUntil(
        [&] { return mFacade.getOvenMainState(0) == kStateRun && mFacade.getOvenRemainingProgramTime(0) > 0; },
        kFiringMs))
        << mBench.consoleTails();
    const int remainingBefore = mFacade.getOvenRemainingProgramTime(0);

    const QVariantMap changed = shortSingle(30);
    {
        StdStreamCapture out(STDOUT_FILENO);
        mFacade.changeBrand(0, changed, QStringLiteral("Single"), nullptr);
    }
    EXPECT_TRUE(mBench.sim(0).waitForConsole("//Restart burn program", kFiringMs)) << mBench.consoleTails();
    EXPECT_EQ(mFacade.getRunningPrograms().at(0), changed);
    // The new hold is 570 s shorter than the first one.
    EXPECT_TRUE(PanelSimBench::processUntil(
        [&] { return mFacade.getOvenRemainingProgramTime(0) < remainingBefore - kHoldDifference; }, kFiringMs))
        << remainingBefore << " -> " << mFacade.getOvenRemainingProgramTime(0);
    std::vector<FiringTrace> traces(1);
    EXPECT_TRUE(followUntilReady({0}, traces)) << traces[0].text() << mBench.consoleTails();
}
