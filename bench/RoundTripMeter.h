#pragma once

#include "bench/BenchPanelLink.h"
#include "bench/BenchSamples.h"

namespace bench {

// Times status requests over a BenchPanelLink: the round trip from the
// request to its 49-byte reply, and the gap from that reply to the status
// push that follows it. Requests go out without the request direction, so
// that the reply carries no temperatures and differs from every push.
//
// Against a counterpart that pushes once per cycle on its own (the board),
// round-trip requests go out well after a push, and gap requests so that
// their reply arrives just before the next push. A gap request follows the
// reply to a request of its own at once, as a panel does that asks again
// on an answer: the panel's side then acknowledges the second reply late
// (delayed acknowledgement), which is what holds a push back on a
// connection without TCP_NODELAY. Against a counterpart that pushes only
// after a reply (the echo), requests go out one after the other.
class RoundTripMeter
{
public:
    explicit RoundTripMeter(BenchPanelLink& link);

    // Learns the push period and the round trip from a few pushes and
    // requests; false when the counterpart does not push or answer.
    bool calibrate();
    bool measureRoundTrips(std::size_t count, BenchSamples& roundTrips);
    // Samples whose push came before the reply count as crossed.
    bool measureGaps(std::size_t count, BenchSamples& gaps, std::size_t& crossed);

    // For a counterpart that does not push on its own.
    bool measureUnpaced(std::size_t count, BenchSamples& roundTrips, BenchSamples& gaps);

private:
    struct Sample
    {
        double roundTripMs = 0.0;
        double gapMs = 0.0;
        BenchPanelLink::TimePoint pushArrival;
    };

    // Sends one request and waits for its reply and, when asked, for the
    // push after the reply.
    bool sample(Sample& result, bool withPush);
    // The arrival of the next push from now on.
    bool waitForPush(BenchPanelLink::TimePoint& arrival);

    BenchPanelLink& mLink;
    double mPeriodMs;
    double mRoundTripMs;
};

} // namespace bench
