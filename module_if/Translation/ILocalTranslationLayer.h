#pragma once

#include "core_comp/CppCallbackWithoutBoost.h"

class TransClassTemperature;

// What the chassis module needs of the translation layer that owns it: the
// target of its core errors and the first temperature module, whose raw
// reading is the chamber temperature.
class ILocalTranslationLayer : public CppCallbackWithoutBoost
{
public:
    // Null when the oven has no temperature module.
    virtual TransClassTemperature* getFirstTemperatureModule() = 0;

protected:
    ~ILocalTranslationLayer() = default;
};
