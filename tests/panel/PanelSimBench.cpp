#include "tests/panel/PanelSimBench.h"

#include "core_comp/CoreProtocol.h"
#include "panel/CBrx2Core.h"
#include "panel/CoreComManager.h"
#include "panel/CoreLinkTiming.h"
#include "panel/KxUpdater.h"
#include "panel/PanelAssembly.h"
#include "panel/PanelStartupSettings.h"
#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "platform/SystemPaths.h"
#include "tests/panel/LinkBench.h"

#include <QCoreApplication>
#include <QMetaObject>

using testsupport::BoardSim;

namespace {

// Oven time runs this many times faster than real time. The board's lift
// reference run takes about 8 s of oven time; at this scale it lasts about
// four of the panel's one-second polls, so the machine of a sim started
// beside the running poll (startSim) sees it also on a loaded machine. (A
// machine in its init state leaves it only for LIFT_RR, so a board that
// passed its reference run between two polls would keep its machine
// there.) The whole start-up takes about 5 s at this scale.
const double mcdTimeScale = 3.0;
// startReady starts the boards at this scale, with the poll standing
// still, and switches each to its own once it is READY: about two seconds.
const double mcdStartTimeScale = BoardSim::mcdStartUpTimeScale;
const int mciConsoleTail = 3000;
// The start command follows a download this long after it: the facade
// waits for the board's reply to the download before it sends the start
// in any case, and no test of the bench looks at the pause itself.
const int mciStartPauseMs = 50;

bool startsFast(const BoardSim::Setup& setup)
{
    return setup.usr1TimeScale <= 0.0 && setup.timeScale != mcdStartTimeScale;
}

} // namespace

CoreLinkTiming PanelSimBench::linkTiming()
{
    CoreLinkTiming timing;
    timing.startPauseMs = mciStartPauseMs;
    return timing;
}

PanelSimBench::PanelSimBench(const CoreLinkTiming& timing)
{
    // The ready state removes the oven's stored program below this root.
    platform::SystemPaths::setRoot(mPanelRoot.path());
    PanelStartupSettings settings = PanelStartupSettings::defaults();
    settings.linkService = QStringLiteral("0");
    settings.discoveryNetwork.bindAddress = QStringLiteral("127.0.0.1");
    settings.discoveryNetwork.requestPort = 0;
    settings.discoveryNetwork.sharePort = 0;
    // A test before this one in the process may have left the machines in
    // any state (a board killed in its init state, a firing cut short):
    // each bench starts them from the shutdown state, as the program does.
    KxOvenStatemachine::resetAll();
    mAssembly = std::make_unique<PanelAssembly>(settings);
    mAssembly->startOvenLink(timing);
    mpFacade = KxUpdater::instance();
}

PanelSimBench::~PanelSimBench()
{
    mpFacade->stop();
    mSims.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KxUpdater::destroyInstance();
    platform::SystemPaths::setRoot(QString());
}

BoardSim::Setup PanelSimBench::setupAt(int position)
{
    BoardSim::Setup setup;
    setup.position = position;
    setup.name = "Oven " + std::to_string(position);
    setup.serialNumber = "KX-2301-00" + std::to_string(60 + position);
    setup.timeScale = mcdTimeScale;
    return setup;
}

bool PanelSimBench::processUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return LinkBench::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        timeoutMs);
}

void PanelSimBench::processFor(int ms)
{
    processUntil([] { return false; }, ms);
}

std::string PanelSimBench::stateClassOf(int oven)
{
    const KxAbstractOvenState* state = KxOvenStatemachine::getInstance(oven)->currentState();
    return state ? state->metaObject()->className() : "";
}

bool PanelSimBench::resetProgramCounter(int oven)
{
    const CoreComManager::Connection core = CoreComManager::instance().getCore(static_cast<unsigned>(oven));
    const int code = OZR_BRX2::D_COMU_CMD_RESET_NUMBER_PROGRAMS;
    return core && core->sendCMDLocked(code) &&
           LinkBench::waitUntil([&] { return core->lockedCode() != code; }, mciWaitMs);
}

std::uint16_t PanelSimBench::port() const
{
    return CoreComManager::instance().boundPort();
}

bool PanelSimBench::startSim(const BoardSim::Setup& setup)
{
    mSims.push_back(std::make_unique<SimOnRoot>());
    return mSims.back()->sim.start(setup, port());
}

// The facade's poll stands still while the boards start, so that each
// machine first meets its board when the board is READY and follows it
// from its shutdown state to the ready state, as a panel started beside a
// running board does. Polled during the start-up, a machine that saw INIT
// would wait for LIFT_RR, and a board's reference run lasts only a part of
// a poll's interval at the fast time scales of the firings (or on a loaded
// machine, where the poll comes late): the machine would stay in its init
// state for good. A setup that switches scales itself starts as it says;
// every other board starts at the start-up scale and goes on at its own
// scale from READY on.
bool PanelSimBench::startReady(const std::vector<BoardSim::Setup>& setups, bool machineReady, int waitMs)
{
    mpFacade->stop();
    const std::size_t first = mSims.size();
    bool started = true;
    for (BoardSim::Setup setup : setups) {
        if (startsFast(setup)) {
            setup.usr1TimeScale = setup.timeScale;
            setup.timeScale = mcdStartTimeScale;
        }
        started = started && startSim(setup);
    }
    const int ready = 0;
    started = started && waitForEach(setups, waitMs, [&](int oven) {
                  return mpFacade->isOvenConnected(oven) && mpFacade->getOvenMainState(oven) == ready;
              });
    for (std::size_t index = 0; started && index < setups.size(); ++index) {
        if (startsFast(setups[index]))
            started = sim(first + index).switchTimeScale(waitMs);
    }
    // The first poll at once rather than a poll interval later.
    mpFacade->start();
    started = started && QMetaObject::invokeMethod(mpFacade, "update", Qt::DirectConnection);
    return started && (!machineReady ||
                       waitForEach(setups, waitMs, [](int oven) { return stateClassOf(oven) == "KxReadyOvenState"; }));
}

bool PanelSimBench::waitForEach(const std::vector<BoardSim::Setup>& setups, int waitMs,
                                const std::function<bool(int)>& reached)
{
    for (const BoardSim::Setup& setup : setups) {
        const int oven = setup.position;
        std::string seen;
        const bool held = processUntil(
            [&] {
                noteStartState(oven, seen);
                return reached(oven);
            },
            waitMs);
        if (!held) {
            mStartTrace = "oven " + std::to_string(oven) + " did not get ready; seen:" + seen + "\n";
            return false;
        }
    }
    return true;
}

// Adds the oven's link, board state and machine state to the trace when
// one of them changed.
void PanelSimBench::noteStartState(int oven, std::string& seen) const
{
    const std::string now = std::string(mpFacade->isOvenConnected(oven) ? " connected" : " unconnected") + "/" +
                            std::to_string(mpFacade->getOvenMainState(oven)) + "/" + stateClassOf(oven);
    if (seen.size() < now.size() || seen.compare(seen.size() - now.size(), now.size(), now) != 0)
        seen += now;
}

std::string PanelSimBench::consoleTails() const
{
    std::string tails = mStartTrace;
    for (const auto& entry : mSims)
        tails += "--- board console:\n" + entry->sim.console().right(mciConsoleTail).toStdString() + "\n";
    return tails;
}
