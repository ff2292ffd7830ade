/*
 * Checks the simulation session, which bundles a scaled clock, a simulated oven set up by a named
 * scenario, and a filesystem root. The session installs all three process-wide while it lives and
 * removes them when it is destroyed. A background thread saves the oven's physical state to a
 * state file under the root, and a new session on the same root restores that state. On restore,
 * the oven cools for the wall-clock time since the save, scaled by the new session's time scale.
 * Tests drive wall time through an injected clock function, watch saves by polling the state file
 * within the hang bound, and capture console notes from stdout and stderr.
 */
#include "sim/SimulationSession.h"

#include "module_if/Translation/DeviceRequests.h"
#include "platform/Clock.h"
#include "platform/SystemPaths.h"
#include "sim/SimScenario.h"
#include "sim/SimStateFile.h"
#include "sim/SimThermalModel.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>

using sim::SimOptions;
using sim::SimulationSession;

namespace {

// Opens a device path below whichever root is installed, returning -1 when none answers.
int openDevice(const char* path)
{
    return DeviceIo::instance().open(platform::SystemPaths::mapLocal(path).constData(), O_RDONLY);
}

} // namespace

TEST(SimulationSessionTest, InstallsTheScaledClockTheOvenAndItsRootUntilItEnds)
{
    testsupport::TempDir dir;
    SimOptions options;
    options.root = dir.path();
    options.scenario = "press";
    options.timeScale = 500.0;
    std::string error;
    {
        // The press scenario runs at 500 times real speed; the session is scoped so that its end
        // can be checked below.
        std::unique_ptr<SimulationSession> session = SimulationSession::create(options, &error);
        ASSERT_TRUE(session) << error;
        // While the session lives, its clock and oven are the process-wide instances and its root
        // is the installed one.
        EXPECT_EQ(&platform::Clock::instance(), &session->getClock());
        EXPECT_EQ(&DeviceIo::instance(), &session->getOven());
        EXPECT_EQ(platform::SystemPaths::root(), dir.path());
        for (const char* path :
             {"/dev/kx_oven_power", "/dev/kx_oven_temperature", "/dev/kx_oven_press", "/dev/ttyS3", "/dev/ttyS4"})
            EXPECT_GE(openDevice(path), 0) << path;
        // The board files written under the root include bin/stty.
        EXPECT_TRUE(dir.exists(QStringLiteral("bin/stty")));
    }
    // Destroying the session uninstalls the root and the oven, so the press path no longer opens.
    EXPECT_NE(platform::SystemPaths::root(), dir.path());
    EXPECT_EQ(openDevice("/dev/kx_oven_press"), -1);
}

// A board runs for days: its oven's request log keeps nothing unless the
// options ask for it.
TEST(SimulationSessionTest, KeepsTheRequestLogOnlyWhenAskedFor)
{
    // Each pass has its own root and session, and the session ends with its pass, so two sessions
    // never live at once.
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept);
        testsupport::TempDir dir;
        SimOptions options;
        options.root = dir.path();
        options.keepRequestLog = kept;
        std::string error;
        std::unique_ptr<SimulationSession> session = SimulationSession::create(options, &error);
        ASSERT_TRUE(session) << error;
        const int handle = openDevice("/dev/kx_oven_power");
        ASSERT_GE(handle, 0);
        int state = 0;
        // After this open and one request on the unidentified handle, a kept log has entries and
        // an unkept one has none.
        DeviceIo::instance().ioctl(handle, ENUM_OVEN_COMMON_MOD_GET_STATE, reinterpret_cast<std::intptr_t>(&state));
        EXPECT_EQ(session->getOven().getRequestLog().entries().empty(), !kept);
    }
}

