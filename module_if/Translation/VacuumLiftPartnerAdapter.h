#pragma once

#include "module_if/Translation/IVacuumLiftPartner.h"

class TransClassLift;

// The vacuum module's view of the lift that closes its chamber: the lift's
// own requests through its ioctlDevice(). The lift answers positions and
// states as the request's result, so those are handed out as the value.
class VacuumLiftPartnerAdapter : public IVacuumLiftPartner
{
public:
    explicit VacuumLiftPartnerAdapter(TransClassLift& lift);
    virtual ~VacuumLiftPartnerAdapter() = default;

    bool isReferenceRunActive() override;
    int closeForVacuum() override;
    int openFully() override;
    int getPositionPercent(int& percent) override;
    int getLiftState(int& state) override;

private:
    TransClassLift& mLift;
};
