/*
 * Splits a section text at brace pairs, each section at commas and each item at its first '=';
 * applyItem then matches the key and stores the value, converted by a 64-bit reader and clamped to
 * the target field's type.
 */
#include "panel/BurnSectionParser.h"

#include "panel/BurnPhaseType.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace OZR_BRX2 {

namespace {

// Digits beyond this magnitude cannot change a saturated result.
constexpr std::int64_t kMagnitudeCap = std::int64_t(1) << 40;

// Never fails: it skips leading white space, takes one optional sign and stops at the first
// non-digit, capping the magnitude after every digit so no digit string can overflow. Example: "
// -12ab" reads as -12, and "+" or "x5" reads as 0.
std::int64_t readNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kMagnitudeCap);
    return negative ? -magnitude : magnitude;
}

template <class Integer> Integer readSaturated(const std::string& text)
{
    const std::int64_t value = readNumber(text);
    const std::int64_t low = std::numeric_limits<Integer>::min();
    const std::int64_t high = std::numeric_limits<Integer>::max();
    // Clamping happens in 64 bits before the narrowing cast; e.g. "300" as std::uint8_t gives 255
    // rather than 44.
    return static_cast<Integer>(std::clamp(value, low, high));
}

} // namespace

std::vector<CProgramPhase> BurnSectionParser::parse(const std::string& text, bool sinteringFurnace)
{
    std::vector<CProgramPhase> phases;
    std::size_t position = 0;
    for (;;) {
        // The search resumes at the previous closing brace, so text between sections is ignored
        // and a trailing '{' without '}' ends parsing without a phase.
        const std::size_t open = text.find('{', position);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos)
            break;
        position = close;
        // The braces are left out; "{}" still yields one phase with only the defaults of
        // parseSection.
        phases.push_back(parseSection(text.substr(open + 1, close - open - 1), sinteringFurnace));
        printPhase(phases.back(), sinteringFurnace);
    }
    return phases;
}

CProgramPhase BurnSectionParser::parseSection(const std::string& section, bool sinteringFurnace)
{
    CProgramPhase phase;
    // Set before the items so that a stop_temp item overrides it.
    phase.setStopTemperature(0, CProgramPhase::CONDITION_AT_END);
    std::size_t begin = 0;
    for (;;) {
        // std::min turns a missing comma into the section's end, so the last field takes the same
        // path; an empty field has an empty key and is ignored.
        const std::size_t comma = std::min(section.find(',', begin), section.size());
        const std::string field = section.substr(begin, comma - begin);
        const std::size_t equals = field.find('=');
        // A field without '=' is all key with an empty value, which reads as 0, so a bare
        // "execute" clears the flag.
        const std::string value = equals == std::string::npos ? std::string() : field.substr(equals + 1);
        applyItem(phase, field.substr(0, equals), value, sinteringFurnace);
        if (comma == section.size())
            return phase;
        begin = comma + 1;
    }
}

void BurnSectionParser::applyItem(CProgramPhase& phase, const std::string& key, const std::string& value,
                                  bool sinteringFurnace)
{
    // Keys are compared exactly and each item overwrites its field, so among repeated keys the
    // last one wins.
    if (key == "start_temp")
        phase.setStartTemperature(readSaturated<std::int32_t>(value), CProgramPhase::CONDITION_NONE);
    else if (key == "stop_temp")
        phase.setStopTemperature(readSaturated<std::int32_t>(value), CProgramPhase::CONDITION_AT_END);
    else if (key == "time")
        phase.setDuration(readSaturated<std::uint16_t>(value));
    else if (key == "lift")
        phase.setLiftPosition(readSaturated<std::uint8_t>(value), CProgramPhase::CONDITION_NONE);
    else if (key == "vacuum")
        phase.setVacuum(readSaturated<std::uint8_t>(value), CProgramPhase::CONDITION_NONE);
    else if (key == "compression_joint")
        phase.setJoint(readSaturated<std::uint8_t>(value));
    else if (key == "execute")
        phase.setExecute(readNumber(value) != 0 ? 1 : 0);
    else if (key == "turbo" && sinteringFurnace)
        phase.setTurbo(readNumber(value) != 0 ? 1 : 0);
    else if (key == "phase")
        phase.setPhaseType(BurnPhaseType::fromName(value, sinteringFurnace, phase.getTurbo() != 0));
}

void BurnSectionParser::printPhase(const CProgramPhase& phase, bool sinteringFurnace)
{
    std::printf("New phase found:\n");
    // The escaped bytes end the first literal because a following "C" would otherwise continue the
    // hex escape.
    std::printf("   start temp.   = %u \xC2\xB0"
                "C\n",
                static_cast<unsigned>(phase.getStartTemperature()));
    std::printf("   stop temp.    = %u \xC2\xB0"
                "C\n",
                static_cast<unsigned>(phase.getStopTemperature()));
    std::printf("   duration      = %d seconds\n", phase.getDuration());
    // Vacuum is traced only for ovens and turbo only for sintering furnaces.
    if (!sinteringFurnace)
        std::printf("   vacuum        = %d %%\n", phase.getVacuum());
    std::printf("   lift position = %d %%\n", phase.getLiftPosition());
    std::printf("   phase type    = %d\n", phase.getPhaseType());
    std::printf("   Execute flag    = %d\n", phase.getExecute());
    std::printf("   Joint         = %d\n", phase.getJoint());
    if (sinteringFurnace)
        std::printf("   Turbo         = %d\n", phase.getTurbo());
}

} // namespace OZR_BRX2