TEST(SimulationSessionTest, RefusesAnUnknownScenarioOrAMissingRoot)
{
    testsupport::TempDir dir;
    SimOptions options;
    options.root = dir.path();
    options.scenario = "no-such-oven";
    std::string error;
    // A failed create returns no session and reports the reason through error.
    EXPECT_FALSE(SimulationSession::create(options, &error));
    EXPECT_EQ(error, "unknown scenario 'no-such-oven'");
    options.scenario = sim::SimScenario::mcszDefault;
    // With the scenario valid again, a root that does not exist is refused too, and neither
    // refusal installs the root.
    options.root = dir.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(SimulationSession::create(options, &error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos);
    EXPECT_NE(platform::SystemPaths::root(), dir.path());
}

TEST(SimulationSessionTest, OvenTimeRunsOnTheScaledClock)
{
    testsupport::TempDir dir;
    SimOptions options;
    options.root = dir.path();
    options.timeScale = 60000.0; // a minute per millisecond
    std::string error;
    std::unique_ptr<SimulationSession> session = SimulationSession::create(options, &error);
    ASSERT_TRUE(session) << error;
    sim::SimulatedOven& oven = session->getOven();
    const double start = oven.getMuffleCelsius();
    // Full power with the relay closed: at 60000 times real speed, 30 ms of sleep are about 30
    // oven minutes, enough to raise the muffle by more than 500 degrees.
    const int power = openDevice("/dev/kx_oven_power");
    NodeIdentity identity;
    identity.address = 0x01;
    ASSERT_EQ(DeviceIo::instance().ioctl(power, ENUM_OVEN_COMMON_MOD_SET_IDENTITY,
                                         reinterpret_cast<std::intptr_t>(&identity)),
              0);
    // Writing 1 into the relay's brightness file under the root closes the safety relay, without
    // which the heater stays off.
    ASSERT_TRUE(dir.write(QStringLiteral("sys/class/leds/module_power_relay/brightness"), "1"));
    ASSERT_EQ(DeviceIo::instance().ioctl(power, ENUM_NT_MOD_SET_POWER, 100), 0);
    ASSERT_EQ(DeviceIo::instance().ioctl(power, ENUM_NT_MOD_SET_OUTPUT_ENABLED, 1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GT(oven.getMuffleCelsius(), start + 500.0);
}

namespace {

QByteArray readAll(const QString& path)
{
    // Returns empty when the file is missing or unreadable, so a state file not yet written
    // compares as an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A requested switch (SIGUSR1 in ovenboard-sim) takes the second time
// scale within the session's next save and says so on the console, the
// next one the first scale again; a session without a second scale keeps
// its scale.
TEST(SimulationSessionTest, ARequestedSwitchTakesTheOtherTimeScale)
{
    // Runs a session at scale 50 with the given second scale and asks for two switches. It returns
    // the clock scale after each switch, together with the console text of the whole session.
    const auto scalesAfterRequests = [](double usr1TimeScale, QByteArray* console) {
        std::vector<double> scales;
        testsupport::TempDir dir;
        SimOptions options;
        options.root = dir.path();
        options.timeScale = 50.0;
        options.usr1TimeScale = usr1TimeScale;
        std::string error;
        // Capture starts before the session is created, so all of the session's console notes land
        // in out.
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        std::unique_ptr<SimulationSession> session = SimulationSession::create(options, &error);
        EXPECT_TRUE(session) << error;
        const QString stateFile = dir.filePath(QString::fromLatin1(sim::SimStateFile::mcszRelativePath));
        for (int request = 0; session && request < 2; ++request) {
            // requestTimeScaleSwitch is static: it names no session and acts on the one that is
            // running.
            SimulationSession::requestTimeScaleSwitch();
            // The switch comes before a save: it has been taken when the
            // saved state has changed twice since the request.
            QByteArray saved = readAll(stateFile);
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
            // A save already under way at the request may not carry the switch, hence the wait for
            // two changes; the deadline keeps a stuck session from hanging the test.
            for (int changes = 0; changes < 2 && std::chrono::steady_clock::now() < deadline;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const QByteArray now = readAll(stateFile);
                changes += now != saved ? 1 : 0;
                saved = now;
            }
            // Without a second scale the loop still waits for saves, so the reading shows that the
            // request changed nothing.
            scales.push_back(session->getClock().scale());
        }
        // The session is ended before the capture is read, so that all of its output is in.
        session.reset();
        *console = out.text();
        return scales;
    };
    QByteArray console;
    // With 2.5, the first switch slows the clock to 2.5 and the second returns it to 50, each
    // announced once and in that order.
    EXPECT_EQ(scalesAfterRequests(2.5, &console), (std::vector<double>{2.5, 50.0}));
    const int slower = console.indexOf("SIMULATION: time scale 2.5\n");
    EXPECT_GE(slower, 0) << console.constData();
    EXPECT_GT(console.indexOf("SIMULATION: time scale 50\n"), slower) << console.constData();
    EXPECT_EQ(console.count("SIMULATION: time scale "), 2) << console.constData();
    // With 0.0 there is no second scale, so both readings stay at 50 and no note is printed.
    EXPECT_EQ(scalesAfterRequests(0.0, &console), (std::vector<double>{50.0, 50.0}));
    EXPECT_FALSE(console.contains("SIMULATION: time scale")) << console.constData();
}

namespace {

// Sessions on one root whose wall clock the test sets.
class SimulationRestartTest : public ::testing::Test
{
protected:
    std::unique_ptr<SimulationSession> start(double timeScale, const char* scenario = "default")
    {
        SimOptions options;
        options.root = dir.path();
        options.scenario = scenario;
        options.timeScale = timeScale;
        // The session reads wall time through this function from its own thread, which is why
        // wallSeconds is atomic; tests move time by adding seconds.
        options.wallClockSeconds = [this] { return wallSeconds.load(); };
        std::string error;
        std::unique_ptr<SimulationSession> session = SimulationSession::create(options, &error);
        EXPECT_TRUE(session) << error;
        return session;
    }

    testsupport::TempDir dir;
    // A fixed start time gives every save a known stamp.
    std::atomic<double> wallSeconds{1765580000.0};
};

} // namespace

TEST_F(SimulationRestartTest, ANewSessionContinuesFromTheStoredStateCooledByTheElapsedTime)
{
    sim::SimOvenState stopped;
    {
        std::unique_ptr<SimulationSession> session = start(1.0);
        ASSERT_TRUE(session);
        // Sets the state directly with no elapsed cooling; ending the session in the next line
        // saves it.
        session->getOven().restorePhysicalState({900.0, 870.0, 0.0, 420}, 0.0);
        stopped = session->getOven().getPhysicalState();
    }
    // The saved file is plain key=value text that starts with the muffle and is stamped with the
    // fixed wall time to three decimals.
    EXPECT_EQ(stopped.liftPosition, 420);
    const QByteArray stored = dir.read(QStringLiteral("simulation/oven.state"));
    EXPECT_TRUE(stored.startsWith("muffle=")) << stored.constData();
    EXPECT_TRUE(stored.contains("stamp=1765580000.000\n")) << stored.constData();
    // The last save brought the muffle to its end: it cooled for the real
    // time the session still ran, however long a starved machine took.
    const std::optional<sim::SimOvenState> saved = sim::SimStateFile(dir.path()).load(nullptr);
    ASSERT_TRUE(saved);
    EXPECT_LE(saved->muffleCelsius, stopped.muffleCelsius);

    // Ten wall minutes at time scale 2 are twenty oven minutes without power.
    wallSeconds = wallSeconds + 600.0;
    sim::SimThermalModel expected;
    // A model restored with the saved state and 1200 seconds of cooling is what the new session
    // should reproduce to within half a degree.
    expected.restore(saved->muffleCelsius, saved->wallSensorCelsius, 1200.0);
    std::unique_ptr<SimulationSession> session = start(2.0);
    ASSERT_TRUE(session);
    const sim::SimOvenState restarted = session->getOven().getPhysicalState();
    EXPECT_NEAR(restarted.muffleCelsius, expected.getMuffleCelsius(), 0.5);
    EXPECT_NEAR(restarted.wallSensorCelsius, expected.getSensorCelsius(1), 0.5);
    // The muffle cools faster than the wall sensor, which ends up warmer, and the lift position
    // carries over unchanged.
    EXPECT_LT(restarted.muffleCelsius, 700.0);
    EXPECT_GT(restarted.wallSensorCelsius, restarted.muffleCelsius);
    EXPECT_EQ(restarted.liftPosition, 420);
}

TEST_F(SimulationRestartTest, AKilledSessionLeavesTheStateOfItsLastRegularSave)
{
    std::unique_ptr<SimulationSession> session = start(1.0);
    ASSERT_TRUE(session);
    session->getOven().setMuffleCelsius(650.0);
    // saveState reports whether the write succeeded; here it writes the 650 degrees before the
    // session ends.
    ASSERT_TRUE(session->saveState());
    // A killed process saves nothing more: keep the file as it is now.
    const QByteArray atKill = dir.read(QStringLiteral("simulation/oven.state"));
    session.reset();
    // Ending the session saved again, so the file is put back to its content at the explicit save.
    ASSERT_TRUE(dir.write(QStringLiteral("simulation/oven.state"), atKill));

    wallSeconds = wallSeconds + 90.0;
    // 90 wall seconds at scale 10 are 900 oven seconds, cooled with the sintering scenario's
    // thermal parameters because the restarting session uses that scenario.
    session = start(10.0, sim::SimScenario::mcszSintering);
    ASSERT_TRUE(session);
    sim::SimThermalModel expected(sim::SimScenario::getThermalParameters(sim::SimScenario::mcszSintering));
    expected.restore(650.0, 650.0, 900.0);
    EXPECT_NEAR(session->getOven().getPhysicalState().muffleCelsius, expected.getMuffleCelsius(), 0.5);
}

// At a scale of 10 the muffle cools from 500 degrees for an hour of real
// time before it comes within a rounding error of the ambient: a save
// however late still shows it cooling.
TEST_F(SimulationRestartTest, TheStateIsSavedRegularlyWhileTheSessionRuns)
{
    std::unique_ptr<SimulationSession> session = start(10.0);
    ASSERT_TRUE(session);
    session->getOven().setMuffleCelsius(500.0);
    // Advancing wall time gives the next regular save a new stamp, which the loop below waits for.
    wallSeconds = wallSeconds + 1.0;
    const sim::SimStateFile file(dir.path());
    std::optional<sim::SimOvenState> saved;
    // The session's thread saves every 100 ms of real time at this scale.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    // A save stamped with the new wall time proves it was written after the muffle was set, not at
    // start.
    while (!(saved && saved->stampSeconds == wallSeconds) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        saved = file.load(nullptr);
    }
    ASSERT_TRUE(saved);
    EXPECT_DOUBLE_EQ(saved->stampSeconds, wallSeconds.load());
    // The saved muffle has cooled but is still well above the 25 degree ambient.
    EXPECT_LT(saved->muffleCelsius, 500.0);
    EXPECT_GT(saved->muffleCelsius, 25.0);
}

TEST_F(SimulationRestartTest, AMissingOrDamagedStateFileStartsTheOvenColdWithANote)
{
    // Each start must print the cold-start note exactly once and begin with the muffle at 25
    // degrees.
    const auto expectColdStart = [this] {
        testsupport::StdStreamCapture out(STDOUT_FILENO);
        std::unique_ptr<SimulationSession> session = start(1.0);
        ASSERT_TRUE(session);
        const QByteArray text = out.text();
        EXPECT_EQ(text.count("the oven starts cold\n"), 1) << text.constData();
        EXPECT_NEAR(session->getOven().getMuffleCelsius(), 25.0, 0.01);
    };
    // The first start has no state file at all.
    expectColdStart();
    // The second start has a state file whose value does not parse.
    ASSERT_TRUE(dir.write(QStringLiteral("simulation/oven.state"), "muffle=12x\n"));
    expectColdStart();
}

TEST_F(SimulationRestartTest, AStateThatCannotBeSavedIsReportedOnce)
{
    // A file where the state's folder belongs.
    ASSERT_TRUE(dir.write(QStringLiteral("simulation"), "not a folder"));
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    testsupport::StdStreamCapture err(STDERR_FILENO);
    std::unique_ptr<SimulationSession> session = start(1.0);
    ASSERT_TRUE(session);
    // Both explicit saves fail, as do the session's own regular saves, yet across stdout and
    // stderr the failure is reported only once.
    EXPECT_FALSE(session->saveState());
    EXPECT_FALSE(session->saveState());
    const QByteArray text = out.text() + err.text();
    EXPECT_EQ(text.count("the oven state cannot be saved"), 1) << text.constData();
}
