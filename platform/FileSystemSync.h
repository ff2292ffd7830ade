#pragma once

#include <functional>

namespace platform {

// Flushes the file systems' buffers to their media: sync(2), unless a test
// or the simulated panel has put another function in its place (the
// system call is global to the machine).
class FileSystemSync
{
public:
    using Function = std::function<void()>;

    static void sync();

    // An empty function restores the system call. Returns the function that
    // was installed before, so that a temporary one can put it back.
    static Function setFunction(Function function);
};

} // namespace platform
