#pragma once

#include "controlUnit/BaseAutomaticControl.h"
#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "module_if/Translation/TransClassPower.h"
#include "module_if/Translation/TransClassTemperature.h"
#include "tests/support/board/BoardFixture.h"

#include <cstdint>

// The control unit on the simulated oven with the shipped control-unit file
// and the security relay closed.
class ControlLoopFixture : public BoardFixture
{
public:
    static const unsigned char mcucPower = 0x01;
    static const unsigned char mcucSensor = 0x20;

protected:
    ControlLoopFixture();
    ~ControlLoopFixture() override;

    void loadControlUnitFile();
    // Lets the loop run until the clock has moved on by the time.
    void runFor(std::uint64_t ms);

    OvenConfiguration configuration;
    TransClassPower power{lock, configuration};
    TransClassTemperature sensor{0, lock, configuration};
    BaseAutomaticControl control{lock, &power, configuration, nullptr};
};
