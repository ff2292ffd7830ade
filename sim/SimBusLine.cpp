/*
 * Simulates the setup sequence of the bus line discipline and a bounded traffic queue. TIOCSETD
 * must install discipline 25, registering then allows node connections and traffic, and reads
 * drain the queued bytes in order. Closing a handle puts the line back into its unconfigured
 * state.
 */
#include "sim/SimBusLine.h"

#include "module_if/Translation/DeviceRequests.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

namespace sim {

bool SimBusLine::isConnected(int address) const
{
    return mNodes.count(address) != 0;
}

void SimBusLine::appendTraffic(const std::string& bytes)
{
    if (!mRegistered)
        return;
    mTraffic += bytes;
    // Dropping the oldest bytes only now and then keeps an append cheap
    // while nobody reads the line; a reader sees no more than the limit.
    if (mTraffic.size() > 2 * mcuTrafficLimit)
        dropOldTraffic();
}

void SimBusLine::dropOldTraffic()
{
    if (mTraffic.size() > mcuTrafficLimit)
        mTraffic.erase(0, mTraffic.size() - mcuTrafficLimit);
}

int SimBusLine::ioctl(int, unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    switch (request) {
    case TIOCSETD:
        if (argument == 0)
            return -EFAULT;
        // The discipline is stored even when it is wrong, so a later register fails with ENOTTY
        // until 25 is set.
        miDiscipline = *reinterpret_cast<const int*>(argument);
        output = miDiscipline;
        return miDiscipline == mciLineDiscipline ? 0 : -EINVAL;
    case RS485_LDISC_REGISTER:
        if (miDiscipline != mciLineDiscipline)
            return -ENOTTY;
        mRegistered = true;
        return 0;
    case RS485_LDISC_CONNECT_NODE:
        if (!mRegistered)
            return -ENODEV;
        // Only the low byte is the address: an argument of 0x1234 connects 0x34.
        mNodes.insert(static_cast<int>(argument & 0xFF));
        return 0;
    case RS485_LDISC_DEREGISTER:
        if (!mRegistered)
            return -ENODEV;
        // Deregistering forgets the nodes but leaves the line registered.
        mNodes.clear();
        return 0;
    default:
        return -ENOTTY;
    }
}

ssize_t SimBusLine::read(int, void* buffer, std::size_t size)
{
    // Trimming first caps what a reader gets at the newest 65536 bytes.
    dropOldTraffic();
    const std::size_t count = std::min(size, mTraffic.size());
    std::memcpy(buffer, mTraffic.data(), count);
    mTraffic.erase(0, count);
    return static_cast<ssize_t>(count);
}

void SimBusLine::closed(int)
{
    miDiscipline = 0;
    mRegistered = false;
    mNodes.clear();
    mTraffic.clear();
}

} // namespace sim
