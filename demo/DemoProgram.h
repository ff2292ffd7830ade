#pragma once

#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreDownloadFrame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace paneldemo {

// The firing program the stand-in downloads, relative to the temperature
// the oven stands at, so that the program starts without a long wait: the
// full demonstration (pre-drying with the lift open and two thirds closed, a
// heating ramp, a ramp under vacuum, a hold under vacuum, cooling; about 13
// oven minutes) or a short one of the same kinds of phases (90 oven seconds)
// for quick runs.
class DemoProgram
{
public:
    enum Kind
    {
        FULL,
        SHORT,
    };

    DemoProgram(Kind kind, std::int32_t startCelsius);

    const std::vector<OZR_BRX2::CProgramPhase>& phases() const { return mPhases; }
    const OZR_BRX2::CoreDownloadFrame::TaskData& taskData() const { return mTaskData; }
    // Sum of the phase durations, seconds.
    unsigned totalSeconds() const;
    // One line per phase: number, name, temperatures, duration, vacuum, lift.
    std::vector<std::string> describe() const;

private:
    std::vector<OZR_BRX2::CProgramPhase> mPhases;
    OZR_BRX2::CoreDownloadFrame::TaskData mTaskData;
};

} // namespace paneldemo
