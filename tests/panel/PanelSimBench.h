#pragma once

#include "panel/CoreLinkTiming.h"
#include "tests/support/BoardSim.h"
#include "tests/support/TempDir.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KxUpdater;
class PanelAssembly;

// The panel's oven side started as the program starts it -- the assembly's
// oven-link step: the oven state machines, then the facade with its link on
// a free loopback port and its poll, at the bench's link timing -- with the
// panel's fixed paths below a temporary folder, and real ovenboard-sim
// programs, each on a temporary root of its own, connecting to it. The
// machines are process-wide and live until the process ends; the bench
// stops the poll, kills the sims still running and ends the facade when it
// ends.
class PanelSimBench
{
public:
    // Real-time bound of the waits for a board's start-up, generous for a
    // loaded machine; the waits end as soon as their conditions hold.
    static constexpr int mciWaitMs = 120000;

    // The program's link timing but for the start command of a firing,
    // which follows its download at once.
    static CoreLinkTiming linkTiming();

    explicit PanelSimBench(const CoreLinkTiming& timing = linkTiming());
    ~PanelSimBench();

    PanelSimBench(const PanelSimBench&) = delete;
    PanelSimBench& operator=(const PanelSimBench&) = delete;

    // An oven on the position named "Oven <position>" with a serial number
    // of its own, on the bench's time scale.
    static testsupport::BoardSim::Setup setupAt(int position);
    // Waits while the GUI thread's events (the facade's poll among them)
    // are processed; false when the condition did not hold within timeoutMs.
    static bool processUntil(const std::function<bool()>& condition, int timeoutMs);
    // Processes the GUI thread's events for the time.
    static void processFor(int ms);
    // The class name of the current state of the oven's machine.
    static std::string stateClassOf(int oven);
    // Resets the board's program counter, a change of its record that the
    // board does not announce, and waits for the board's reply.
    static bool resetProgramCounter(int oven);

    KxUpdater& facade() const { return *mpFacade; }
    std::uint16_t port() const;

    // Prepares a root and starts a sim on it; the sims are kept in the
    // order they were started.
    bool startSim(const testsupport::BoardSim::Setup& setup);
    testsupport::BoardSim& sim(std::size_t index) { return mSims[index]->sim; }
    // Starts the sims together with the facade's poll stopped and waits
    // until the facade sees each board connected and READY; a sim whose
    // setup does not switch scales itself starts at the start-up scale
    // (BoardSim::mcdStartUpTimeScale) and is switched to its setup's scale
    // there (BoardSim::switchTimeScale). Then it polls again
    // (and, with machineReady, waits until its machine is in the ready
    // state); false when one did not start or get there within waitMs.
    bool startReady(const std::vector<testsupport::BoardSim::Setup>& setups, bool machineReady, int waitMs);
    // What the start-up waits saw, and the end of every sim's console, for
    // failure messages.
    std::string consoleTails() const;

private:
    struct SimOnRoot
    {
        testsupport::TempDir root;
        testsupport::BoardSim sim{root.path()};
    };

    // Waits until the condition holds for each setup's oven in turn; on a
    // time-out the trace names the oven and what the wait saw of it.
    bool waitForEach(const std::vector<testsupport::BoardSim::Setup>& setups, int waitMs,
                     const std::function<bool(int)>& reached);
    void noteStartState(int oven, std::string& seen) const;

    testsupport::TempDir mPanelRoot;
    std::unique_ptr<PanelAssembly> mAssembly;
    KxUpdater* mpFacade;
    std::vector<std::unique_ptr<SimOnRoot>> mSims;
    std::string mStartTrace;
};
