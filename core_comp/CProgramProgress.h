#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace OZR_BRX2 {

// Where a running program stands, as the program runner stores it every
// second for a resumption after a power failure. All times in seconds.
struct CProgramProgress
{
    // The record of the progress file, native little-endian.
    static constexpr std::size_t kRecordSize = 32;
    using Record = std::array<std::uint8_t, kRecordSize>;

    std::int32_t phaseType = 0;
    std::uint16_t phaseNumber = 0;
    std::uint16_t totalTime = 0;
    std::uint16_t remainingTime = 0;
    std::uint16_t elapsedTime = 0;
    std::uint16_t phaseRemainingTime = 0;
    std::uint16_t phaseElapsedTime = 0;
    std::uint16_t vacuumRemainingTime = 0;
    std::uint16_t vacuumElapsedTime = 0;
    // Tenths of a degree: the set point while a phase runs, the measured
    // temperature while the runner waits for a temperature.
    std::int32_t regulatorTemperature = 0;
    // Index of the first phase with a non-zero duration.
    std::uint16_t firstProgramPhase = 0;
    // Wall-clock time of the write, seconds since 1970.
    std::uint32_t timeStamp = 0;

    // Fill bytes zero.
    Record toRecord() const;
    // Fill bytes are ignored.
    static CProgramProgress fromRecord(const Record& record);

    bool operator==(const CProgramProgress& other) const { return toRecord() == other.toRecord(); }
};

} // namespace OZR_BRX2
