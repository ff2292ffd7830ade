#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The oven board's access to its kernel devices: the bus-module devices, the
// RS485 bus lines and the firmware-update device. The calls behave like the
// system calls of the same names: -1 with errno set on failure. The
// process-wide instance talks to the kernel unless the simulation installs
// itself in its place.
class DeviceIo
{
public:
    virtual ~DeviceIo();

    virtual int open(const char* path, int flags) = 0;
    // The argument is a value or the address of the request's data, so it
    // is as wide as a pointer.
    virtual int ioctl(int descriptor, unsigned long request, std::intptr_t argument) = 0;
    virtual ssize_t read(int descriptor, void* buffer, std::size_t size) = 0;
    virtual int close(int descriptor) = 0;

    static DeviceIo& instance();
    // Installs a device layer for the whole process; nullptr restores the
    // kernel's. The caller keeps it alive while it is installed.
    static void setInstance(DeviceIo* deviceIo);
};
