#include "module_if/Translation/DeviceIo.h"

#include "module_if/Translation/KernelDeviceIo.h"

#include <atomic>

namespace {
std::atomic<DeviceIo*> g_installed{nullptr};
} // namespace

DeviceIo::~DeviceIo() = default;

DeviceIo& DeviceIo::instance()
{
    // Never destroyed: threads may still close their devices while the
    // process exits.
    static KernelDeviceIo* kernel = new KernelDeviceIo;
    DeviceIo* installed = g_installed.load(std::memory_order_acquire);
    return installed ? *installed : *kernel;
}

void DeviceIo::setInstance(DeviceIo* deviceIo)
{
    g_installed.store(deviceIo, std::memory_order_release);
}
