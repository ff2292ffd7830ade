#pragma once

#include <cstdint>
#include <vector>

// A table that turns the raw output of a regulator into heater power in
// percent: the raw output range [yLimLo..yLimHi] is spread over the entries.
class PowerTable
{
public:
    static constexpr std::uint32_t mcuLastIndexMin = 2;
    static constexpr std::uint32_t mcuLastIndexMax = 300;
    static constexpr std::int32_t mciLastValueMax = 100;
    static constexpr std::int32_t mciFirstValueMin = 0;

    void assign(const std::vector<std::int32_t>& entries);
    void clear();

    bool isEmpty() const { return values.empty(); }
    // Number of entries minus 1; 0 for an empty table.
    std::uint32_t getLastIndex() const { return lastIndex; }
    const std::vector<std::int32_t>& getValues() const { return values; }
    // First and last entry; 0 for an empty table.
    std::int32_t first() const;
    std::int32_t last() const;

    bool hasValidSize() const;
    bool hasValidLast() const;
    bool hasValidFirst() const;
    bool isValid() const;

    // "<prefix>OUTPUT CONTROL ARRAY: ..." as an information line.
    void printRange(const char* prefix) const;

    // Heater power for a raw output. An empty table gives 0.
    int toPercent(double y, double yLimLo, double yLimHi) const;

private:
    std::uint32_t indexFor(double y, double yLimLo, double yLimHi) const;

    std::vector<std::int32_t> values;
    std::uint32_t lastIndex = 0;
};
