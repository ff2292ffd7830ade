#pragma once

#include "module_if/Translation/DeviceIo.h"

// The device layer of the real board: plain system calls.
class KernelDeviceIo : public DeviceIo
{
public:
    int open(const char* path, int flags) override;
    int ioctl(int descriptor, unsigned long request, std::intptr_t argument) override;
    ssize_t read(int descriptor, void* buffer, std::size_t size) override;
    int close(int descriptor) override;
};
