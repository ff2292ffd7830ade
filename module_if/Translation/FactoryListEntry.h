#pragma once

#include "module_if/OvenConfiguration/ConfigSlot.h"

// The entry of a module's instance index in a per-module list of the factory
// configuration (count entries in use); the type's zero beyond the list.
template <typename T, int Capacity, typename Range>
T factoryListEntry(const ConfigList<T, Capacity, Range>& list, int count, int index)
{
    return index >= 0 && index < count && index < Capacity ? list.value[index] : T();
}

// The same, limited as the key's range says.
template <typename T, int Capacity, typename Range>
T limitedFactoryListEntry(const ConfigList<T, Capacity, Range>& list, int count, int index)
{
    return list.range.limited(factoryListEntry(list, count, index));
}
