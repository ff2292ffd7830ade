#pragma once

#include <cstdint>

namespace OZR_BRX2 {

// The press front-end as the core application uses it.
class ICoreCompression
{
public:
    virtual ~ICoreCompression() = default;

    virtual std::uint32_t getCompression() = 0;
    virtual std::uint8_t getJoint() = 0;
    virtual std::uint8_t getCompressionWay() = 0;
    virtual void pressCommandB() = 0;

    // What the program runner drives in a press program: the joint of the
    // press, the press commands A and C, the stroke cycle that seats the
    // pellets and the press status that tells how many lie under the
    // plunger.
    virtual int setJoint(int joint) = 0;
    virtual int pressCommandA() = 0;
    virtual int pressCommandC() = 0;
    virtual int cyclePress() = 0;
    virtual int getPressStatus() = 0;
};

} // namespace OZR_BRX2
