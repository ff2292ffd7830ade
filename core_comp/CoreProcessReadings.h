#pragma once

#include "core_comp/ICoreProcessReadings.h"

class BaseAutomaticControl;
class TransClassLift;
class TransClassVacuum;

namespace OZR_BRX2 {

// The process-data readings of the board: the control loop's regulation
// status and second sensor, the first vacuum module's last pressure and the
// first lift module's last position. A missing module reads 0.
class CoreProcessReadings : public ICoreProcessReadings
{
public:
    CoreProcessReadings(BaseAutomaticControl& control, TransClassLift* lift, TransClassVacuum* vacuum);

    Readings readProcessValues() override;

private:
    BaseAutomaticControl& mControl;
    TransClassLift* mpLift;
    TransClassVacuum* mpVacuum;
};

} // namespace OZR_BRX2
