/*
 * Installs the simulated oven below the temporary root on construction, and turns each requested
 * module failure into a fault injected into it.
 */
#include "tests/support/board/BoardFixture.h"

BoardFixture::BoardFixture()
    : oven(dir.path())
{
    oven.install();
}

void BoardFixture::failModule(int address, int error, unsigned long request, int count)
{
    sim::SimFault fault;
    fault.address = address;
    fault.request = request;
    fault.error = error;
    fault.count = count;
    oven.injectFault(fault);
}
