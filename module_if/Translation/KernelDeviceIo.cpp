/*
 * Forwards each device call unchanged to the system call of the same name, so results and errno
 * are the kernel's own.
 */
#include "module_if/Translation/KernelDeviceIo.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

int KernelDeviceIo::open(const char* path, int flags)
{
    return ::open(path, flags);
}

int KernelDeviceIo::ioctl(int descriptor, unsigned long request, std::intptr_t argument)
{
    return ::ioctl(descriptor, request, argument);
}

ssize_t KernelDeviceIo::read(int descriptor, void* buffer, std::size_t size)
{
    return ::read(descriptor, buffer, size);
}

int KernelDeviceIo::close(int descriptor)
{
    return ::close(descriptor);
}
