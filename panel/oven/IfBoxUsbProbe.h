#pragma once

#include <QString>

// Looks for a USB device by its vendor and product identifier in the USB
// device list of the kernel ("/sys/bus/usb/devices/*/idVendor" and
// "idProduct", through SystemPaths), without a shell or a temporary file.
class IfBoxUsbProbe
{
public:
    // True when a listed device has both identifiers (four lower-case
    // hexadecimal digits each, as the kernel writes them).
    static bool IsListed(const QString& vendor, const QString& product);
};
