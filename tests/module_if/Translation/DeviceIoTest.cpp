/*
 * Checks the device I/O layer: by default instance() is the kernel layer, whose calls reach real
 * system calls, and setInstance installs a replacement until it is handed nullptr.
 */
#include "module_if/Translation/DeviceIo.h"

#include "module_if/Translation/KernelDeviceIo.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

TEST(DeviceIoTest, TheKernelLayerMakesSystemCalls)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write(QStringLiteral("node"), "abc"));
    KernelDeviceIo& kernel = dynamic_cast<KernelDeviceIo&>(DeviceIo::instance());
    const int descriptor = kernel.open(dir.localPath(QStringLiteral("node")).constData(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    char buffer[8];
    EXPECT_EQ(kernel.read(descriptor, buffer, sizeof buffer), 3);
    int value = 0;
    // TIOCSETD on a regular file is refused with ENOTTY, showing the request reaches the kernel.
    EXPECT_EQ(kernel.ioctl(descriptor, TIOCSETD, reinterpret_cast<std::intptr_t>(&value)), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(kernel.close(descriptor), 0);
    // The second close fails with EBADF because the first one released the descriptor.
    EXPECT_EQ(kernel.close(descriptor), -1);
    EXPECT_EQ(errno, EBADF);
}

namespace {

// A layer whose every call fails, used only to check that replacing and restoring the instance
// works.
class NoDevices : public DeviceIo
{
public:
    int open(const char*, int) override { return -1; }
    int ioctl(int, unsigned long, std::intptr_t) override { return -1; }
    ssize_t read(int, void*, std::size_t) override { return -1; }
    int close(int) override { return -1; }
};

} // namespace

TEST(DeviceIoTest, AnInstalledLayerReplacesTheKernelsUntilRemoved)
{
    DeviceIo& kernel = DeviceIo::instance();
    NoDevices replacement;
    DeviceIo::setInstance(&replacement);
    EXPECT_EQ(&DeviceIo::instance(), &replacement);
    DeviceIo::setInstance(nullptr);
    EXPECT_EQ(&DeviceIo::instance(), &kernel);
}
