#pragma once

#include <cstddef>

// How an old program's named values become the members of a new program
// kind: one row per new key (relative to the kind, "Process/..."), in the
// order in which they are written. Rows of a Sinter program may hold only
// when the old program names "enable_predry", or only when it does not.
// The rows are generated at build time (tools/gen_old_kind_table.py) from
// the description OldProgramKinds.txt.
struct OldProgramKindRow
{
    enum class When { Always, WithPreDry, WithoutPreDry };
    enum class Conversion {
        Copy,             // the old integer
        Flag,             // true when the old integer is not 0
        Constant,         // number
        LargerOf,         // the first old value, or the second when the first is smaller
        PressureLevel,    // BackwardsCompatibilityImport::pressureLevelName
        CoolingMode,      // BackwardsCompatibilityImport::coolingModeName of the three old flags
        Clamped,          // the old integer within the key's own limits
        MinimumOf,        // the minimum of limitKey plus number
        GradientDuration, // 900 / (0.5 * the maximum of limitKey), integer part
    };

    const char* kind;
    When when;
    // The old names the conversion reads, separated by commas; empty for
    // none.
    const char* oldNames;
    const char* key;
    Conversion conversion;
    int number;
    const char* limitKey;
};

// The rows of all five kinds, each kind's rows together in table order.
extern const OldProgramKindRow kOldProgramKindRows[];
extern const std::size_t kOldProgramKindRowCount;
