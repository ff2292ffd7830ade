/*
 * Builds a complete oven-board core for tests. It redirects the global path root and the clock
 * setter to the board, lays out the board folders and placeholder control-unit files, loads the
 * configuration and its record, and assembles the core application from the recording fakes, with
 * real command handlers or a real program runner swapped in when factories are given. Its
 * transport connects to the loopback panel peer; every nonempty chunk it receives is processed and
 * then followed by the fence frame, so exchange() knows that all answers to a request have arrived
 * once the fence is the panel's last frame. connect() must come before any exchange, and the
 * destructor restores the global settings.
 */
#include "tests/support/board/CoreBoard.h"

#include "core_comp/CProgramFiles.h"
#include "core_comp/CStandbyMarker.h"
#include "core_comp/CoreCommandTable.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTime.h"
#include "tests/support/HangBound.h"
#include "tests/support/board/BoardFolders.h"

#include <QDir>

#include <chrono>
#include <thread>

namespace coretest {

namespace {
// Code 51 is no command: every state ignores it. The panel sends it as a
// ping; the board's transport answers every received chunk, after the
// replies of its handlers, with the fence.
const OZR_BRX2::ByteVector kPing = {51, OZR_BRX2::kDirectionRequest, 0x00, 0x04};
// Differs from the ping only in its direction byte; its length field 0x00 0x04 is the frame's own
// four bytes, encoded as request() encodes lengths.
const OZR_BRX2::ByteVector kFence = {51, OZR_BRX2::kDirectionReply, 0x00, 0x04};
const QString kProgramFolder = QStringLiteral("ovendata/burnprogram");
} // namespace

CoreBoard::CoreBoard()
    : CoreBoard(Options())
{}

CoreBoard::CoreBoard(const Options& options)
{
    // Records each request to set the system clock as seconds and reports success (0) without
    // touching the clock; the lambda captures this, so the destructor removes it.
    SystemTime::setClockSetter([this](const timeval& time, const struct timezone*) {
        std::lock_guard<std::mutex> guard(mMutex);
        mClockRequests.push_back(static_cast<long>(time.tv_sec));
        return 0;
    });
    // The root must be set before the folders are made and the configuration loads, since both
    // resolve their paths below it.
    platform::SystemPaths::setRoot(dir.path());
    prepareFolders();
    store = std::make_unique<OvenConfiguration>();
    testsupport::useBoardFolders(store->mSettings);
    store->initFiles();
    // The record keeps the store's raw pointer; store is declared before sysConfig and so is
    // destroyed after it.
    sysConfig = std::make_unique<OZR_BRX2::SysConfig>(store.get());
    // Runs after the record exists but before the application is built, so the core sees the
    // changed configuration.
    if (options.configure)
        options.configure(*store);
    const OZR_BRX2::CoreApplicationParts fakeParts = fakes.parts(options.withPressure, options.withCompression);
    // The factories get the board itself so that real parts can use its store, record or fakes;
    // handlers and runner own what they return.
    if (options.commandHandlers)
        handlers = options.commandHandlers(*this);
    if (options.programRunner)
        runner = options.programRunner(*this);
    // Every part comes from the fakes except the runner and the handlers, which are the real ones
    // when a factory produced them.
    const OZR_BRX2::CoreApplicationParts parts{fakeParts.translation, fakeParts.controlUnit,
                                               fakeParts.liftModule,  fakeParts.vacuumModule,
                                               fakeParts.lift,        fakeParts.pressure,
                                               fakeParts.compression, runner ? *runner : fakeParts.programRunner,
                                               fakeParts.standby,     handlers ? *handlers : fakeParts.commandHandlers};
    app = std::make_unique<OZR_BRX2::CoreApplication>(parts, *sysConfig);
    OZR_BRX2::CoreComConfig config;
    config.address = "127.0.0.1";
    config.port = peer.port();
    config.pace = 1;
    transport = std::make_unique<OZR_BRX2::CTcpCoreCom>(
        OZR_BRX2::CTcpCoreCom::CONNECT, OZR_BRX2::CTcpCoreCom::RESPONDER, config,
        [this](OZR_BRX2::ByteVector chunk) { receive(std::move(chunk)); });
    // The raw copy is what receive() uses, so a chunk delivered while transport is being reset
    // never reads the unique_ptr.
    mpTransport = transport.get();
}

CoreBoard::~CoreBoard()
{
    // A real runner's thread reports to the core: it ends first.
    if (runner) {
        runner->interruptProgram();
        runner->waitForProgramEnd();
    }
    // The application drops its transport pointer before the transport is freed, and the transport
    // goes before the application because its thread's receive() calls into app.
    app->setTransport(nullptr);
    transport.reset();
    app.reset();
    // Restores the process-wide root and clock setter that the constructor replaced.
    platform::SystemPaths::setRoot(QString());
    SystemTime::setClockSetter(nullptr);
}

void CoreBoard::prepareFolders() const
{
    testsupport::makeBoardFolders(dir);
    QDir().mkpath(dir.filePath(kProgramFolder));
    // Every control-unit file variant in etc gets the same minimal document.
    for (const char* file : {"etc/cu.xml", "etc/cu.topazglow.xml", "etc/cu.brenvex.xml", "etc/cu.plorinax.xml"})
        dir.write(file, "<CU><Controller/></CU>");
}

bool CoreBoard::connect()
{
    // The application gets the transport before it starts, so the pointer is set whenever a chunk
    // arrives.
    app->setTransport(transport.get());
    transport->start();
    if (!peer.acceptBoard(testsupport::hangBoundMs()))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    while (!transport->isConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return transport->isConnected();
}

// On the transport thread: the fence is queued behind the replies that the
// handlers of this chunk queued, and the transport sends it right away.
void CoreBoard::receive(OZR_BRX2::ByteVector chunk)
{
    // An empty chunk gets no fence, so every fence stands for exactly one nonempty chunk.
    const bool boundary = chunk.empty();
    app->processCommand(std::move(chunk));
    if (!boundary)
        mpTransport->queueReply(kFence, false);
}

std::vector<OZR_BRX2::ByteVector> CoreBoard::exchange(const OZR_BRX2::ByteVector& request)
{
    // A failed send returns one empty frame, which tests can tell apart from an empty list meaning
    // no answers.
    if (!peer.send(request))
        return {OZR_BRX2::ByteVector()};
    std::vector<OZR_BRX2::ByteVector> frames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    // Polls every millisecond until the fence is the last frame or the hang bound passes; a
    // request answered by R yields {R, fence}, which is returned as {R}.
    while (std::chrono::steady_clock::now() < deadline) {
        frames = peer.frames();
        if (!frames.empty() && frames.back() == kFence)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The frames are cleared either way, so the next exchange starts from an empty list.
    peer.clearFrames();
    if (frames.empty() || frames.back() != kFence)
        return {OZR_BRX2::ByteVector()};
    frames.pop_back();
    return frames;
}

std::vector<OZR_BRX2::ByteVector> CoreBoard::push(int* result)
{
    // The frames that PushStatus sends directly are collected by fence(), which also returns the
    // push result through result when given.
    const int pushed = app->PushStatus();
    if (result)
        *result = pushed;
    return fence();
}

// Direct frames are on the wire before the ping is sent, so they arrive
// before the fence.
std::vector<OZR_BRX2::ByteVector> CoreBoard::fence()
{
    return exchange(kPing);
}

OZR_BRX2::ByteVector CoreBoard::request(std::uint8_t code)
{
    const OZR_BRX2::CoreCommandInfo* info = OZR_BRX2::CoreCommandTable::find(code);
    // A code unknown to the table gets a header-only frame; the length goes big-endian into bytes
    // 2 and 3, so 4 becomes 0x00 0x04 and 260 becomes 0x01 0x04.
    const std::size_t length = info ? info->minimumLength : OZR_BRX2::kFrameHeaderSize;
    OZR_BRX2::ByteVector frame(length, 0);
    frame[0] = code;
    frame[1] = OZR_BRX2::kDirectionRequest;
    frame[2] = static_cast<std::uint8_t>(length >> 8);
    frame[3] = static_cast<std::uint8_t>(length & 0xFF);
    return frame;
}

void CoreBoard::writeRunningProgram(std::uint32_t progressStamp) const
{
    // Program files are written through the same CProgramFiles class on the local path of the
    // program folder, in the format the core reads back.
    const OZR_BRX2::CProgramFiles files(dir.localPath(kProgramFolder).toStdString());
    // The header holds one default-constructed phase.
    files.storeProgramHeader({OZR_BRX2::CProgramPhase()}, false);
    OZR_BRX2::CProgramProgress progress;
    progress.timeStamp = progressStamp;
    const OZR_BRX2::CProgramProgress::Record record = progress.toRecord();
    // The progress record's raw bytes become the progress file.
    dir.write(kProgramFolder + "/progress",
              QByteArray(reinterpret_cast<const char*>(record.data()), static_cast<int>(record.size())));
}

void CoreBoard::writeIfboxMarker() const
{
    OZR_BRX2::CProgramFiles(dir.localPath(kProgramFolder).toStdString()).storeIfbox();
}

void CoreBoard::writeStandbyMarker() const
{
    OZR_BRX2::CStandbyMarker(dir.localPath(kProgramFolder).toStdString()).writeStandbyMarker();
}

bool CoreBoard::programFileExists(const char* name) const
{
    return dir.exists(kProgramFolder + "/" + name);
}

std::vector<long> CoreBoard::clockRequests() const
{
    // Locked because the clock setter may record from another thread.
    std::lock_guard<std::mutex> guard(mMutex);
    return mClockRequests;
}

} // namespace coretest
