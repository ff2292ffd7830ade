#pragma once

#include "sim/SimModule.h"

#include <cstdint>
#include <map>

namespace sim {

// The lift module: the lift moves at the commanded speed toward its target
// on the platform clock. It needs a reference run (it drives down to the
// lower end, then up to the upper switch and counts the pulses on the way)
// or a stored pulse count before it takes a position. Error bits can be injected; they put the module into its error
// state until they are reset.
class SimLiftModule : public SimModule
{
public:
    // Tenths of a millimetre per second at the module's full speed (100).
    static const int mciFullSpeedPerSecond = 200;
    static const int mciDefaultDistance = 775;
    static const int mciVoltage = 24000;

    explicit SimLiftModule(unsigned char address);

    // Brought to the current time first.
    int getPosition();
    int getRawState();
    // Puts the lift where it stood before the module lost its power; the
    // module still needs a reference run or a pulse count.
    void restorePosition(int position);
    // Puts the module into its error state with these bits; safe while the
    // board's threads send requests to the module.
    void setLiftError(unsigned bits);
    // The last value the lift was given by a setting request; 0 for none.
    int getSetting(unsigned long request) const;

protected:
    int handleKindRequest(unsigned long request, std::intptr_t argument, std::optional<int>& output) override;

private:
    int handleMotion(unsigned long request, std::intptr_t argument);
    int handleReading(unsigned long request, std::intptr_t argument, std::optional<int>& output);
    int startReferenceRun(bool start);
    int takePulseCount(int pulses);
    int moveTo(int target, int speed);
    void stop();
    void advance();
    bool travel(double& step);
    int fullDistance() const;
    int distancePerPulse() const;
    bool canMove() const;

    double mdPosition;
    int miTarget;
    int miRawState;
    int miSpeed;
    int miMoveSpeed;
    int miPulses;
    unsigned muErrorBits;
    bool mReferenceRun;
    // The reference run still seeks the lower end.
    bool mbReferenceDown;
    std::uint64_t muLastMs;
    std::map<unsigned long, int> mSettings;
};

} // namespace sim
