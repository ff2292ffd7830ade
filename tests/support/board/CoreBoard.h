#pragma once

#include "core_comp/CTcpCoreCom.h"
#include "core_comp/CoreApplication.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/SysConfig.h"
#include "tests/support/ManualClock.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/FakeCoreParts.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace coretest {

// An oven board's core against a loopback panel: the configuration and the
// system-configuration record in a temporary root, the core application
// over recording device fakes, and its transport connected to a PanelPeer.
// The process clock is a manual clock while the board exists; the system
// clock is never set (a recorder takes the requests).
class CoreBoard
{
public:
    struct Options
    {
        bool withPressure = true;
        bool withCompression = false;
        // Changes the loaded configuration before the core is built.
        std::function<void(OvenConfiguration&)> configure;
        // Real command handlers in place of the recording fake.
        std::function<std::unique_ptr<OZR_BRX2::ICoreCommandHandlers>(CoreBoard&)> commandHandlers;
        // A real program runner in place of the recording fake.
        std::function<std::unique_ptr<OZR_BRX2::ICoreProgramRunner>(CoreBoard&)> programRunner;
    };

    CoreBoard();
    explicit CoreBoard(const Options& options);
    ~CoreBoard();

    // Starts the transport and lets the panel accept it.
    bool connect();

    // Sends a request and waits until the board has handled it and sent all
    // it answers; returns those frames.
    std::vector<OZR_BRX2::ByteVector> exchange(const OZR_BRX2::ByteVector& request);
    // One status push; returns the frames it sent and its result.
    std::vector<OZR_BRX2::ByteVector> push(int* result = nullptr);
    // The frames the board has sent since the last exchange.
    std::vector<OZR_BRX2::ByteVector> fence();

    // The shortest request of a command, zero payload.
    static OZR_BRX2::ByteVector request(std::uint8_t code);

    // Program files in the program folder: a program of one phase whose
    // last progress record has the stamp (seconds since 1970), as a power
    // failure leaves them; the interface-box and standby markers.
    void writeRunningProgram(std::uint32_t progressStamp) const;
    void writeIfboxMarker() const;
    void writeStandbyMarker() const;
    // "program", "progress", "ifbox", "standby", ...
    bool programFileExists(const char* name) const;

    // Seconds since 1970 that the system clock was asked to take.
    std::vector<long> clockRequests() const;

    testsupport::ManualClock clock;
    testsupport::TempDir dir;
    std::unique_ptr<OvenConfiguration> store;
    std::unique_ptr<OZR_BRX2::SysConfig> sysConfig;
    FakeCoreParts fakes;
    std::unique_ptr<OZR_BRX2::ICoreCommandHandlers> handlers;
    std::unique_ptr<OZR_BRX2::ICoreProgramRunner> runner;
    std::unique_ptr<OZR_BRX2::CoreApplication> app;
    testsupport::PanelPeer peer;
    std::unique_ptr<OZR_BRX2::CTcpCoreCom> transport;

private:
    void prepareFolders() const;
    void receive(OZR_BRX2::ByteVector chunk);

    mutable std::mutex mMutex;
    std::vector<long> mClockRequests;
    // The transport's thread may still deliver a chunk while the transport
    // stops, after `transport` has let go of it; it joins that thread
    // before it frees anything.
    OZR_BRX2::CTcpCoreCom* mpTransport = nullptr;
};

} // namespace coretest
