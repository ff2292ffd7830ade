#pragma once

#include "sim/SimModule.h"

namespace sim {

class SimBoardFiles;
class SimThermalModel;

// The heater power module. The heater gets the assigned power while the
// output is enabled and the security relay (a board file) is closed; the
// module also switches the vacuum pump. Its mains pattern runs at 50 Hz:
// 100 positions per second.
class SimPowerModule : public SimModule
{
public:
    static const int mciHeaterCelsius = 35;

    SimPowerModule(unsigned char address, SimThermalModel& thermal, const SimBoardFiles& board);

    // The power that reaches the heater.
    int getHeaterPercent() const;

protected:
    int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) override;

private:
    int handleSetting(unsigned long request, std::intptr_t argument);
    int handleReading(unsigned long request, std::intptr_t argument, std::optional<int>& output);
    static int patternPosition();

    SimThermalModel& mThermal;
    const SimBoardFiles& mBoard;
    int miAssignedPercent;
    bool mOutputEnabled;
    bool mPumpOn;
};

} // namespace sim
