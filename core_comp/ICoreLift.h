#pragma once

namespace OZR_BRX2 {

// The lift front-end as the core application uses it. Positions in percent:
// 0 open, 100 closed.
class ICoreLift
{
public:
    // Lift state while the lift module reports an error.
    static constexpr int LIFT_STATE_BLOCK = 1;

    virtual ~ICoreLift() = default;

    virtual int getLiftState() = 0;
    virtual int getLiftPosition() = 0;
    virtual int openLift() = 0;
    virtual int closeLift() = 0;
    virtual int moveLift(int position) = 0;
    virtual int setLiftSpeed(int speed) = 0;
};

} // namespace OZR_BRX2
