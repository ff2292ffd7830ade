/*
 * Sets up and tears down one RS485 bus line. initBusDevice runs stty on a device name;
 * configureBusDevice opens the named device, installs the line discipline and may create the
 * traffic capture. registerNetAddresses, connectNetNode and registerNetAddressList then connect
 * nodes through ioctls on that descriptor. captureBusTraffic, reopenBusCapture and closeBusCapture
 * act on the capture only while it exists. deregisterBusDevice and closeBusDevice close the
 * capture first and always clear the address list, and the destructor closes the device.
 */
#include "module_if/Translation/BusDeviceSetup.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "DevelopmentLog/PacketCaptureControl.h"
#include "module_if/Translation/DeviceIo.h"
#include "module_if/Translation/DeviceRequests.h"
#include "platform/Clock.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/ioctl.h>

namespace {
const char* const mcszSourcePath = "module_if/Translation/BusDeviceSetup";
const char* const mcszStty = "/bin/stty";
const std::uint64_t mcuSettleMsecs = 50;
// stty only sets the line of a local device.
const int mciSttyWaitMs = 10000;
const unsigned mcuCaptureCreationFault = 289;
} // namespace

// installLineDiscipline reads it on each configureBusDevice, so a change affects only lines
// configured afterwards.
int BusDeviceSetup::miLineDiscipline = 25;

BusDeviceSetup::BusDeviceSetup()
    : mszDeviceName{}
    , miDescriptor(-1)
    , miAddressCount(0)
{
    // Fills every slot with 0xFF, so the list starts out empty and terminated.
    clearAddresses();
}

BusDeviceSetup::~BusDeviceSetup()
{
    closeBusDevice();
}

void BusDeviceSetup::setDeviceName(const char* deviceName)
{
    // snprintf cuts the name to 63 characters and always terminates it; a null name empties it,
    // which marks the line as unused.
    std::snprintf(mszDeviceName, sizeof mszDeviceName, "%s", deviceName ? deviceName : "");
}

bool BusDeviceSetup::addNetAddress(unsigned char address)
{
    // Duplicates are not rejected, so registerNetAddresses connects such an address again.
    if (miAddressCount >= mciMaxAddresses)
        return false;
    mucAddressList[miAddressCount++] = address;
    return true;
}

bool BusDeviceSetup::initBusDevice(const char* deviceName)
{
    if (!deviceName || deviceName[0] == '\0')
        return false;
    ConsolePrintOut::printInfo("INIT UART (RS485): %s\n", deviceName);
    // The name comes from a file a peer may write, so it is passed as one
    // argument and never through a shell.
    const platform::ProcessResult result = platform::ProcessRunner::run(
        platform::SystemPaths::map(QString::fromLatin1(mcszStty)),
        {QStringLiteral("-F"), platform::SystemPaths::map(QString::fromLocal8Bit(deviceName)), QStringLiteral("speed"),
         QStringLiteral("115200"), QStringLiteral("rs485")},
        mciSttyWaitMs);
    // The 50 ms pause follows stty whatever its result.
    platform::Clock::instance().sleepMs(mcuSettleMsecs);
    // A run that did not start, timed out or was ended by a signal gives status -1; only exit
    // status 0 counts as success.
    const bool exited = result.started && !result.timedOut && result.signal == 0;
    const int status = exited ? result.exitCode : -1;
    ConsolePrintOut::printInfo("... DONE %d\n", status);
    return status == 0;
}

bool BusDeviceSetup::configureBusDevice(const BusCaptureSettings& settings, bool captureWanted)
{
    if (!isInUse())
        return false;
    ConsolePrintOut::printInfo("opening UART: %s\n", mszDeviceName);
    // On failure miDescriptor stays -1, which the capture and close methods check for.
    miDescriptor = DeviceIo::instance().open(platform::SystemPaths::mapLocal(mszDeviceName).constData(), O_RDWR);
    if (miDescriptor == -1) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, errno);
        return false;
    }
    // When this fails the descriptor stays open and set; closeBusDevice closes it later.
    if (!installLineDiscipline())
        return false;
    // A capture is made only when it is wanted, at development level 3 or higher, and when none
    // exists yet.
    if (captureWanted && settings.developmentLevel >= mciCaptureLevel && !mpCapture)
        createCapture(settings);
    return true;
}

bool BusDeviceSetup::installLineDiscipline()
{
    ConsolePrintOut::printInfo("... registerRS485() ldisc %d\n", miLineDiscipline);
    DeviceIo& io = DeviceIo::instance();
    // TIOCSETD takes the address of the discipline number, not the number itself.
    if (io.ioctl(miDescriptor, TIOCSETD, reinterpret_cast<std::intptr_t>(&miLineDiscipline)) == -1) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, errno);
        return false;
    }
    if (io.ioctl(miDescriptor, RS485_LDISC_REGISTER, 0) == -1) {
        ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, errno);
        return false;
    }
    return true;
}

