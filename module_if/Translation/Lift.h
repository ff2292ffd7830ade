#pragma once

#include "core_comp/ICoreLift.h"
#include "module_if/Translation/LegacyFrontEnd.h"

// The lift front-end on "/dev/lift": the lift operations of the previous
// module generation, positions and speeds in percent (0 open, 100 closed).
// Every operation answers -1 while unopened and -5 when its request fails.
//
// The lift module answers its state, speed and position as the result of
// the request rather than through the output, and a failure with the
// positive error number of the driver; the two cannot be told apart, so a
// positive result counts as the reading. A reading written to the output
// with the result 0 is taken as well.
class Lift : public LegacyFrontEnd, public OZR_BRX2::ICoreLift
{
public:
    static constexpr const char* mcszDevicePath = "/dev/lift";

    // The supply voltages that getLiftVoltages reads.
    struct Voltages
    {
        int current = 0;
        int average = 0;
        int maximum = 0;
    };

    explicit Lift(ILegacyRequestTranslation& translation);

    // The process's instance over the translation layer's, created and
    // opened on first use; throws CBrx2Exception when it cannot be created.
    static Lift* getSingleton();


    // Down to the open end; forced also when the module refuses an
    // ordinary move.
    int openLift(bool forced);
    int openLift() override;
    // Up to the closed end; for the vacuum it closes with force.
    int closeLift(bool forVacuum);
    int closeLift() override;
    // 0 opens and 100 closes as the ordinary moves do.
    int moveLift(int percent) override;
    int stopLift();
    // A LIFT_STATE_* value.
    int getLiftState() override;
    int getLiftSpeed();
    int setLiftSpeed(int percent) override;
    int getLiftPosition() override;
    // The first failing request ends the reading.
    int getLiftVoltages(Voltages& voltages);

private:
    // The reading that the request answers or writes; -5 for a negative
    // answer.
    int readAnswered(unsigned long request);

    // The process's instance; never deleted.
    static Lift* mpSingleton;
};
