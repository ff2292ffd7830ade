/*
 * Holds a list of heater percentages and maps a regulator output onto it. The output range is
 * scaled linearly onto indices 0..lastIndex, and the entry found there is clamped to 0..100. The
 * hasValid checks accept 3 to 301 entries, a last entry of at most 100 and a first entry of at
 * least 0. assign keeps lastIndex in step with the entries.
 */
#include "controlUnit/PowerTable.h"

#include "DevelopmentLog/ConsolePrintOut.h"

#include <cmath>

void PowerTable::assign(const std::vector<std::int32_t>& entries)
{
    values = entries;
    lastIndex = values.empty() ? 0 : static_cast<std::uint32_t>(values.size() - 1);
}

void PowerTable::clear()
{
    assign({});
}

std::int32_t PowerTable::first() const
{
    return values.empty() ? 0 : values.front();
}

std::int32_t PowerTable::last() const
{
    return values.empty() ? 0 : values.back();
}

bool PowerTable::hasValidSize() const
{
    return !values.empty() && lastIndex >= mcuLastIndexMin && lastIndex <= mcuLastIndexMax;
}

bool PowerTable::hasValidLast() const
{
    return last() <= mciLastValueMax;
}

bool PowerTable::hasValidFirst() const
{
    return first() >= mciFirstValueMin;
}

bool PowerTable::isValid() const
{
    return hasValidSize() && hasValidLast() && hasValidFirst();
}

void PowerTable::printRange(const char* prefix) const
{
    ConsolePrintOut::printInfo("%sOUTPUT CONTROL ARRAY: INDEX=0..%u ==> FIRST=%d LAST=%d\n", prefix, lastIndex, first(),
                               last());
}

int PowerTable::toPercent(double y, double yLimLo, double yLimHi) const
{
    if (values.empty())
        return 0;
    const std::int32_t percent = values[indexFor(y, yLimLo, yLimHi)];
    if (percent > 100) {
        ConsolePrintOut::printWarning("WHY C %d?\n", percent);
        return 100;
    }
    if (percent < 0) {
        ConsolePrintOut::printWarning("WHY D %d?\n", percent);
        return 0;
    }
    return percent;
}

std::uint32_t PowerTable::indexFor(double y, double yLimLo, double yLimHi) const
{
    // The ends are taken here without arithmetic. When yLimLo is not below yLimHi, every y falls
    // into one of these two cases, so the division below never has a zero or negative span.
    if (y <= yLimLo)
        return 0;
    if (y >= yLimHi)
        return lastIndex;
    // Example: lastIndex 10, limits 0 and 50 and y 23 give position 4.6, which is truncated to
    // index 4. A NaN y fails both comparisons above and reaches this line as a NaN position.
    const double position = lastIndex * (y - yLimLo) / (yLimHi - yLimLo);
    // Outputs that overflowed the arithmetic are not a number; they get the
    // lowest power instead of an undefined index.
    if (std::isnan(position)) {
        ConsolePrintOut::printWarning("PID OUTPUT IS NOT A NUMBER, TAKING THE LOWEST OUTPUT!\n");
        return 0;
    }
    // Between the limits the position lies in [0..lastIndex].
    const int index = static_cast<int>(position);
    if (index > static_cast<int>(lastIndex)) {
        ConsolePrintOut::printWarning("WHY A %d?\n", index);
        return lastIndex;
    }
    if (index < 0) {
        ConsolePrintOut::printWarning("WHY B %d?\n", index);
        return 0;
    }
    return static_cast<std::uint32_t>(index);
}