void BusDeviceSetup::createCapture(const BusCaptureSettings& settings)
{
    // Any std::exception from construction or open discards the half-built capture and reports
    // fatal number 289.
    try {
        mpCapture.reset(new PacketCaptureControl(
            settings.consoleLogFolder, PacketCaptureControl::makePrefix(mszDeviceName),
            PacketCaptureControl::mcszCapFileSuffix, settings.startupNumber, settings.counterpartAddress));
        mpCapture->open();
        ConsolePrintOut::printInfo("UART LOG: '%s'\n", mpCapture->getFileName().c_str());
    } catch (const std::exception&) {
        mpCapture.reset();
        ConsolePrintOut::printFatal(mcuCaptureCreationFault, mcszSourcePath);
    }
}

bool BusDeviceSetup::registerNetAddresses()
{
    if (miAddressCount == 0)
        return true;
    // A list whose first entry is 0xFF fails even with a count above 0; otherwise entries are
    // connected in order up to the count or the first 0xFF, stopping at the first failed connect.
    if (mucAddressList[0] == mcucNoAddress)
        return false;
    for (int index = 0; index < miAddressCount && mucAddressList[index] != mcucNoAddress; ++index) {
        if (!connectNetNode(mucAddressList[index]))
            return false;
    }
    return true;
}

bool BusDeviceSetup::connectNetNode(unsigned char address)
{
    if (address == mcucNoAddress) {
        ConsolePrintOut::printWarning("... INVALID NODE 0x%02X\n", address);
        return false;
    }
    ConsolePrintOut::printInfo("... CONNECTING NODE 0x%02X\n", address);
    // The address itself is the ioctl argument; -1 reports errno, and any other non-zero return is
    // reported as the error number itself.
    const int result = DeviceIo::instance().ioctl(miDescriptor, RS485_LDISC_CONNECT_NODE, address);
    if (result == 0)
        return true;
    ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, result == -1 ? errno : result);
    return false;
}

bool BusDeviceSetup::registerNetAddressList(const unsigned char* addressList)
{
    // A null list counts as empty and succeeds.
    for (; addressList && *addressList != mcucNoAddress; ++addressList) {
        if (!connectNetNode(*addressList))
            return false;
    }
    return true;
}

bool BusDeviceSetup::deregisterBusDevice()
{
    bool result = true;
    if (isInUse()) {
        closeBusCapture();
        ConsolePrintOut::printInfo("deregistering UART: %s\n", mszDeviceName);
        // A named line that was never opened is reported as EBADF and fails, but its addresses are
        // still cleared below.
        if (miDescriptor == -1) {
            ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, EBADF);
            result = false;
        } else if (DeviceIo::instance().ioctl(miDescriptor, RS485_LDISC_DEREGISTER, 0) == -1) {
            ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, errno);
            result = false;
        }
    }
    clearAddresses();
    return result;
}

std::uint32_t BusDeviceSetup::captureBusTraffic()
{
    if (!mpCapture || miDescriptor == -1)
        return 0;
    char* buffer = mpCapture->getCaptureBuffer();
    // The data lands directly in the capture's buffer, at most one buffer per call, and is then
    // written to the capture file.
    const ssize_t received =
        DeviceIo::instance().read(miDescriptor, buffer, PacketCaptureControl::mcuCaptureBufferSize);
    if (received < 0) {
        ConsolePrintOut::printWarning("=== read(%p, %ld) #3 from '%s'\n", static_cast<void*>(buffer),
                                      static_cast<long>(received), mszDeviceName);
        return 0;
    }
    if (received == 0)
        return 0;
    mpCapture->write(buffer, static_cast<int>(received));
    std::uint32_t stamp = 0;
    // The stamp is the first four bytes in host byte order, and only when more than four bytes
    // came; exactly four bytes give 0.
    if (received > static_cast<ssize_t>(sizeof stamp))
        std::memcpy(&stamp, buffer, sizeof stamp);
    return stamp;
}

void BusDeviceSetup::reopenBusCapture()
{
    if (mpCapture && miDescriptor != -1)
        mpCapture->reopen();
}

void BusDeviceSetup::closeBusCapture()
{
    if (!mpCapture)
        return;
    ConsolePrintOut::printInfo("closeBusCapture('%s' [%d])\n", mszDeviceName, miDescriptor);
    mpCapture->close();
    mpCapture.reset();
}

void BusDeviceSetup::closeBusDevice()
{
    if (miDescriptor != -1) {
        closeBusCapture();
        ConsolePrintOut::printInfo("closeBusDevice('%s' [%d])\n", mszDeviceName, miDescriptor);
        if (DeviceIo::instance().close(miDescriptor) == -1)
            ConsolePrintOut::printErrno(mcszSourcePath, __LINE__, errno);
        // Reset even when close failed, so the same number is never closed twice.
        miDescriptor = -1;
    }
    clearAddresses();
}

void BusDeviceSetup::clearAddresses()
{
    miAddressCount = 0;
    // 0xFF in every slot is the terminator that registerNetAddresses stops at.
    std::memset(mucAddressList, mcucNoAddress, sizeof mucAddressList);
}
