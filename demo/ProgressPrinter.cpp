/*
 * Formats the board's status pushes as a table on the given stream. show counts each push and asks
 * isDue whether a line is owed. It prints the header before the first line and then the line built
 * by lineOf. It then remembers the state and phase of the printed push for the next comparison.
 */
#include "demo/ProgressPrinter.h"

#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreStates.h"
#include "demo/CoreStateNames.h"

namespace paneldemo {

namespace {

bool runsProgram(std::uint8_t state)
{
    // Phase and remaining time are shown only in these two states; every other state gets "-".
    return state == OZR_BRX2::ST_RUN || state == OZR_BRX2::ST_RECOVER;
}

std::string stateText(std::uint8_t state)
{
    const char* name = CoreStateNames::nameOf(state);
    // A state without a name prints as "STATE 7" for state 7.
    return name ? name : "STATE " + std::to_string(state);
}

std::string phaseText(const OZR_BRX2::CoreStatusRecord& status)
{
    if (!runsProgram(status.coreState))
        return "-";
    return "#" + std::to_string(status.phaseNumber) + " " + OZR_BRX2::CProgramPhase::getPhaseTypeName(status.phaseType);
}

std::string minutesText(unsigned seconds)
{
    char text[16];
    // Whole minutes and zero-padded seconds: 754 seconds give "12:34".
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

} // namespace

ProgressPrinter::ProgressPrinter(std::FILE* out, unsigned interval)
    : mOut(out)
    , muInterval(interval)
    , mStart(std::chrono::steady_clock::now())
    , muSinceLine(0)
    , mbPrinted(false)
    , muState(0)
    , muPhase(0)
{}

void ProgressPrinter::show(const OZR_BRX2::CoreStatusRecord& status)
{
    // Counted before isDue, so with interval 60 the 60th push after a printed line is due.
    ++muSinceLine;
    if (!isDue(status))
        return;
    if (!mbPrinted)
        std::fprintf(mOut, "%s\n", header().c_str());
    // Real time since construction, not oven time.
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - mStart;
    std::fprintf(mOut, "%s\n", lineOf(status, real.count()).c_str());
    std::fflush(mOut);
    mbPrinted = true;
    muSinceLine = 0;
    muState = status.coreState;
    muPhase = status.phaseNumber;
}

bool ProgressPrinter::isDue(const OZR_BRX2::CoreStatusRecord& status) const
{
    // The phase is compared only while a program runs, so a change of phaseNumber in other states
    // prints no line.
    return !mbPrinted || status.coreState != muState ||
           (runsProgram(status.coreState) && status.phaseNumber != muPhase) || muSinceLine >= muInterval;
}

std::string ProgressPrinter::header()
{
    char text[160];
    std::snprintf(text, sizeof text, "%7s  %-8s %-18s %8s %8s %7s %5s %9s", "time", "state", "phase", "set", "oven",
                  "vacuum", "lift", "remaining");
    return text;
}

std::string ProgressPrinter::lineOf(const OZR_BRX2::CoreStatusRecord& status, double realSeconds)
{
    // Temperatures are in tenths of a degree: 8505 prints as 850.5°C.
    const std::int32_t setTemperature = status.setTemperature;
    const std::int32_t muffleTemperature = status.muffleTemperature;
    const std::string remaining = runsProgram(status.coreState) ? minutesText(status.programTimeRemaining) : "-";
    char text[200];
    std::snprintf(text, sizeof text, "%6.1fs  %-8s %-18s %6.1f°C %6.1f°C %5u %% %3u %% %9s", realSeconds,
                  stateText(status.coreState).c_str(), phaseText(status).c_str(), setTemperature / 10.0,
                  muffleTemperature / 10.0, static_cast<unsigned>(status.vacuum),
                  static_cast<unsigned>(status.liftPosition), remaining.c_str());
    return text;
}

} // namespace paneldemo
