// The media services of ImageTransfer: mounted sticks and SD card, the
// unmounting of a stick and the panel's network address.
#include "panel/devices/ImageTransfer.h"

#include "platform/MountTable.h"
#include "platform/NetworkAddresses.h"
#include "platform/SystemPaths.h"

#include <arpa/inet.h>

namespace {
const char* const mcszSdCardMount = "/media/mmc";
const char* const mcszOvenNetworkAddress = "192.168.240.25";
const char* const mcszLoopbackAddress = "127.0.0.1";

bool isIpv4(const QString& address)
{
    in_addr parsed {};
    return inet_pton(AF_INET, address.toLatin1().constData(), &parsed) == 1;
}
} // namespace

// Only a volume mounted exactly at the mount point counts, and only when it
// can be written.
bool ImageTransfer::isMounted(const QString& systemRootPath)
{
    const QString rootPath = platform::SystemPaths::map(systemRootPath);
    for (const platform::MountedVolume& volume : platform::MountTable::mountedVolumes()) {
        if (volume.valid && volume.ready && !volume.readOnly && volume.rootPath == rootPath)
            return true;
    }
    return false;
}

// A busy stick stays mounted; the outcome is not reported.
void ImageTransfer::eject(const QString& systemRootPath)
{
    if (isMounted(systemRootPath))
        platform::MountTable::unmount(platform::SystemPaths::map(systemRootPath));
}

bool ImageTransfer::checkMountedUSB()
{
    return isMounted(USB_PATH_SYSTEM);
}

bool ImageTransfer::checkMountedUSB_2()
{
    return isMounted(USB_PATH_2_SYSTEM);
}

bool ImageTransfer::checkMountedSDCard()
{
    return isMounted(QString::fromLatin1(mcszSdCardMount));
}

void ImageTransfer::ejectUSBStick()
{
    eject(USB_PATH_SYSTEM);
}

void ImageTransfer::ejectUSB_2_Stick()
{
    eject(USB_PATH_2_SYSTEM);
}

// The last IPv4 address that is neither the loopback address nor the
// panel's fixed address on the oven network.
QString ImageTransfer::getHostAddress()
{
    QString hostAddress;
    for (const QString& address : platform::NetworkAddresses::all()) {
        if (isIpv4(address) && address != QLatin1String(mcszLoopbackAddress) &&
            address != QLatin1String(mcszOvenNetworkAddress))
            hostAddress = address;
    }
    return hostAddress;
}
