#pragma once

#include "sim/SimModule.h"

#include <map>

namespace sim {

// The press module: it keeps what it is told and answers it back; the
// press commands are accepted and counted.
class SimPressModule : public SimModule
{
public:
    explicit SimPressModule(unsigned char address);

    int getCommandCount(unsigned long request) const;

protected:
    int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) override;

private:
    std::map<unsigned long, int> mValues;
    std::map<unsigned long, int> mCommands;
};

} // namespace sim
