/*
 * Builds the oven board's object graph in dependency order and tears it down in a fixed order. The
 * constructor takes the configuration, translation and front-end singletons, has the factory make
 * the program runner, then builds standby, devices, update control, handlers, core and monitor. It
 * finishes by initialising the core, attaching the lift front-end and starting the monitor.
 * Threads and the transport reach the core only through callbacks that dereference mApp, so the
 * core must outlive every caller. The transport is made on demand by prepareTransport and removed
 * by releaseTransport or the destructor.
 */
#include "core_comp/OvenBoardAssembly.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "controlUnit/BaseAutomaticControl.h"
#include "controlUnit/CuCoreControlLoop.h"
#include "controlUnit/CuSetPointSource.h"
#include "core_comp/CBrx2Exception.h"
#include "core_comp/CCoreMonitor.h"
#include "core_comp/CStandby.h"
#include "core_comp/CTcpCoreCom.h"
#include "core_comp/CoreApplication.h"
#include "core_comp/CoreCommandHandlers.h"
#include "core_comp/CoreOperatingDevices.h"
#include "core_comp/CoreProcessReadings.h"
#include "core_comp/CoreUpdateControl.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/SysConfig.h"
#include "module_if/Translation/Compression.h"
#include "module_if/Translation/Lift.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"
#include "module_if/Translation/Pressure.h"
#include "module_if/Translation/TransClassLift.h"
#include "module_if/Translation/TransClassVacuum.h"

#include <utility>

