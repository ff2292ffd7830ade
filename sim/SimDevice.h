#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace sim {

// The driver of one simulated device path. Each open handle of the path
// reaches it with its handle number. Answers are 0 or a positive value on
// success and the negated error number on failure.
class SimDevice
{
public:
    virtual ~SimDevice();

    // The bus address of the module a request is meant for, -1 for none.
    virtual int addressOf(int handle, unsigned long request, std::intptr_t argument) const;
    virtual int ioctl(int handle, unsigned long request, std::intptr_t argument, std::optional<int>& output) = 0;
    virtual ssize_t read(int handle, void* buffer, std::size_t size);
    virtual void closed(int handle);
};

} // namespace sim
