#pragma once

#include "controlUnit/MutexObject.h"
#include "sim/SimulatedOven.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// A board without hardware: the simulated oven installed below a temporary
// root, a manual clock and the device lock.
class BoardFixture : public ::testing::Test
{
public:
    static const std::uint64_t mcuStartMs = 1000000;

protected:
    BoardFixture();

    // Makes the module at the address answer every request with the error.
    void failModule(int address, int error, unsigned long request = sim::SimFault::mcuAnyRequest, int count = -1);

    testsupport::TempDir dir;
    testsupport::ManualClock clock{mcuStartMs};
    sim::SimulatedOven oven;
    MutexObject lock;
};