namespace OZR_BRX2 {

namespace {

SysConfig& sysConfigInstance()
{
    SysConfig* sysConfig = SysConfig::getSingleton();
    if (!sysConfig)
        throw CBrx2Exception("No system configuration");
    return *sysConfig;
}

// The translation layer throws the integer 0 when it has no instance.
Ozri2017BusinessLogicTranslation& translationInstance()
{
    // Any throw that is not a CBrx2Exception becomes one, so the constructor fails with a single
    // exception type; a CBrx2Exception is passed on unchanged.
    try {
        return *Ozri2017BusinessLogicTranslation::getSingleton();
    } catch (const CBrx2Exception&) {
        throw;
    } catch (...) {
        throw CBrx2Exception("No device translation layer");
    }
}

// A front-end that cannot be created is absent.
template <class FrontEnd> FrontEnd* optionalFrontEnd(const char* name)
{
    // Only a CBrx2Exception makes the front-end optional; any other exception still aborts the
    // construction.
    try {
        return FrontEnd::getSingleton();
    } catch (const CBrx2Exception& exception) {
        ConsolePrintOut::printWarning("%s front-end absent: %s", name, exception.what());
        return nullptr;
    }
}

// The first module of a kind; the core needs one lift and one vacuum module.
template <class Module> Module& firstModule(const std::vector<std::unique_ptr<Module>>& modules, const char* missing)
{
    // An empty list and a null first entry both count as missing.
    if (modules.empty() || !modules.front())
        throw CBrx2Exception(missing);
    return *modules.front();
}

TransClassVacuum* firstVacuumModule(Ozri2017BusinessLogicTranslation& translation)
{
    const auto& vacuums = translation.getVacuumModules();
    // Unlike firstModule, these return nullptr for an empty list, for consumers that accept no
    // module; buildThreadsAndCore still throws when either list is empty.
    return vacuums.empty() ? nullptr : vacuums.front().get();
}

TransClassLift* firstLiftModule(Ozri2017BusinessLogicTranslation& translation)
{
    const auto& lifts = translation.getLiftModules();
    return lifts.empty() ? nullptr : lifts.front().get();
}

} // namespace

// Members are initialised in declaration order, which this list follows, so mTranslation is bound
// before the control loop, set-point source and process readings take its control unit.
OvenBoardAssembly::OvenBoardAssembly(const CoreComConfig& comConfig, const OvenBoardRunnerFactory& runnerFactory)
    : mComConfig(comConfig)
    , mSysConfig(sysConfigInstance())
    , mTranslation(translationInstance())
    , mLift(*Lift::getSingleton())
    , mpCompression(optionalFrontEnd<Compression>("Press"))
    , mpPressure(optionalFrontEnd<Pressure>("Vacuum"))
    , mControlLoop(std::make_unique<CuCoreControlLoop>(mTranslation.getControlUnit()))
    , mSetPointSource(std::make_unique<CuSetPointSource>(mTranslation.getControlUnit()))
    , mProcessReadings(std::make_unique<CoreProcessReadings>(
          mTranslation.getControlUnit(), firstLiftModule(mTranslation), firstVacuumModule(mTranslation)))
{
    // The runner comes first because the devices, handlers and core all take a reference to it.
    buildRunner(runnerFactory);
    buildThreadsAndCore();
    // The lift front-end is attached only after the core's start-up, and the monitor starts last,
    // once everything it reaches exists.
    mApp->init();
    mTranslation.getControlUnit().setLiftFrontEnd(&mLift);
    mMonitor->start();
}

// The runner reports its errors to the core, which is built after it.
void OvenBoardAssembly::buildRunner(const OvenBoardRunnerFactory& runnerFactory)
{
    BaseAutomaticControl& control = mTranslation.getControlUnit();
    // mApp is still null at this point, so this callback must not fire before buildThreadsAndCore
    // has set it.
    const CoreThreadCallbacks::ErrorSetter errorSetter = [this](CoreErrors error) { mApp->setCoreAppError(error); };
    mRunner = runnerFactory(CProgram::Parts{errorSetter, control, control, *mSetPointSource, mLift, mpPressure,
                                            mpCompression, *mProcessReadings, mSysConfig, &mTranslation});
    // A factory that returns no runner aborts the construction; the hook alone may be empty.
    if (!mRunner.runner)
        throw CBrx2Exception("No program runner");
}

// The threads report to the core through callbacks: they never wait for a
// state change in progress, since a handler may join the standby thread.
void OvenBoardAssembly::buildThreadsAndCore()
{
    ICoreProgramRunner& programRunner = *mRunner.runner;
    BaseAutomaticControl& control = mTranslation.getControlUnit();
    // These throw when the translation layer has no lift or vacuum module, before any of the
    // objects below is made.
    TransClassLift& liftModule = firstModule(mTranslation.getLiftModules(), "No lift module");
    TransClassVacuum& vacuumModule = firstModule(mTranslation.getVacuumModules(), "No vacuum module");
    // Both callbacks capture this and reach mApp only when called, so the standby and monitor can
    // be built before the core they report to.
    const CoreThreadCallbacks::StateGetter stateGetter = [this] { return mApp->getCoreState(); };
    const CoreThreadCallbacks::ErrorSetter errorSetter = [this](CoreErrors error) { mApp->setCoreAppError(error); };
    mStandby = std::make_unique<CStandby>(stateGetter, errorSetter, control, mLift, mpPressure, mSysConfig);
    mDevices = std::make_unique<CoreOperatingDevices>(
        CoreOperatingDevices::Devices{&mLift, mpCompression, *mStandby, programRunner, mTranslation.getLocalModule(),
                                      firstVacuumModule(mTranslation)});
    mUpdate = std::make_unique<CoreUpdateControl>([this] { mTranslation.closeCaptures(); },
                                                  mSysConfig.getOvenConfiguration()->mSettings.mConsoleLogFolder);
    mHandlers = std::make_unique<CoreCommandHandlers>(CoreHandlerParts{mSysConfig, *mControlLoop, mLift, programRunner,
                                                                       *mUpdate, control, liftModule, *mDevices,
                                                                       mpPressure, mpCompression});
    mApp = std::make_unique<CoreApplication>(CoreApplicationParts{mTranslation, control, liftModule, vacuumModule,
                                                                  mLift, mpPressure, mpCompression, programRunner,
                                                                  *mStandby, *mHandlers},
                                             mSysConfig);
    mMonitor = std::make_unique<CCoreMonitor>(
        stateGetter, errorSetter, [this] { return mApp->PushStatus() != 0; },
        CCoreMonitor::Devices{control, mLift, liftModule, mpPressure}, mSysConfig);
}

// A standby command that arrived while the transport was still running may
// have started the standby thread again; it is stopped once more before the
// core goes, since it reports to the core. So does the runner, whose thread
// ends when it goes; a program it was running stays on disk for the
// resumption.
OvenBoardAssembly::~OvenBoardAssembly()
{
    // The monitor goes first so that it stops calling into the core. Assigning an empty runner
    // destroys the runner and its hook together. The control unit drops the lift front-end before
    // the core is reset.
    mMonitor.reset();
    stopStandby();
    releaseTransport();
    stopStandby();
    mRunner = OvenBoardRunner();
    mTranslation.getControlUnit().setLiftFrontEnd(nullptr);
    mApp.reset();
}

void OvenBoardAssembly::stopStandby()
{
    mStandby->Thread::interrupt();
    mStandby->join();
}

CTcpCoreCom& OvenBoardAssembly::prepareTransport()
{
    // A later call only hands over the configuration again; the transport and its registration
    // with the core stay as they are.
    if (mTransport) {
        mTransport->setConfig(mComConfig);
        return *mTransport;
    }
    // Each received chunk is moved into the core's command processing, so the transport must be
    // released before the core is destroyed.
    mTransport = std::make_unique<CTcpCoreCom>(CTcpCoreCom::CONNECT, CTcpCoreCom::RESPONDER, mComConfig,
                                               [this](ByteVector chunk) { mApp->processCommand(std::move(chunk)); });
    mApp->setTransport(mTransport.get());
    return *mTransport;
}

void OvenBoardAssembly::releaseTransport()
{
    if (!mTransport)
        return;
    mTransport->interrupt();
    // The core drops its pointer before the transport is deleted, so it never sends through a
    // freed object; a second call finds mTransport empty and returns at once.
    mApp->setTransport(nullptr);
    mTransport.reset();
}

} // namespace OZR_BRX2
