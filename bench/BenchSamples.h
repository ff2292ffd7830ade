#pragma once

#include <cstddef>
#include <vector>

namespace bench {

// Measured values (milliseconds) and their order statistics.
class BenchSamples
{
public:
    void add(double value) { mValues.push_back(value); }
    std::size_t count() const { return mValues.size(); }

    // Nearest rank: the smallest value with at least `percent` of the values
    // at or below it; 0 without values.
    double percentile(double percent) const;
    double median() const { return percentile(50.0); }
    double minimum() const { return percentile(0.0); }
    double maximum() const { return percentile(100.0); }
    double mean() const;
    // How many values lie in [low, high].
    std::size_t countBetween(double low, double high) const;

private:
    std::vector<double> mValues;
};

} // namespace bench
