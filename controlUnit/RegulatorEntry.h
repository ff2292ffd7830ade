#pragma once

#include "controlUnit/PowerTable.h"
#include "controlUnit/RegulatorRecord.h"

// A regulator as the control unit keeps it: its record and its own power
// table (empty when it uses the global one). `usable` is set for a record that
// passed the checks of the configuration; a regulator without it gives no
// heater power.
struct RegulatorEntry
{
    RegulatorRecord record;
    PowerTable table;
    bool usable = false;
};
