/*
 * Plays the panel's part in one short firing over a BenchPanelLink. run() greets, downloads a
 * four-phase program, starts it and waits for the push that ends it. It then walks the recorded
 * frames between the start and that push to count the pushes, time their gaps and read the program
 * time. Each step notes the frame count before it sends, so a matching frame that arrives at any
 * time after the send is found. A failing step stores its reason and makes run() return false.
 */
#include "bench/BenchFiring.h"

#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreDownloadFrame.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStates.h"
#include "core_comp/CoreStatusRecord.h"

#include <cstring>
#include <optional>
#include <vector>

namespace bench {

namespace {

using OZR_BRX2::ByteVector;
using OZR_BRX2::CProgramPhase;

const std::uint8_t mcucVacuumPercent = 90;
const std::uint8_t mcucPredryLiftPercent = 50;
const std::uint8_t mcucClosedLiftPercent = 100;

// One row per phase: type, start and stop temperature, duration in seconds, vacuum percent and
// lift percent. The four durations add up to 210 program seconds.
struct PhaseSpec
{
    std::int32_t type;
    std::int32_t start;
    std::int32_t stop;
    std::uint16_t seconds;
    std::uint8_t vacuum;
    std::uint8_t lift;
};

// About five oven minutes on the default simulated muffle, which starts at
// 25 degC and heats by up to about 1.5 K/s.
const PhaseSpec mcProgram[] = {
    {CProgramPhase::PHASE_PREDRY_LIFT1, 60, 60, 60, 0, mcucPredryLiftPercent},
    {CProgramPhase::PHASE_HEATING_VAC, 60, 120, 60, mcucVacuumPercent, mcucClosedLiftPercent},
    {CProgramPhase::PHASE_BRAND_VAC, 120, 120, 60, mcucVacuumPercent, mcucClosedLiftPercent},
    {CProgramPhase::PHASE_COOLDOWN, 120, 110, 30, 0, mcucClosedLiftPercent},
};

// Builds the phases in table order. Only the stop temperature has a condition (reached at the
// end), and each phase gets execute and joint set to 1.
std::vector<CProgramPhase> programPhases()
{
    std::vector<CProgramPhase> phases;
    for (const PhaseSpec& spec : mcProgram) {
        CProgramPhase phase;
        phase.setStartTemperature(spec.start, CProgramPhase::CONDITION_NONE);
        phase.setStopTemperature(spec.stop, CProgramPhase::CONDITION_AT_END);
        phase.setDuration(spec.seconds);
        phase.setVacuum(spec.vacuum, CProgramPhase::CONDITION_NONE);
        phase.setLiftPosition(spec.lift, CProgramPhase::CONDITION_NONE);
        phase.setPhaseType(spec.type);
        phase.setExecute(1);
        phase.setJoint(1);
        phases.push_back(phase);
    }
    return phases;
}

// A header-only request: the code, the request direction, a zero byte and the header size as the
// frame's length.
ByteVector request(std::uint8_t code)
{
    return {code, OZR_BRX2::kDirectionRequest, 0x00, static_cast<std::uint8_t>(OZR_BRX2::kFrameHeaderSize)};
}

// Any frame of status length with the status code counts. The link sends no status request during
// a firing, so these frames are the board's pushes.
std::optional<OZR_BRX2::CoreStatusRecord> pushOf(const ByteVector& frame)
{
    if (frame.size() != OZR_BRX2::kStatusFrameLength || frame[0] != OZR_BRX2::D_COMU_CMD_GET_STATUS)
        return std::nullopt;
    OZR_BRX2::CoreStatusRecord record;
    std::memcpy(&record, frame.data() + OZR_BRX2::kFrameHeaderSize, sizeof record);
    return record;
}

std::function<bool(const ByteVector&)> inState(std::uint8_t state)
{
    return [state](const ByteVector& frame) {
        const std::optional<OZR_BRX2::CoreStatusRecord> record = pushOf(frame);
        return record && record->coreState == state;
    };
}

std::function<bool(const ByteVector&)> withCode(std::uint8_t code)
{
    return [code](const ByteVector& frame) { return frame[0] == code; };
}

// ERROR also ends the wait, so a failing program is reported at once instead of after the timeout.
bool endOfFiring(const ByteVector& frame)
{
    const std::optional<OZR_BRX2::CoreStatusRecord> record = pushOf(frame);
    return record && (record->coreState == OZR_BRX2::ST_READY || record->coreState == OZR_BRX2::ST_ERROR);
}

bool isDone(const ByteVector& reply)
{
    return reply.size() == OZR_BRX2::kStandardReplyLength &&
           reply[OZR_BRX2::kReplyResultOffset] == OZR_BRX2::CORE_REPLY_DONE;
}

} // namespace

// waitMs bounds each single wait, including the wait for the end of the program, so it must cover
// the whole firing at the board's time scale.
BenchFiring::BenchFiring(BenchPanelLink& link, int waitMs)
    : mLink(link)
    , miWaitMs(waitMs)
{}

bool BenchFiring::run(const Hooks& hooks, Result& result)
{
    if (!greet() || !download())
        return false;
    if (hooks.beforeStart)
        hooks.beforeStart();
    // The index and the clock are taken before the start is sent, so the start's reply and every
    // push of the firing lie after them.
    const std::size_t first = mLink.frameCount();
    const auto started = std::chrono::steady_clock::now();
    long ready = -1;
    if (!start() || !fire(first, ready))
        return false;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (hooks.afterReady)
        hooks.afterReady();
    const std::vector<BenchPanelLink::TimedFrame> frames = mLink.frames();
    const BenchPanelLink::TimedFrame* previous = nullptr;
    // The loop includes the ending push. n pushes give n-1 intervals: pushes at 0, 1000 and 2001
    // ms give 1000 and 1001.
    for (std::size_t index = first; index <= static_cast<std::size_t>(ready); ++index) {
        if (const std::optional<OZR_BRX2::CoreStatusRecord> record = pushOf(frames[index].bytes)) {
            ++result.pushes;
            if (previous)
                result.pushIntervals.add(
                    std::chrono::duration<double, std::milli>(frames[index].arrival - previous->arrival).count());
            // Points into the local copy frames, which stays unchanged while the loop runs.
            previous = &frames[index];
            if (record->coreState == OZR_BRX2::ST_RUN)
                result.programSeconds = record->programTimeElapsed;
        }
    }
    return true;
}

bool BenchFiring::greet()
{
    const std::size_t from = mLink.frameCount();
    if (!mLink.send(request(OZR_BRX2::D_COMU_CMD_GET_SYSINFO)))
        return fail("the board took no greeting");
    // Both waits search from the index taken before the greeting, so a READY push that arrives
    // ahead of the system information still counts.
    const long reply = mLink.waitForFrame(from, withCode(OZR_BRX2::D_COMU_CMD_GET_SYSINFO), miWaitMs);
    if (reply < 0 || mLink.frameAt(static_cast<std::size_t>(reply)).bytes.size() != OZR_BRX2::kSysInfoFrameLength)
        return fail("no system information");
    if (mLink.waitForFrame(from, inState(OZR_BRX2::ST_READY), miWaitMs) < 0)
        return fail("the board did not become READY");
    return true;
}

bool BenchFiring::download()
{
    const std::optional<ByteVector> frame =
        OZR_BRX2::CoreDownloadFrame::build(programPhases(), {{"program", "bench firing"}}, false, false);
    const std::size_t from = mLink.frameCount();
    if (!frame || !mLink.send(*frame))
        return fail("the download was not sent");
    const long reply = mLink.waitForFrame(from, withCode(OZR_BRX2::D_COMU_CMD_INIT_BURN), miWaitMs);
    if (reply < 0 || !isDone(mLink.frameAt(static_cast<std::size_t>(reply)).bytes))
        return fail("the download was refused");
    return true;
}

bool BenchFiring::start()
{
    const std::size_t from = mLink.frameCount();
    if (!mLink.send(request(OZR_BRX2::D_COMU_CMD_START_PROGRAM)))
        return fail("the start was not sent");
    const long reply = mLink.waitForFrame(from, withCode(OZR_BRX2::D_COMU_CMD_START_PROGRAM), miWaitMs);
    if (reply < 0 || !isDone(mLink.frameAt(static_cast<std::size_t>(reply)).bytes))
        return fail("the start was refused");
    return true;
}

// A push may show RUN before the start's reply arrives.
bool BenchFiring::fire(std::size_t from, long& ready)
{
    const long running = mLink.waitForFrame(from, inState(OZR_BRX2::ST_RUN), miWaitMs);
    if (running < 0)
        return fail("the program did not run");
    // Searching from the RUN push skips the READY pushes sent before the program ran.
    ready = mLink.waitForFrame(static_cast<std::size_t>(running), endOfFiring, miWaitMs);
    if (ready < 0)
        return fail("the board did not become READY after the program");
    // endOfFiring matched only a status frame, so pushOf has a value here.
    const OZR_BRX2::CoreStatusRecord record = *pushOf(mLink.frameAt(static_cast<std::size_t>(ready)).bytes);
    if (record.coreState == OZR_BRX2::ST_ERROR)
        return fail("the board went into ERROR with error " + std::to_string(record.lastError));
    return true;
}

bool BenchFiring::fail(const std::string& reason)
{
    mError = reason;
    return false;
}

} // namespace bench
