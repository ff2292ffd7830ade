#pragma once

#include "bench/BenchPanelLink.h"
#include "bench/BenchSamples.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

// One short firing driven from the panel's side of a BenchPanelLink: the
// greeting (command 5), the wait for READY, the download of a program of a
// few oven minutes (pre-drying, a ramp under vacuum, a vacuum hold,
// cooling), the start and the wait until the board is READY again. Hooks run
// right before the start and right after READY, so that a measurement can
// cover exactly the firing.
class BenchFiring
{
public:
    struct Hooks
    {
        std::function<void()> beforeStart;
        std::function<void()> afterReady;
    };

    struct Result
    {
        // Status pushes from the start to READY.
        std::size_t pushes = 0;
        // Wall milliseconds between two pushes of the firing.
        BenchSamples pushIntervals;
        double wallSeconds = 0.0;
        // The program time of the last push in RUN.
        std::uint16_t programSeconds = 0;
    };

    BenchFiring(BenchPanelLink& link, int waitMs);

    // False with the reason in error() when a step fails.
    bool run(const Hooks& hooks, Result& result);
    const std::string& error() const { return mError; }

private:
    bool greet();
    bool download();
    bool start();
    // The index of the push that ends the firing, searched from the frame
    // with index `from` on.
    bool fire(std::size_t from, long& ready);
    bool fail(const std::string& reason);

    BenchPanelLink& mLink;
    int miWaitMs;
    std::string mError;
};

} // namespace bench
