#pragma once

#include "core_comp/CProgramPhase.h"

#include <map>
#include <string>
#include <vector>

namespace OZR_BRX2 {

// The firing program as the panel downloaded it, kept by the core
// application until the next start hands it to the program runner.
struct CoreProgramDownload
{
    std::vector<CProgramPhase> phases;
    // Key and value texts of the panel, ordered by key.
    std::map<std::string, std::string> taskData;
    bool fastCoolDown = false;
    bool nightBurn = false;
};

} // namespace OZR_BRX2
