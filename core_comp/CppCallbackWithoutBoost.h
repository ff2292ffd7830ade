#pragma once

#include "core_comp/CoreErrors.h"
#include "core_comp/CoreStates.h"

// How the device side (translation layer, module threads) reports a core
// state change or a core error to the core application.
class CppCallbackWithoutBoost
{
public:
    virtual void setCoreAppState(OZR_BRX2::CoreStates state) = 0;
    virtual void setCoreAppError(OZR_BRX2::CoreErrors error) = 0;

protected:
    ~CppCallbackWithoutBoost() = default;
};
