#pragma once

// What the vacuum module asks of the lift that closes its chamber: the
// lift's own requests, positions in percent (0 open, 100 closed).
class IVacuumLiftPartner
{
public:
    // The reported lift state of a blocked lift.
    static const int mciLiftStateBlock = 1;

    // Whether the lift's reference run is under way.
    virtual bool isReferenceRunActive() = 0;
    // Closes the chamber with force for the vacuum (ENUM_MOT_LIFTIOUPVAC).
    virtual int closeForVacuum() = 0;
    // Opens the chamber fully (ENUM_MOT_LIFTIODOWN).
    virtual int openFully() = 0;
    // The position in percent (ENUM_MOT_MOD_GET_POS).
    virtual int getPositionPercent(int& percent) = 0;
    // The reported lift state (ENUM_MOT_MOD_GET_STATE).
    virtual int getLiftState(int& state) = 0;

protected:
    ~IVacuumLiftPartner() = default;
};
