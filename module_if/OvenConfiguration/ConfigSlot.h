#pragma once

#include <algorithm>

// A key without range words.
struct NoConfigRange
{
};

// Slot of a single key (or of a list's entry count): the value the board
// uses and changes, the value last exchanged with the tree, and the key's
// range words.
template <typename T, typename Range = NoConfigRange> struct ConfigValue
{
    ConfigValue(const T& initial, const Range& words = Range())
        : value(initial)
        , saved(initial)
        , range(words)
    {}

    // The value as its reader takes it over (only for keys with a range).
    T limitedValue() const { return range.limited(value); }

    T value;
    T saved;
    Range range;
};

// Slot of a key inside a list: one value and one saved value per entry.
template <typename T, int Capacity, typename Range = NoConfigRange> struct ConfigList
{
    static constexpr int kCapacity = Capacity;

    ConfigList(const T& initial, const Range& words = Range())
        : range(words)
    {
        std::fill(value, value + Capacity, initial);
        std::fill(saved, saved + Capacity, initial);
    }

    // Entry index as its reader takes it over (only for keys with a range).
    T limitedValueAt(int index) const { return range.limited(value[index]); }

    T value[Capacity];
    T saved[Capacity];
    Range range;
};
