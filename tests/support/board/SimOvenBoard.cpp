/*
 * Runs the oven board inside the test process on a simulation session over a temporary folder,
 * with a loopback panel peer that the board connects to. The constructor prepares folders and the
 * session. start() configures the oven configuration store and builds the board assembly, and
 * connect() starts its transport and accepts it. State and errors are read from the last status
 * push the peer received, and reaching READY also raises the simulated clock to the wanted scale.
 */
#include "tests/support/board/SimOvenBoard.h"

#include "core_comp/CTcpCoreCom.h"
#include "core_comp/CoreApplication.h"
#include "core_comp/CoreProtocol.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/Ozri2017BusinessLogicTranslation.h"
#include "platform/Clock.h"
#include "platform/SystemTime.h"
#include "sim/SimLiftModule.h"
#include "sim/SimModuleDevice.h"
#include "tests/support/PanelExchange.h"
#include "tests/support/board/BoardFolders.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace boardtest {

namespace {

// The lift module's bus address in the default oven.
const int mcuLiftAddress = 0x40;

// The board starts at a scale that a starved machine keeps: the lift's
// reference run is sampled once an oven second and must be seen driving,
// which the simulated lift does for a few oven seconds only.
const double mcdStartUpTimeScale = 15.0;

QByteArray shippedFile(const char* path)
{
    QFile file(QStringLiteral(KILN_OVENBOARD_DATA "/") + QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SimOvenBoard::SimOvenBoard(const Options& options)
    : mTimeScale(options.timeScale)
    , mConfigure(options.configure)
    , mRunnerFactory(options.runnerFactory)
{
    // Without a factory, each program runs on the fake runner, which writes into fakes.log.
    if (!mRunnerFactory)
        mRunnerFactory = [this](const OZR_BRX2::CProgram::Parts&) {
            return OZR_BRX2::OvenBoardRunner{std::make_unique<coretest::FakeCoreParts::ProgramRunner>(fakes.log), {}};
        };
    // SystemTime's clock setter is replaced by one that ignores its arguments and returns 0; the
    // destructor clears it again.
    SystemTime::setClockSetter([](const timeval&, const struct timezone*) { return 0; });
    prepareFolders(options);
    sim::SimOptions simOptions;
    simOptions.root = dir.path();
    simOptions.scenario = options.scenario;
    // Starts at the lower of the wanted and start-up scales. For example, 30 starts at 15 with 30
    // kept for the switch, while 5 starts at 5 with no switch.
    simOptions.timeScale = std::min(options.timeScale, mcdStartUpTimeScale);
    if (options.timeScale > simOptions.timeScale)
        simOptions.usr1TimeScale = options.timeScale;
    // A failed create leaves session null with its reason in mError, and start() then returns
    // false.
    session = sim::SimulationSession::create(simOptions, &mError);
    if (session && options.prepareOven)
        options.prepareOven(session->getOven());
}

SimOvenBoard::~SimOvenBoard()
{
    // Torn down in order: the board first, then the translation singleton and the session, and
    // last the clock setter.
    board.reset();
    Ozri2017BusinessLogicTranslation::destroySingleton();
    session.reset();
    SystemTime::setClockSetter(nullptr);
}

void SimOvenBoard::prepareFolders(const Options& options)
{
    testsupport::makeBoardFolders(dir);
    dir.write("system/factory.xml", shippedFile("system/factory.xml"));
    dir.write("etc/cu.xml", shippedFile("etc/cu.xml"));
    if (options.prepareFiles)
        options.prepareFiles(dir);
}

bool SimOvenBoard::start()
{
    if (!session)
        return false;
    OvenConfiguration* store = OvenConfiguration::getSingleton();
    testsupport::useBoardFolders(store->mSettings);
    store->initFiles();
    if (mConfigure)
        mConfigure(*store);
    OZR_BRX2::CoreComConfig config;
    config.address = "127.0.0.1";
    config.port = peer.port();
    config.pace = 1;
    try {
        // Construction errors are caught and reported through mError and a false return.
        board = std::make_unique<OZR_BRX2::OvenBoardAssembly>(config, mRunnerFactory);
    } catch (const std::exception& exception) {
        mError = exception.what();
        return false;
    }
    return true;
}

bool SimOvenBoard::connect()
{
    // Needs a successful start(), since board is dereferenced here.
    board->prepareTransport().start();
    return peer.acceptBoard(testsupport::hangBoundMs());
}

bool SimOvenBoard::waitForState(OZR_BRX2::CoreStates state, int waitMs)
{
    const bool reached = waitUntil(
        [&] {
            const OZR_BRX2::ByteVector status = lastStatus();
            // A state counts only from a status frame long enough to hold the state byte; with no
            // push yet, the state is not reached.
            return status.size() > mcuStateOffset && status[mcuStateOffset] == state;
        },
        waitMs);
    // Reaching READY also requires the time-scale switch to complete.
    return reached && (state != OZR_BRX2::ST_READY || speedUp());
}

bool SimOvenBoard::speedUp()
{
    // No switch is asked for without a session or when the clock already runs at the wanted scale.
    if (!session || session->getClock().scale() == mTimeScale)
        return true;
    sim::SimulationSession::requestTimeScaleSwitch();
    return waitUntil([&] { return session->getClock().scale() == mTimeScale; }, testsupport::hangBoundMs());
}

bool SimOvenBoard::waitForPushes(std::size_t count, int waitMs)
{
    return waitUntil([&] { return peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS).size() >= count; }, waitMs);
}

OZR_BRX2::ByteVector SimOvenBoard::lastStatus() const
{
    const std::vector<OZR_BRX2::ByteVector> frames = peer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS);
    // Empty when no status push has come.
    return frames.empty() ? OZR_BRX2::ByteVector() : frames.back();
}

int SimOvenBoard::lastError() const
{
    const OZR_BRX2::ByteVector status = lastStatus();
    // -1 when no push has come or the push is too short for the error byte.
    return status.size() > mcuErrorOffset ? status[mcuErrorOffset] : -1;
}

sim::SimLiftModule& SimOvenBoard::simLift()
{
    auto* device = dynamic_cast<sim::SimModuleDevice*>(session->getOven().getDevice("/dev/kx_oven_lift"));
    // Throws rather than returning null when the oven has no simulated lift device or no module at
    // that address.
    auto* lift = device ? dynamic_cast<sim::SimLiftModule*>(device->findModule(mcuLiftAddress)) : nullptr;
    if (!lift)
        throw std::logic_error("no simulated lift module");
    return *lift;
}

OZR_BRX2::ByteVector SimOvenBoard::exchange(const OZR_BRX2::ByteVector& request, int waitMs)
{
    // Each call builds a fresh exchange on the same peer.
    return testsupport::PanelExchange(peer).exchange(request, waitMs);
}

OZR_BRX2::ByteVector SimOvenBoard::request(std::uint8_t code, const OZR_BRX2::ByteVector& payload)
{
    return testsupport::PanelExchange::request(code, payload);
}

std::uint64_t SimOvenBoard::ovenMs() const
{
    return platform::Clock::instance().nowMs();
}

bool SimOvenBoard::waitUntil(const std::function<bool()>& condition, int waitMs)
{
    return testsupport::PanelExchange::waitUntil(condition, waitMs);
}

bool SimOvenBoard::replaceInFile(testsupport::TempDir& dir, const char* path, const QByteArray& from,
                                 const QByteArray& to)
{
    QByteArray content = dir.read(QString::fromLatin1(path));
    // Leaves the file unchanged and returns false when the text is absent. Otherwise every
    // occurrence is replaced and the write's result returned.
    if (!content.contains(from))
        return false;
    return dir.write(QString::fromLatin1(path), content.replace(from, to));
}

QByteArray SimOvenBoard::readFile(const char* path) const
{
    QFile file(dir.filePath(QString::fromLatin1(path)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace boardtest
