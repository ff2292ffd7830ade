#pragma once

#include "sim/SimDevice.h"

#include <map>
#include <string>
#include <vector>

namespace sim {

class SimulatedOven;

// The module firmware-update device ("/dev/yz_mup_update"). Request 0x6700
// plus a module address starts loading the named file into that module;
// 0x67FF reads the update state, which follows the script set for the
// address one state per read (the last state repeats). A module whose update
// reports success no longer asks for an update, and the console tells which
// file it runs. Every start is recorded.
class SimFirmwareUpdateDevice : public SimDevice
{
public:
    static const char* const mcszDevicePath;
    static const unsigned long mculStartBase = 0x6700;
    static const unsigned long mculGetState = 0x67FF;
    static const int mciStateFinished = 5;

    struct Start
    {
        int address;
        std::string fileName;
    };

    explicit SimFirmwareUpdateDevice(SimulatedOven& oven);

    // Registers the device with the oven.
    static SimFirmwareUpdateDevice& addTo(SimulatedOven& oven);

    // The states an update of the module reports; without a script it
    // finishes at once.
    void setScript(int address, const std::vector<int>& states);
    std::vector<Start> getStarts() const;

    int addressOf(int handle, unsigned long request, std::intptr_t argument) const override;
    int ioctl(int handle, unsigned long request, std::intptr_t argument, std::optional<int>& output) override;

private:
    int start(int address, std::intptr_t argument);
    int readState(std::intptr_t argument, std::optional<int>& output);
    void finish();

    SimulatedOven& mOven;
    std::map<int, std::vector<int>> mScripts;
    std::vector<Start> mStarts;
    int miAddress;
    std::size_t muStep;
};

} // namespace sim
