#pragma once

#include <cstdint>

// What the reader of a configuration value does when the value lies outside
// the key's range. The groups themselves never check a value.
enum class RangeHandling
{
    Unchecked, // the value is used as it is
    Clamped,   // the crossed bound is used
    Default,   // the default word is used
};

// Range words of a key: lower and upper bound.
template <RangeHandling Handling> struct ConfigBounds
{
    static_assert(Handling != RangeHandling::Default, "a range without a default word cannot fall back to it");

    std::int32_t lower;
    std::int32_t upper;

    // The value that the reader uses for a raw value.
    int limited(int raw) const
    {
        if (Handling == RangeHandling::Clamped && raw < lower)
            return lower;
        if (Handling == RangeHandling::Clamped && raw > upper)
            return upper;
        return raw;
    }
};

// Range words of a key: lower bound, upper bound and default value.
template <RangeHandling Handling> struct ConfigBoundsDefault
{
    std::int32_t lower;
    std::int32_t upper;
    std::int32_t defaultValue;

    int limited(int raw) const
    {
        if (Handling == RangeHandling::Unchecked || (raw >= lower && raw <= upper))
            return raw;
        if (Handling == RangeHandling::Default)
            return defaultValue;
        return raw < lower ? lower : upper;
    }
};
