#pragma once

#include <cstdint>
#include <string>

namespace OZR_BRX2 {

// The phase type of a download record for the phase name of a section.
// Ordinary ovens and sintering furnaces have their own columns; a name
// without a code on the oven's column gives the unknown type 14 and a line
// on the error output.
class BurnPhaseType
{
public:
    BurnPhaseType() = delete;

    static constexpr std::int32_t mciUnknown = 14;

    // turbo: the section set its turbo flag before its phase name (only a
    // sintering furnace's "heat" takes it into account).
    static std::int32_t fromName(const std::string& name, bool sinteringFurnace, bool turbo);
};

} // namespace OZR_BRX2
