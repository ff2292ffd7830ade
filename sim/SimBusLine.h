#pragma once

#include "sim/SimDevice.h"

#include <set>
#include <string>

namespace sim {

// An RS485 bus line with the bus line discipline. Once the discipline is
// installed and registered, the line connects module addresses and delivers
// the traffic of its modules to readers: records that start with a 32-bit
// millisecond time stamp.
class SimBusLine : public SimDevice
{
public:
    static const int mciLineDiscipline = 25;
    // Traffic kept for readers; older bytes are dropped.
    static const std::size_t mcuTrafficLimit = 65536;

    bool isConnected(int address) const;
    std::set<int> getConnectedNodes() const { return mNodes; }

    // Queues traffic of a module; lines without the discipline drop it.
    void appendTraffic(const std::string& bytes);

    int ioctl(int handle, unsigned long request, std::intptr_t argument, std::optional<int>& output) override;
    ssize_t read(int handle, void* buffer, std::size_t size) override;
    void closed(int handle) override;

private:
    void dropOldTraffic();

    int miDiscipline = 0;
    bool mRegistered = false;
    std::set<int> mNodes;
    std::string mTraffic;
};

} // namespace sim
