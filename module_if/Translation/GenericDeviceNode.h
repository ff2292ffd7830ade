#pragma once

#include <cstdint>

// One handle on a bus-module device, as the translation layer and the module
// classes see it.
class GenericDeviceNode
{
public:
    virtual ~GenericDeviceNode();

    // Opens the node for the module at the bus address.
    virtual bool openDevice(int address) = 0;
    virtual void closeDevice() = 0;
    // The device path; it names the node in every log line.
    virtual const char* getDevicePath() const = 0;
    virtual bool loadFactorySettings(int unused) = 0;
    // One request to the module: 0 or a positive driver value on success,
    // otherwise the error number. The argument is a value or the address of
    // the request's data.
    virtual int ioctlDevice(unsigned long request, std::intptr_t argument) = 0;
};
