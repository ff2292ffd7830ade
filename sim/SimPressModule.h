#pragma once

#include "sim/SimModule.h"

#include <map>

namespace sim {

// The press module: it keeps what it is told and answers it back; the
// press commands are accepted.
class SimPressModule : public SimModule
{
public:
    explicit SimPressModule(unsigned char address);

protected:
    int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) override;

private:
    std::map<unsigned long, int> mValues;
};

} // namespace sim
