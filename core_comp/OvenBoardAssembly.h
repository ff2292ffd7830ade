#pragma once

#include "core_comp/CoreComConfig.h"

#include <memory>

class Compression;
class CuCoreControlLoop;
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
class CoreUpdateControl;
class ICoreProgramRunner;
class SysConfig;

// The whole oven board above the configuration: the translation layer's
// instance (the bus, the modules and the control loop), the legacy
// front-ends, the standby and monitor threads, the command handlers and the
// core application, wired together and started. The communication loop
// uses the core and the transport made here; the translation layer's
// instance stays with the caller, who destroys it after this object.
class OvenBoardAssembly
{
public:
    // Gets the translation layer's instance and the front-ends, builds the
    // rest, runs the core's start-up and starts the monitor. Throws
    // CBrx2Exception when the board cannot be built. The program runner is
    // not owned.
    OvenBoardAssembly(const CoreComConfig& comConfig, ICoreProgramRunner& programRunner);
    // Stops the monitor, the standby thread and the transport, then the core.
    ~OvenBoardAssembly();

    OvenBoardAssembly(const OvenBoardAssembly&) = delete;
    OvenBoardAssembly& operator=(const OvenBoardAssembly&) = delete;

    CoreApplication& getCoreApplication() { return *mApp; }
    const CoreComConfig& getComConfig() const { return mComConfig; }

    // The transport to the panel (connect mode, responder, receiving into the
    // core), created on the first call and handed the configuration again on
    // every later one; the core sends through it. Its thread is not started.
    CTcpCoreCom& prepareTransport();
    // Interrupts the transport's thread, takes the transport from the core
    // and deletes it (which waits for its thread).
    void releaseTransport();

private:
    void buildThreadsAndCore(ICoreProgramRunner& programRunner);
    void stopStandby();

    CoreComConfig mComConfig;
    SysConfig& mSysConfig;
    Ozri2017BusinessLogicTranslation& mTranslation;
    Lift& mLift;
    Compression* mpCompression;
    Pressure* mpPressure;
    std::unique_ptr<CuCoreControlLoop> mControlLoop;
    std::unique_ptr<CStandby> mStandby;
    std::unique_ptr<CoreOperatingDevices> mDevices;
    std::unique_ptr<CoreUpdateControl> mUpdate;
    std::unique_ptr<CoreCommandHandlers> mHandlers;
    std::unique_ptr<CoreApplication> mApp;
    std::unique_ptr<CCoreMonitor> mMonitor;
    std::unique_ptr<CTcpCoreCom> mTransport;
};

} // namespace OZR_BRX2
