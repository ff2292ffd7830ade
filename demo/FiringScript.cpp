/*
 * Drives one simulated firing over the board link in a fixed order: accept, identify, set the
 * clock, wait for READY, download and start, follow the pushes to the end, and fetch the newest
 * process-data file. run must keep that order, because every later step uses the conversation
 * created in accept and the board state reached before it. All waits share one absolute deadline
 * taken at construction, so the timeout covers the whole run. Any failure is thrown and leaves the
 * firing where it stopped.
 */
#include "demo/FiringScript.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreStates.h"
#include "demo/OvenIdentity.h"
#include "demo/ProcessDataFetch.h"
#include "demo/ProcessDataText.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace paneldemo {

namespace {

using namespace OZR_BRX2;

// Both limits go into the conversation's Limits in accept, together with the overall deadline.
const std::chrono::milliseconds kReplyWait(10000);
const std::chrono::milliseconds kPushSilence(15000);

// A board in ERROR ends the firing.
void requireNoError(const CoreStatusRecord& status)
{
    if (status.coreState == ST_ERROR)
        throw std::runtime_error("the board reports ERROR with last error " + std::to_string(status.lastError));
}

} // namespace

// The folder the listing command asks for; fetchNewest reads the newest file found in it.
const char* const FiringScript::mcszProcessDataFolder = "/ovendata/processdata";

// The deadline is fixed here, so time spent before run also counts against the timeout.
FiringScript::FiringScript(BoardLink& link, const Settings& settings, std::FILE* out)
    : mLink(link)
    , mSettings(settings)
    , mOut(out)
    , mDeadline(BoardLink::Clock::now() + settings.timeout)
    , mPrinter(out, settings.printInterval)
    , mbStartTemperatureReached(false)
{}

void FiringScript::run()
{
    accept();
    greet();
    setClock();
    const CoreStatusRecord ready = waitForReady();
    // The READY muffle temperature is divided by 10 and rounded to the nearest whole number: 254
    // gives 25 and 255 gives 26. That result is the base for every rise in the plan.
    const DemoProgram program(mSettings.program,
                              static_cast<std::int32_t>(std::lround(ready.muffleTemperature / 10.0)));
    download(program);
    mConversation->command(CoreFrame::plain(D_COMU_CMD_START_PROGRAM), "the start (command 6)");
    say("Program started");
    follow();
    fetchProcessData();
}

void FiringScript::accept()
{
    say("Waiting for the oven board on 127.0.0.1:" + std::to_string(mLink.port()));
    if (!mLink.acceptBoard(mDeadline))
        throw std::runtime_error("timed out waiting for the board to connect (" +
                                 std::to_string(mSettings.timeout.count()) + " s)");
    // The conversation exists only once the board has connected; every later step dereferences it.
    mConversation =
        std::make_unique<BoardConversation>(mLink, BoardConversation::Limits{mDeadline, kReplyWait, kPushSilence});
    say("Oven board connected");
}

void FiringScript::greet()
{
    const ByteVector reply =
        mConversation->request(CoreFrame::plain(D_COMU_CMD_GET_SYSINFO), "the system information (command 5)");
    // fromReply checks only the frame length, and a wrong length ends the run.
    const std::optional<OvenIdentity> oven = OvenIdentity::fromReply(reply);
    if (!oven)
        throw std::runtime_error("the system information is " + std::to_string(reply.size()) + " bytes long, not " +
                                 std::to_string(kSysInfoFrameLength));
    say("Oven type " + std::to_string(oven->ovenType) + ", name '" + oven->name + "', serial number '" +
        oven->serialNumber + "'");
}

void FiringScript::setClock()
{
    const std::time_t now = std::time(nullptr);
    // time_t is narrowed to 32 bits for the command word; the printed text shows the same instant
    // in UTC.
    mConversation->command(CoreFrame::withWord(D_COMU_CMD_SET_TIME, static_cast<std::uint32_t>(now)),
                           "the clock (command 10)");
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    say(std::string("Clock set to ") + text);
}

CoreStatusRecord FiringScript::waitForReady()
{
    for (;;) {
        // Every push before READY is shown and checked for ERROR. The READY status itself is
        // returned, so its temperature can set the base of the program.
        const CoreStatusRecord status = mConversation->nextStatus("the board to become READY");
        mPrinter.show(status);
        requireNoError(status);
        if (status.coreState == ST_READY)
            return status;
    }
}

void FiringScript::download(const DemoProgram& program)
{
    const std::optional<ByteVector> frame =
        CoreDownloadFrame::build(program.phases(), program.taskData(), false, false);
    if (!frame)
        throw std::runtime_error("the program does not fit into a download frame");
    say("Downloading a program of " + std::to_string(program.phases().size()) + " phases, " +
        std::to_string(program.totalSeconds()) + " oven seconds:");
    for (const std::string& line : program.describe())
        say("  " + line);
    mConversation->command(*frame, "the program download (command 7)");
}

// RUN, then COOLING (which may pass between two pushes), then READY again;
// a READY push that was on its way before the start is not the end.
void FiringScript::follow()
{
    bool started = false;
    for (;;) {
        const CoreStatusRecord status = mConversation->nextStatus("the end of the firing");
        mPrinter.show(status);
        requireNoError(status);
        answerWaitTime(status);
        // Example: the pushes READY, RUN, COOLING, READY end the loop on the fourth one. A COOLING
        // push alone also counts as a start, in case RUN was never seen.
        started = started || status.coreState == ST_RUN || status.coreState == ST_COOLING;
        if (started && status.coreState == ST_READY)
            return;
    }
}

// When the start temperature is reached the board asks the panel how long
// to wait before the program goes on; the stand-in waits for nothing.
void FiringScript::answerWaitTime(const CoreStatusRecord& status)
{
    // The command is sent only on the change from not reached to reached, so repeated pushes with
    // the flag set do not resend it. The flag is stored every time, so a drop followed by a new
    // rise would answer again.
    const bool reached = status.startTemperatureReached != 0;
    if (reached && !mbStartTemperatureReached)
        mConversation->command(CoreFrame::withWord(D_COMU_CMD_SET_WAIT_TIME, 0), "the wait time (command 39)");
    mbStartTemperatureReached = reached;
}

void FiringScript::fetchProcessData()
{
    ProcessDataFetch fetch(*mConversation);
    const ProcessDataFetch::File file = fetch.fetchNewest(mcszProcessDataFolder);
    const ProcessDataText text(file.contents);
    // Rejects the file unless its text reports version 3; only then is the row count read.
    if (!text.isVersion3())
        throw std::runtime_error(file.name + " is no process-data file of version 3");
    say("Process-data file " + file.name + ": " + std::to_string(text.rowCount()) + " rows (" +
        std::to_string(file.contents.size()) + " bytes, checksums checked)");
}

void FiringScript::say(const std::string& text)
{
    std::fprintf(mOut, "%s\n", text.c_str());
    // Flushed after every line, so progress shows at once even when the output goes to a pipe.
    std::fflush(mOut);
}

} // namespace paneldemo
