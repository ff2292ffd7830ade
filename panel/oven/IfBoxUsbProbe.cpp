/*
 * Scans the kernel's USB device folders, found through the platform path mapping, for one whose
 * vendor and product files both match.
 */
#include "panel/oven/IfBoxUsbProbe.h"

#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>

namespace {

QString readIdentifier(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Reads at most 16 bytes and trims surrounding whitespace such as the trailing newline; an
    // unopenable file gives an empty string.
    return QString::fromLatin1(file.read(16)).trimmed();
}

} // namespace

bool IfBoxUsbProbe::IsListed(const QString& vendor, const QString& product)
{
    const QDir devices(platform::SystemPaths::map(QStringLiteral("/sys/bus/usb/devices")));
    const QStringList entries = devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        const QString folder = devices.filePath(entry);
        // The first folder that matches ends the scan.
        if (readIdentifier(folder + QStringLiteral("/idVendor")) == vendor &&
            readIdentifier(folder + QStringLiteral("/idProduct")) == product)
            return true;
    }
    return false;
}
