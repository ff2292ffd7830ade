#pragma once

#include "core_comp/CProgram.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/CProgramProgress.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/board/CycleThreadRig.h"
#include "tests/support/board/PlainSetPointSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coretest {

// A phase as the panel downloads it, without conditions.
OZR_BRX2::CProgramPhase makePhase(std::int32_t type, int start, int stop, std::uint16_t seconds,
                                  std::uint8_t vacuum = 0, std::uint8_t lift = 100, std::uint8_t execute = 1);

// Heats from 20 to 30 degrees in 3 s and holds 2 s.
std::vector<OZR_BRX2::CProgramPhase> simpleProgram();

// A program of 15 phases, whose vacuum clock has two parts around its first
// PLATEAU (index 3): HEATING_VAC 3 s and PLATEAU_VAC 2 s before it (5 s),
// HEATING_VAC 2 s at index 8, HEATING_VAC 4 s at index 10 and BRAND_VAC 2 s
// after it (8 s). A PREDRY_LIFT1 of 1 s comes first, the other phases are
// empty; 16 program seconds in all.
std::vector<OZR_BRX2::CProgramPhase> twoPartVacuumProgram();

// The program runner over the cycle-thread rig: the test drives its cycles,
// devices are recording fakes, its files live in the rig's temporary root,
// and stdout is captured (quiet.text() gives the runner's log lines). A
// failure that gtest writes into the capture is also written past it.
class ProgramRunnerFixture : public ::testing::Test
{
protected:
    static const OZR_BRX2::ByteVector kFinishedCommand;

    ProgramRunnerFixture();
    ~ProgramRunnerFixture() override;

    // A new runner; the previous one, if any, is ended first.
    void makeProgram(bool withPressure = false, bool withPress = false);
    void configure(const std::vector<OZR_BRX2::CProgramPhase>& phases, bool fastCoolDown = false);
    // Configures phases, then stores progress over the runner's progress and
    // builds a fresh runner that resumes from disk after outage seconds, as
    // the board does after a power failure; with the recovery check, the
    // temperature may have fallen by allowedLoss degrees.
    void resumeAfterOutage(const std::vector<OZR_BRX2::CProgramPhase>& phases,
                           const OZR_BRX2::CProgramProgress& progress, int outage, bool withPressure = false,
                           bool recoveryCheck = false, int allowedLoss = 0);
    // Runs the configured program with every cycle passing at once.
    void runToEnd();
    // Interrupts the program and lets it end; the cycles the test allows
    // stay as they were.
    void endProgram();
    // Starts the program and lets cycles pass until it ends; false (and the
    // program stopped) when it still runs after that many cycles.
    bool runsToEndWithin(int cycles);
    OZR_BRX2::ICoreProgramRunner::FinishedCallback recordFinished();
    // From now on records the vacuum clock (remaining, elapsed) after each
    // program second into vacuumClock, keyed by the elapsed program time.
    void traceVacuumClock();

    OZR_BRX2::CProgramFiles files() const;
    bool programFilesExist() const;
    bool logged(const std::string& call) const { return rig.fakes.log.contains(call); }

    CycleThreadRig rig;
    PlainSetPointSource source;
    testsupport::StdStreamCapture quiet{1};
    std::unique_ptr<OZR_BRX2::CProgram> program;
    std::vector<OZR_BRX2::ByteVector> finishedFrames;
    std::map<int, std::pair<int, int>> vacuumClock;
};

} // namespace coretest
