/*
 * Helpers for program runner tests: phase builders, and a fixture that builds a CProgram over the
 * cycle rig's fakes, configures it directly or from stored progress, and runs it either freely or
 * for a bounded number of cycles. Ending always goes through endProgram, which interrupts the
 * runner and keeps releasing only the waits already entered until its thread stops, then joins it.
 * The destructor and makeProgram end a runner this way before it is dropped. Callbacks collect the
 * finished frames and the vacuum clock into fixture fields.
 */
#include "tests/support/board/ProgramRunnerFixture.h"

#include "tests/support/HangBound.h"

#include <QFile>

#include <chrono>
#include <thread>

using OZR_BRX2::CProgramPhase;

namespace coretest {

namespace {
// A program that waits for no cycle ends long before this; it only guards
// against a hang.
const std::chrono::milliseconds kEndLimit(testsupport::hangBoundMs());
} // namespace

CProgramPhase makePhase(std::int32_t type, int start, int stop, std::uint16_t seconds, std::uint8_t vacuum,
                        std::uint8_t lift, std::uint8_t execute)
{
    CProgramPhase phase;
    phase.setPhaseType(type);
    // Every value is set with CONDITION_NONE, so the phase carries no conditions.
    phase.setStartTemperature(start, CProgramPhase::CONDITION_NONE);
    phase.setStopTemperature(stop, CProgramPhase::CONDITION_NONE);
    phase.setDuration(seconds);
    phase.setVacuum(vacuum, CProgramPhase::CONDITION_NONE);
    phase.setLiftPosition(lift, CProgramPhase::CONDITION_NONE);
    phase.setExecute(execute);
    return phase;
}

std::vector<CProgramPhase> simpleProgram()
{
    // Both phases use the defaults: vacuum 0, lift 100, execute 1.
    return {makePhase(CProgramPhase::PHASE_HEATING, 20, 30, 3), makePhase(CProgramPhase::PHASE_BRAND, 30, 30, 2)};
}

std::vector<CProgramPhase> twoPartVacuumProgram()
{
    // Filler phases are NO_PHASE with every value 0, execute included; only the indices set below
    // carry content.
    std::vector<CProgramPhase> phases(15, makePhase(CProgramPhase::PHASE_NO_PHASE, 0, 0, 0, 0, 0, 0));
    // Lift 0 here, unlike the default of 100 used by the other phases.
    phases[0] = makePhase(CProgramPhase::PHASE_PREDRY_LIFT1, 20, 20, 1, 0, 0);
    phases[1] = makePhase(CProgramPhase::PHASE_HEATING_VAC, 20, 30, 3, 90);
    phases[2] = makePhase(CProgramPhase::PHASE_PLATEAU_VAC, 30, 30, 2, 90);
    phases[3] = makePhase(CProgramPhase::PHASE_PLATEAU, 30, 30, 2);
    phases[8] = makePhase(CProgramPhase::PHASE_HEATING_VAC, 30, 35, 2, 90);
    phases[10] = makePhase(CProgramPhase::PHASE_HEATING_VAC, 35, 40, 4, 90);
    phases[11] = makePhase(CProgramPhase::PHASE_BRAND_VAC, 40, 40, 2, 90);
    return phases;
}

const OZR_BRX2::ByteVector ProgramRunnerFixture::kFinishedCommand{52, 0x0F, 0x00, 0x04};

ProgramRunnerFixture::ProgramRunnerFixture() = default;

ProgramRunnerFixture::~ProgramRunnerFixture()
{
    // Ends a runner still present, so its thread is joined before the fixture's members go away.
    if (program)
        endProgram();
}

void ProgramRunnerFixture::makeProgram(bool withPressure, bool withPress)
{
    if (program)
        endProgram();
    // Reset first, so the old runner is destroyed before the new one is built and the two never
    // exist at once.
    program.reset();
    // nullptr leaves out the vacuum or press front-end, as parts(bool, bool) does for the core.
    program = std::make_unique<OZR_BRX2::CProgram>(OZR_BRX2::CProgram::Parts{
        rig.errorSetter(), rig.cycles, rig.fakes.controlUnit, source, rig.fakes.lift,
        withPressure ? &rig.fakes.pressure : nullptr, withPress ? &rig.fakes.compression : nullptr,
        rig.fakes.processReadings, *rig.sysConfig, nullptr});
}

void ProgramRunnerFixture::configure(const std::vector<CProgramPhase>& phases, bool fastCoolDown)
{
    OZR_BRX2::CoreProgramDownload download;
    download.phases = phases;
    download.taskData = {{"job", "42"}};
    download.fastCoolDown = fastCoolDown;
    program->configureProgram(download, kFinishedCommand, recordFinished());
}

void ProgramRunnerFixture::resumeAfterOutage(const std::vector<CProgramPhase>& phases,
                                             const OZR_BRX2::CProgramProgress& progress, int outage, bool withPressure,
                                             bool recoveryCheck, int allowedLoss)
{
    makeProgram(withPressure);
    configure(phases);
    // ASSERT_EQ returns from this function on failure, so no resuming runner is built over
    // progress that was not stored.
    ASSERT_EQ(files().storeProgress(progress), 0);
    // Ends the first runner and builds a fresh one, so only what was stored on disk carries over.
    makeProgram(withPressure);
    program->configureProgramFromDisk(outage, kFinishedCommand, recordFinished(), recoveryCheck, allowedLoss);
    program->checkRestoredPhases();
}

void ProgramRunnerFixture::runToEnd()
{
    // releaseAll is permanent for this rig, so any later run in the same test also passes every
    // cycle at once.
    rig.cycles.releaseAll();
    program->start();
    program->join();
}

bool ProgramRunnerFixture::runsToEndWithin(int cycles)
{
    // Example: with 10 waits entered and cycles 5, the loop stops watching once the thread has
    // entered a 16th wait.
    const int limit = rig.cycles.waits() + cycles;
    rig.cycles.release(cycles);
    program->start();
    const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
    while (program->isRunning() && rig.cycles.waits() <= limit && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before endProgram, which always stops the runner and would hide whether it ended on its
    // own.
    const bool ended = !program->isRunning();
    endProgram();
    return ended;
}

void ProgramRunnerFixture::endProgram()
{
    program->interruptProgram();
    while (program->isRunning()) {
        // Repeated because the runner may enter a new wait after each release before it notices
        // the interrupt; releaseWaiting frees only waits already entered, so the allowed cycles
        // are not raised.
        rig.cycles.releaseWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joined only once isRunning is false, so join does not block on a thread still waiting for a
    // cycle.
    program->join();
}

OZR_BRX2::ICoreProgramRunner::FinishedCallback ProgramRunnerFixture::recordFinished()
{
    // Captures this, so the fixture must outlive the runner; the destructor ends the program
    // first.
    return [this](const OZR_BRX2::ByteVector& frame) { finishedFrames.push_back(frame); };
}

// The runner waits for the next cycle right after it counted a second, so
// the first wait with a new elapsed time shows the clocks of that second.
void ProgramRunnerFixture::traceVacuumClock()
{
    // Runs on the runner thread before each wait. map::emplace does not overwrite an existing key,
    // so only the first wait of each elapsed second is kept.
    rig.cycles.onWait = [this] {
        const OZR_BRX2::ICoreProgramRunner::Status status = program->getStatus();
        vacuumClock.emplace(status.programTimeElapsed,
                            std::make_pair(status.vacuumTimeRemaining, status.vacuumTimeElapsed));
    };
}

OZR_BRX2::CProgramFiles ProgramRunnerFixture::files() const
{
    // The files live under the rig's temporary directory, so each test starts without stored
    // program data.
    return OZR_BRX2::CProgramFiles(rig.dir.filePath("ovendata/burnprogram").toStdString());
}

bool ProgramRunnerFixture::programFilesExist() const
{
    // Only the "program" file is checked, not the progress beside it.
    return QFile::exists(rig.dir.filePath("ovendata/burnprogram/program"));
}

} // namespace coretest
