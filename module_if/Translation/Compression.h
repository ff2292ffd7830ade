#pragma once

#include "core_comp/ICoreCompression.h"
#include "module_if/Translation/LegacyFrontEnd.h"

// The press front-end on "/dev/compression". Its requests reach the press
// module unchanged. The int operations answer -1 while unopened and -5 when
// the request fails; the core's narrower getters hand such an answer on in
// their own type.
class Compression : public LegacyFrontEnd, public OZR_BRX2::ICoreCompression
{
public:
    static constexpr const char* mcszDevicePath = "/dev/compression";

    explicit Compression(ILegacyRequestTranslation& translation);

    // The process's instance over the translation layer's, created and
    // opened on first use; throws CBrx2Exception when it cannot be created.
    static Compression* getSingleton();

    int getPressValue();
    // The compression and its way as the status record shows them.
    std::uint32_t getCompression() override;
    std::uint8_t getCompressionWay() override;
    int pressCommandA() override;
    void pressCommandB() override;
    int pressCommandC() override;
    std::uint8_t getJoint() override;
    int setJoint(int joint) override;
    int setPressValue(int value);
    int getPressStatus() override;
    // Three strokes of command A and command B with 500 ms between them,
    // waited on the platform clock; answers 0.
    int cyclePress() override;

private:
    // The process's instance; never deleted.
    static Compression* mpSingleton;
};
