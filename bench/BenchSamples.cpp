/*
 * Computes order statistics and counts over the stored samples; percentile sorts a copy, so the
 * stored order stays as added.
 */
#include "bench/BenchSamples.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bench {

double BenchSamples::percentile(double percent) const
{
    if (mValues.empty())
        return 0.0;
    std::vector<double> sorted = mValues;
    std::sort(sorted.begin(), sorted.end());
    // Example: 10 values at 50 percent give rank 5 and index 4, the fifth smallest; 0 percent
    // gives rank 0, clamped to index 0.
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(sorted.size()));
    const std::size_t index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

double BenchSamples::mean() const
{
    if (mValues.empty())
        return 0.0;
    return std::accumulate(mValues.begin(), mValues.end(), 0.0) / static_cast<double>(mValues.size());
}

std::size_t BenchSamples::countBetween(double low, double high) const
{
    return static_cast<std::size_t>(
        std::count_if(mValues.begin(), mValues.end(), [&](double value) { return value >= low && value <= high; }));
}

} // namespace bench
