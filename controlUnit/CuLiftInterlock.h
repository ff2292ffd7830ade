#pragma once

// Ovens of type 6 heat only with the lift (nearly) closed, and with at most
// half the power in standby. Board types are 0 to 5, but the factory type
// has no range, so a file can name 6; the rule is a safety limit and holds
// whenever it does.
class CuLiftInterlock
{
public:
    void setOvenType(int ovenType);
    bool isActive() const { return mActive; }
    // The output allowed with the lift at the position (percent; a failed
    // reading is negative); unchanged while the rule does not apply.
    int limit(int percent, int liftPosition, bool standby) const;

private:
    bool mActive = false;
};
