#pragma once

#include "core_comp/CProgramPhase.h"

#include <string>
#include <vector>

namespace OZR_BRX2 {

// Reads the compiled section text of a firing program into download
// records: every brace pair is one phase, its comma-separated key=value
// items fill the record, unknown keys are ignored. Each phase is traced on
// the standard output as it is read.
//
// Numbers are decimal with optional leading white space and sign and end
// at the first other character; one that begins with no digit reads as 0.
// Values beyond a field's range saturate: a negative duration is sent as
// 0, one above 65535 as 65535, and lift, vacuum and joint outside 0..255
// as 0 or 255 (a wrapped value would reach the oven as a plausible one).
class BurnSectionParser
{
public:
    BurnSectionParser() = delete;

    static std::vector<CProgramPhase> parse(const std::string& text, bool sinteringFurnace);

private:
    static CProgramPhase parseSection(const std::string& section, bool sinteringFurnace);
    static void applyItem(CProgramPhase& phase, const std::string& key, const std::string& value,
                          bool sinteringFurnace);
    static void printPhase(const CProgramPhase& phase, bool sinteringFurnace);
};

} // namespace OZR_BRX2
