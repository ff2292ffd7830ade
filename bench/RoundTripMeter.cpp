/*
 * Builds every measurement from frames recorded by the BenchPanelLink. A frame index taken before
 * a send lets waitForFrame find the reply and, after it, the push, and their recorded arrival
 * times give the intervals. calibrate must run before measureRoundTrips or measureGaps, which
 * schedule requests from mPeriodMs and mRoundTripMs; measureUnpaced needs neither. Replies and
 * pushes share the status frame length and command and are told apart only by their temperatures.
 */
#include "bench/RoundTripMeter.h"

#include "core_comp/CoreProtocol.h"
#include "core_comp/CoreStatusRecord.h"

#include <cstring>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Every wait for a frame gives up after 5 s, and the measurement then fails.
const int mciWaitMs = 5000;
const std::size_t mcuCalibrationPushes = 6;
const std::size_t mcuCalibrationRequests = 5;
// Round-trip requests per push period, spread over its first part.
const double mcdRoundTripOffsets[] = {0.15, 0.40, 0.65};
// How long before the next push each gap request's reply is aimed at. The
// monitor's wait for the cycle ends on a grid of polls, so the push itself
// comes up to about 15 ms later than the period predicts; a push held back
// until the panel's delayed acknowledgement comes about 40 ms after the
// reply instead.
const double mcdGapLeadsMs[] = {2.0, 4.0, 6.0, 8.0, 10.0};
const int mciUnpacedPauseMs = 10;

const OZR_BRX2::ByteVector mcStatusRequest = {OZR_BRX2::D_COMU_CMD_GET_STATUS, 0x00, 0x00,
                                              static_cast<std::uint8_t>(OZR_BRX2::kFrameHeaderSize)};

bool isStatusFrame(const OZR_BRX2::ByteVector& frame)
{
    return frame.size() == OZR_BRX2::kStatusFrameLength && frame[0] == OZR_BRX2::D_COMU_CMD_GET_STATUS;
}

bool isReply(const OZR_BRX2::ByteVector& frame)
{
    if (!isStatusFrame(frame))
        return false;
    OZR_BRX2::CoreStatusRecord record;
    std::memcpy(&record, frame.data() + OZR_BRX2::kFrameHeaderSize, sizeof record);
    // A status frame with both temperatures zero counts as a reply, so a push carrying two zero
    // temperatures would also be taken for one.
    return record.muffleTemperature == 0 && record.heaterTemperature == 0;
}

bool isPush(const OZR_BRX2::ByteVector& frame)
{
    return isStatusFrame(frame) && !isReply(frame);
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

Clock::time_point after(Clock::time_point from, double ms)
{
    // Truncates to whole microseconds: 12.3456 ms becomes 12345 µs.
    return from + std::chrono::microseconds(static_cast<long long>(ms * 1000.0));
}

} // namespace

RoundTripMeter::RoundTripMeter(BenchPanelLink& link)
    : mLink(link)
    , mPeriodMs(0.0)
    , mRoundTripMs(0.0)
{}

bool RoundTripMeter::calibrate()
{
    BenchSamples periods;
    Clock::time_point previous;
    // The first push only sets the reference; the next six give six periods, and the median
    // ignores a single late arrival.
    if (!waitForPush(previous))
        return false;
    for (std::size_t push = 0; push < mcuCalibrationPushes; ++push) {
        Clock::time_point arrival;
        if (!waitForPush(arrival))
            return false;
        periods.add(millisecondsBetween(previous, arrival));
        previous = arrival;
    }
    mPeriodMs = periods.median();
    BenchSamples roundTrips;
    // Runs with the period just learned, so the offsets already scale with it.
    if (!measureRoundTrips(mcuCalibrationRequests, roundTrips))
        return false;
    mRoundTripMs = roundTrips.median();
    return true;
}

bool RoundTripMeter::measureRoundTrips(std::size_t count, BenchSamples& roundTrips)
{
    // Each push adds three samples, so the total can exceed count: for 200 the loop stops at 201
    // after 67 pushes.
    while (roundTrips.count() < count) {
        Clock::time_point push;
        if (!waitForPush(push))
            return false;
        for (const double offset : mcdRoundTripOffsets) {
            // With a 1000 ms period, requests go out 150, 400 and 650 ms after the push; a
            // sleep_until to a time already past returns at once.
            std::this_thread::sleep_until(after(push, offset * mPeriodMs));
            Sample result;
            if (!sample(result, false))
                return false;
            roundTrips.add(result.roundTripMs);
        }
    }
    return true;
}

bool RoundTripMeter::measureGaps(std::size_t count, BenchSamples& gaps, std::size_t& crossed)
{
    crossed = 0;
    Clock::time_point push;
    if (!waitForPush(push))
        return false;
    for (std::size_t index = 0; gaps.count() < count; ++index) {
        const double leadMs = mcdGapLeadsMs[index % (sizeof mcdGapLeadsMs / sizeof mcdGapLeadsMs[0])];
        // Two round trips (lead and measured request) before the target; with a 1000 ms period,
        // 0.5 ms round trip and 4 ms lead, this sleeps until 995 ms after the push.
        std::this_thread::sleep_until(after(push, mPeriodMs - 2 * mRoundTripMs - leadMs));
        Sample lead;
        Sample result;
        // The measured request goes out as soon as the lead request's reply arrives.
        if (!sample(lead, false) || !sample(result, true))
            return false;
        // If the push came before the reply, the next push is about a period after it, so a gap of
        // half a period or more counts as crossed.
        if (result.gapMs < mPeriodMs / 2)
            gaps.add(result.gapMs);
        else
            ++crossed;
        // The push just seen anchors the next schedule, so no extra wait for a push is needed.
        push = result.pushArrival;
    }
    return true;
}

bool RoundTripMeter::measureUnpaced(std::size_t count, BenchSamples& roundTrips, BenchSamples& gaps)
{
    for (std::size_t index = 0; index < count; ++index) {
        std::this_thread::sleep_for(std::chrono::milliseconds(mciUnpacedPauseMs));
        Sample result;
        if (!sample(result, true))
            return false;
        roundTrips.add(result.roundTripMs);
        gaps.add(result.gapMs);
    }
    return true;
}

bool RoundTripMeter::sample(Sample& result, bool withPush)
{
    // Searching from the count before the send means no reply that arrived earlier can be taken
    // for this request's reply.
    const std::size_t before = mLink.frameCount();
    Clock::time_point sentAt;
    if (!mLink.send(mcStatusRequest, &sentAt))
        return false;
    const long reply = mLink.waitForFrame(before, isReply, mciWaitMs);
    if (reply < 0)
        return false;
    const Clock::time_point replyArrival = mLink.frameAt(static_cast<std::size_t>(reply)).arrival;
    result.roundTripMs = millisecondsBetween(sentAt, replyArrival);
    if (!withPush)
        return true;
    // Starting after the reply's index excludes any push that arrived before the reply.
    const long push = mLink.waitForFrame(static_cast<std::size_t>(reply) + 1, isPush, mciWaitMs);
    if (push < 0)
        return false;
    result.pushArrival = mLink.frameAt(static_cast<std::size_t>(push)).arrival;
    result.gapMs = millisecondsBetween(replyArrival, result.pushArrival);
    return true;
}

bool RoundTripMeter::waitForPush(Clock::time_point& arrival)
{
    // Only a push arriving after this call is taken.
    const long push = mLink.waitForFrame(mLink.frameCount(), isPush, mciWaitMs);
    if (push < 0)
        return false;
    arrival = mLink.frameAt(static_cast<std::size_t>(push)).arrival;
    return true;
}

} // namespace bench
