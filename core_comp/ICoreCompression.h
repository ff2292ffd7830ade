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
};

} // namespace OZR_BRX2
