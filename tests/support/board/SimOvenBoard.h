#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreStates.h"
#include "core_comp/OvenBoardAssembly.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "sim/SimulationSession.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/FakeCoreParts.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sim {
class SimLiftModule;
}

namespace boardtest {

// The whole oven board on the simulated oven, built as the program builds
// it (process-wide configuration, translation layer and front-ends) over a
// recording program runner (or the runner the options build), with a
// loopback panel. The board's folders and
// the shipped factory and control-unit files are below a temporary root;
// oven time runs on a scaled clock. One board per process: the board's
// instances live until the process ends.
class SimOvenBoard
{
public:
    struct Options
    {
        std::string scenario = "default";
        // Oven time runs this many times faster than real time once the
        // board is READY; up to then at most at the start-up scale.
        double timeScale = 20.0;
        // Changes the board's files (below the root) before the board starts.
        std::function<void(testsupport::TempDir&)> prepareFiles;
        // Changes the simulated oven before the board starts.
        std::function<void(sim::SimulatedOven&)> prepareOven;
        // Changes the process's configuration store after its files were
        // prepared, before the board starts.
        std::function<void(OvenConfiguration&)> configure;
        // Builds the program runner; empty: a recording runner that logs
        // into the fakes' log.
        OZR_BRX2::OvenBoardRunnerFactory runnerFactory;
    };

    // Offset of the core state and the lift position in a status frame.
    static constexpr std::size_t mcuErrorOffset = 4;
    static constexpr std::size_t mcuStateOffset = 4 + 17;
    static constexpr std::size_t mcuLiftOffset = 4 + 26;
    static constexpr std::size_t mcuStatusFrameSize = 49;

    explicit SimOvenBoard(const Options& options);
    ~SimOvenBoard();

    SimOvenBoard(const SimOvenBoard&) = delete;
    SimOvenBoard& operator=(const SimOvenBoard&) = delete;

    // Builds the board; false (with the reason in error()) when it throws.
    bool start();
    // Connects the board's transport to the panel.
    bool connect();

    // Waits (real time) for a status push of the state; false after waitMs.
    // Once READY is pushed, oven time goes on at the options' scale.
    bool waitForState(OZR_BRX2::CoreStates state, int waitMs);
    // Waits until count status pushes arrived since the frames were last
    // cleared.
    bool waitForPushes(std::size_t count, int waitMs);
    // The last status frame, empty without one.
    OZR_BRX2::ByteVector lastStatus() const;
    // The error byte of the last status frame, -1 without one.
    int lastError() const;
    // The simulated lift module of the default oven.
    sim::SimLiftModule& simLift();
    // Sends the request and waits for the first reply of its code that
    // arrives after it; empty after waitMs, by default the hang bound.
    OZR_BRX2::ByteVector exchange(const OZR_BRX2::ByteVector& request, int waitMs = testsupport::hangBoundMs());
    // The shortest request of a command with the payload bytes after the
    // header.
    static OZR_BRX2::ByteVector request(std::uint8_t code, const OZR_BRX2::ByteVector& payload = {});
    // Oven milliseconds since the session began.
    std::uint64_t ovenMs() const;
    // Waits until the condition holds, polling in real time; false after
    // waitMs.
    static bool waitUntil(const std::function<bool()>& condition, int waitMs);

    // A file below the root ("system/factory.xml").
    QByteArray readFile(const char* path) const;
    // Replaces a text in a file below the root; false when it is not there.
    static bool replaceInFile(testsupport::TempDir& dir, const char* path, const QByteArray& from,
                              const QByteArray& to);
    const std::string& error() const { return mError; }

    testsupport::TempDir dir;
    testsupport::PanelPeer peer;
    coretest::FakeCoreParts fakes;
    std::unique_ptr<sim::SimulationSession> session;
    std::unique_ptr<OZR_BRX2::OvenBoardAssembly> board;

private:
    void prepareFolders(const Options& options);
    // Switches the clock from the start-up scale to the options' scale.
    bool speedUp();

    double mTimeScale;
    std::function<void(OvenConfiguration&)> mConfigure;
    OZR_BRX2::OvenBoardRunnerFactory mRunnerFactory;
    std::string mError;
};

} // namespace boardtest
