#pragma once

#include "core_comp/CoreStatusRecord.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace paneldemo {

// Turns the status pushes into readable progress lines: one at the first
// push, one whenever the state or the running phase changes and one every
// interval pushes in between (the board pushes once per control cycle, about
// once per oven second). A line shows the real time since the printer began,
// the state, the phase, set and measured temperature, vacuum, lift position
// and the remaining program time.
class ProgressPrinter
{
public:
    ProgressPrinter(std::FILE* out, unsigned interval);

    // Prints the line of this push when one is due.
    void show(const OZR_BRX2::CoreStatusRecord& status);

    // The line of a push, without line end.
    static std::string lineOf(const OZR_BRX2::CoreStatusRecord& status, double realSeconds);
    static std::string header();

private:
    bool isDue(const OZR_BRX2::CoreStatusRecord& status) const;

    std::FILE* const mOut;
    const unsigned muInterval;
    const std::chrono::steady_clock::time_point mStart;
    unsigned muSinceLine;
    bool mbPrinted;
    std::uint8_t muState;
    std::uint16_t muPhase;
};

} // namespace paneldemo
