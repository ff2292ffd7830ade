#pragma once

#include "sim/SimModule.h"

#include <cstdint>
#include <map>

namespace sim {

// The press module: it keeps what it is told and answers it back; the
// press commands are accepted. Command A lowers the plunger: its way grows
// with the oven's seconds up to the end of its travel and the compression
// with it; command B lifts it back.
class SimPressModule : public SimModule
{
public:
    // Way per oven second, the end of the travel, and the compression per
    // unit of way.
    static constexpr int mciWayPerSecond = 2;
    static constexpr int mciMaxWay = 200;
    static constexpr int mciCompressionPerWay = 12;

    explicit SimPressModule(unsigned char address);

protected:
    int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) override;

private:
    int plungerWay() const;

    std::map<unsigned long, int> mValues;
    bool mbPressing = false;
    std::uint64_t muPressStartMs = 0;
};

} // namespace sim
