#include "panel/devices/BacklightHelper.h"

#include "platform/SystemPaths.h"

#include <QFile>
#include <QtGlobal>

#include <cmath>

namespace {
const char* const mcszBacklightFile = "/sys/class/backlight/backlight/brightness";

int backlightLevel(int brightness)
{
    return static_cast<int>(std::floor(3.0 + brightness * 0.04));
}
} // namespace

// The file is written unbuffered, so a level that the driver refuses fails
// the write itself and is reported.
void BacklightHelper::setBrightness(int brightness)
{
    QFile file(platform::SystemPaths::map(QString::fromLatin1(mcszBacklightFile)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qWarning("BacklightHelper::setBrightness() could not open file for writing brightness");
        return;
    }
    const QByteArray text = QByteArray::number(backlightLevel(brightness)) + '\n';
    if (file.write(text) != text.size())
        qWarning("BacklightHelper::setBrightness() could not write file for setting brightness");
    file.close();
}
