/*
 * Drives request and reply over a PanelPeer by polling the frames its receiver thread records:
 * exchange takes the first new frame of the request's code as the reply, request builds a padded
 * frame, and the status helpers decode status pushes from the same record. Every wait is real-time
 * polling every 5 ms through waitUntil.
 */
#include "tests/support/PanelExchange.h"

#include "core_comp/CoreCommandTable.h"
#include "core_comp/CoreProtocol.h"
#include "tests/support/PanelPeer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace testsupport {

PanelExchange::PanelExchange(PanelPeer& peer)
    : mPeer(peer)
{}

PanelExchange::ByteVector PanelExchange::exchange(const ByteVector& request, int waitMs)
{
    // at() throws on an empty request; the first byte is the code by which the reply is matched.
    const std::uint8_t code = request.at(0);
    // Counting before sending means a frame of this code that is already recorded, an earlier
    // reply or push, is never taken as this reply; frames[before] is the first newer one.
    const std::size_t before = mPeer.framesWithCode(code).size();
    if (!mPeer.send(request))
        return {};
    ByteVector reply;
    waitUntil(
        [&] {
            const std::vector<ByteVector> frames = mPeer.framesWithCode(code);
            if (frames.size() <= before)
                return false;
            reply = frames[before];
            return true;
        },
        waitMs);
    return reply;
}

PanelExchange::ByteVector PanelExchange::request(std::uint8_t code, const ByteVector& payload)
{
    const OZR_BRX2::CoreCommandInfo* info = OZR_BRX2::CoreCommandTable::find(code);
    const std::size_t minimum = info ? info->minimumLength : OZR_BRX2::kFrameHeaderSize;
    // The frame takes the larger of the command's minimum and header plus payload, zero-filled, so
    // a short payload is padded with zeros; commands missing from the table get the header size as
    // minimum.
    ByteVector frame(std::max(minimum, OZR_BRX2::kFrameHeaderSize + payload.size()), 0);
    frame[0] = code;
    frame[1] = OZR_BRX2::kDirectionRequest;
    // Bytes 2 and 3 hold the total frame length, header included, high byte first: a 260-byte
    // frame gives 0x01 then 0x04.
    frame[2] = static_cast<std::uint8_t>(frame.size() >> 8);
    frame[3] = static_cast<std::uint8_t>(frame.size() & 0xFF);
    std::copy(payload.begin(), payload.end(), frame.begin() + OZR_BRX2::kFrameHeaderSize);
    return frame;
}

std::optional<OZR_BRX2::CoreStatusRecord> PanelExchange::statusOf(const ByteVector& frame)
{
    // Only a status-code frame of exactly header plus record size passes, so the memcpy below
    // never reads past the frame.
    if (frame.size() != mcuStatusFrameSize || frame[0] != OZR_BRX2::D_COMU_CMD_GET_STATUS)
        return std::nullopt;
    OZR_BRX2::CoreStatusRecord record;
    std::memcpy(&record, frame.data() + OZR_BRX2::kFrameHeaderSize, sizeof(record));
    return record;
}

std::optional<OZR_BRX2::CoreStatusRecord> PanelExchange::lastStatus() const
{
    const std::vector<ByteVector> frames = mPeer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS);
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
        if (const std::optional<OZR_BRX2::CoreStatusRecord> record = statusOf(*frame))
            return record;
    return std::nullopt;
}

bool PanelExchange::waitForStatus(const std::function<bool(const OZR_BRX2::CoreStatusRecord&)>& condition,
                                  int waitMs) const
{
    // seen starts at the current count and is captured by reference, so each poll resumes where
    // the last one stopped and status frames recorded before the call are never tested.
    std::size_t seen = mPeer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS).size();
    return waitUntil(
        [&] {
            const std::vector<ByteVector> frames = mPeer.framesWithCode(OZR_BRX2::D_COMU_CMD_GET_STATUS);
            for (; seen < frames.size(); ++seen) {
                const std::optional<OZR_BRX2::CoreStatusRecord> record = statusOf(frames[seen]);
                if (record && condition(*record))
                    return true;
            }
            return false;
        },
        waitMs);
}

bool PanelExchange::waitForState(std::uint8_t coreState, int waitMs) const
{
    const std::optional<OZR_BRX2::CoreStatusRecord> last = lastStatus();
    // A state the latest push already shows counts at once; otherwise only pushes arriving later
    // are tested.
    if (last && last->coreState == coreState)
        return true;
    return waitForStatus([coreState](const OZR_BRX2::CoreStatusRecord& record) { return record.coreState == coreState; },
                         waitMs);
}

bool PanelExchange::waitUntil(const std::function<bool()>& condition, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace testsupport
