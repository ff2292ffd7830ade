#pragma once

#include "core_comp/CoreComConfig.h"
#include "core_comp/OvenBoardRunner.h"

#include <memory>

class Compression;
class CuCoreControlLoop;
class CuSetPointSource;
class Lift;
class Ozri2017BusinessLogicTranslation;
class Pressure;

namespace OZR_BRX2 {

class CCoreMonitor;
class CStandby;
class CTcpCoreCom;
class CoreApplication;
class CoreCommandHandlers;
class CoreOperatingDevices;
class CoreProcessReadings;
class CoreUpdateControl;
class SysConfig;

// The whole oven board above the configuration: the translation layer's
// instance (the bus, the modules and the control loop), the legacy
// front-ends, the program runner, the standby and monitor threads, the
// command handlers and the core application, wired together and started. The communication loop
// uses the core and the transport made here; the translation layer's
// instance stays with the caller, who destroys it after this object.
class OvenBoardAssembly
{
public:
    // Gets the translation layer's instance and the front-ends, has the
    // factory build the program runner over them, builds the rest, runs the
    // core's start-up and starts the monitor. Throws CBrx2Exception when the
    // board cannot be built.
    OvenBoardAssembly(const CoreComConfig& comConfig, const OvenBoardRunnerFactory& runnerFactory);
    // Stops the monitor, the standby thread, the transport and the program
    // runner, then the core.
    ~OvenBoardAssembly();

    OvenBoardAssembly(const OvenBoardAssembly&) = delete;
    OvenBoardAssembly& operator=(const OvenBoardAssembly&) = delete;

    CoreApplication& getCoreApplication() { return *mApp; }
    const CoreComConfig& getComConfig() const { return mComConfig; }
    // The runner's hook for the panel's connects and disconnects.
    const CommunicationLoop::ConnectionEventHook& getConnectionEvents() const { return mRunner.connectionEvents; }

    // The transport to the panel (connect mode, responder, receiving into the
    // core), created on the first call and handed the configuration again on
    // every later one; the core sends through it. Its thread is not started.
    CTcpCoreCom& prepareTransport();
    // Interrupts the transport's thread, takes the transport from the core
    // and deletes it (which waits for its thread).
    void releaseTransport();

private:
    void buildRunner(const OvenBoardRunnerFactory& runnerFactory);
    void buildThreadsAndCore();
    void stopStandby();

    CoreComConfig mComConfig;
    SysConfig& mSysConfig;
    Ozri2017BusinessLogicTranslation& mTranslation;
    Lift& mLift;
    Compression* mpCompression;
    Pressure* mpPressure;
    std::unique_ptr<CuCoreControlLoop> mControlLoop;
    std::unique_ptr<CuSetPointSource> mSetPointSource;
    std::unique_ptr<CoreProcessReadings> mProcessReadings;
    OvenBoardRunner mRunner;
    std::unique_ptr<CStandby> mStandby;
    std::unique_ptr<CoreOperatingDevices> mDevices;
    std::unique_ptr<CoreUpdateControl> mUpdate;
    std::unique_ptr<CoreCommandHandlers> mHandlers;
    std::unique_ptr<CoreApplication> mApp;
    std::unique_ptr<CCoreMonitor> mMonitor;
    std::unique_ptr<CTcpCoreCom> mTransport;
};

} // namespace OZR_BRX2
