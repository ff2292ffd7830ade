#pragma once

#include "module_if/Translation/ILiftVacuumPartner.h"

class TransClassVacuum;

// The lift's view of the vacuum module it works with.
class LiftVacuumPartnerAdapter : public ILiftVacuumPartner
{
public:
    explicit LiftVacuumPartnerAdapter(TransClassVacuum& vacuum);

    bool isCalibrationRunning() override;

private:
    TransClassVacuum& mVacuum;
};
