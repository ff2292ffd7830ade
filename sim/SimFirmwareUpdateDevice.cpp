/*
 * Simulates the module firmware-update device. A start request, whose code carries the module
 * address above a base, records the file name and begins that module's scripted state sequence.
 * Each state query then returns the next state, and the finished state clears the module's update
 * need in the oven.
 */
#include "sim/SimFirmwareUpdateDevice.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "sim/SimulatedOven.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace sim {

namespace {
const unsigned long mculLastAddress = 0xFE;
} // namespace

const char* const SimFirmwareUpdateDevice::mcszDevicePath = "/dev/yz_mup_update";

SimFirmwareUpdateDevice::SimFirmwareUpdateDevice(SimulatedOven& oven)
    : mOven(oven)
    , miAddress(-1)
    , muStep(0)
{}

SimFirmwareUpdateDevice& SimFirmwareUpdateDevice::addTo(SimulatedOven& oven)
{
    // The oven takes ownership; the returned reference lets a test script the device it added.
    auto device = std::make_unique<SimFirmwareUpdateDevice>(oven);
    SimFirmwareUpdateDevice& added = *device;
    oven.addDevice(mcszDevicePath, std::move(device));
    return added;
}

void SimFirmwareUpdateDevice::setScript(int address, const std::vector<int>& states)
{
    mScripts[address] = states;
}

std::vector<SimFirmwareUpdateDevice::Start> SimFirmwareUpdateDevice::getStarts() const
{
    return mStarts;
}

int SimFirmwareUpdateDevice::addressOf(int, unsigned long request, std::intptr_t) const
{
    // Addresses 1 to 0xFE map to the base plus 1 through the base plus 0xFE; a state query belongs
    // to the module started last.
    if (request > mculStartBase && request <= mculStartBase + mculLastAddress)
        return static_cast<int>(request - mculStartBase);
    return request == mculGetState ? miAddress : -1;
}

int SimFirmwareUpdateDevice::ioctl(int, unsigned long request, std::intptr_t argument, std::optional<int>& output)
{
    if (request > mculStartBase && request <= mculStartBase + mculLastAddress)
        return start(static_cast<int>(request - mculStartBase), argument);
    if (request == mculGetState)
        return readState(argument, output);
    return -EINVAL;
}

int SimFirmwareUpdateDevice::start(int address, std::intptr_t argument)
{
    if (argument == 0)
        return -EFAULT;
    // The argument is taken as a C string naming the firmware file.
    mStarts.push_back(Start{address, reinterpret_cast<const char*>(argument)});
    miAddress = address;
    // Starting again restarts the script from its first state.
    muStep = 0;
    return 0;
}

int SimFirmwareUpdateDevice::readState(std::intptr_t argument, std::optional<int>& output)
{
    if (argument == 0)
        return -EFAULT;
    if (miAddress == -1)
        return -EIO;
    const auto script = mScripts.find(miAddress);
    int state = mciStateFinished;
    if (script != mScripts.end() && !script->second.empty())
        state = script->second[std::min(muStep, script->second.size() - 1)];
    ++muStep;
    *reinterpret_cast<int*>(argument) = state;
    output = state;
    // Each query that yields the finished state calls finish again.
    if (state == mciStateFinished)
        finish();
    return 0;
}

// The module runs the loaded firmware from now on and no longer asks for an
// update.
void SimFirmwareUpdateDevice::finish()
{
    mOven.setUpdateRequired(miAddress, false);
    ConsolePrintOut::printInfo("SIMULATION: module 0x%02X runs the firmware of '%s'\n", miAddress,
                               mStarts.back().fileName.c_str());
}

} // namespace sim
