#pragma once

#include "bench/BenchSamples.h"

#include <cstddef>

namespace bench {

// Two requests written back to back by the panel's own connection object
// (an accepted socket with the panel's socket options) to a board that
// answers each pair once both have arrived: the gap from the first
// request's arrival to the second's. Such a board acknowledges the first
// request late (its delayed acknowledgement, 40 ms on Linux); a second
// request held back until then arrives that much later.
class BackToBackMeter
{
public:
    // Pairs of requests, each pair after a pause that lets the connection
    // settle; false when the connection or a write fails.
    static bool measure(std::size_t pairs, BenchSamples& gaps);
};

} // namespace bench
