#pragma once

#include <cstdint>

// The device a request of the previous module generation is meant for.
enum _ENUM_OZRI2017_DEVICE_CODE
{
    E_KX2017_DC_INVALID = -1,
    E_KX2017_DC_LOCAL = 0,
    E_KX2017_DC_LIFT = 1,
    E_KX2017_DC_PRESS = 2,
    E_KX2017_DC_VACUUM = 3,
};

// What the legacy device front-ends need of the translation layer: a request
// code of the previous module generation, forwarded as the matching request
// of the module that serves the device now. Answers the module's result, or
// 19 when the request has no translation.
class ILegacyRequestTranslation
{
public:
    virtual int translateIoctl(int deviceCode, unsigned long request, std::intptr_t argument) = 0;

protected:
    ~ILegacyRequestTranslation() = default;
};
