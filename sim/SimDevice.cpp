/*
 * Defaults for simulated devices: no module address, reads fail with EINVAL, closing does nothing.
 */
#include "sim/SimDevice.h"

#include <cerrno>

namespace sim {

SimDevice::~SimDevice() = default;

int SimDevice::addressOf(int, unsigned long, std::intptr_t) const
{
    return -1;
}

ssize_t SimDevice::read(int, void*, std::size_t)
{
    return -EINVAL;
}

void SimDevice::closed(int) {}

} // namespace sim
