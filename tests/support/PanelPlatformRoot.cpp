/*
 * Swaps in a simulated panel root in a temporary folder for the object's lifetime; the destructor
 * stops the Wi-Fi processes and then restores the saved mount table and SystemPaths root.
 */
#include "tests/support/PanelPlatformRoot.h"

#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace testsupport {

PanelPlatformRoot::PanelPlatformRoot()
    : mPreviousRoot(platform::SystemPaths::root())
    , mPlatform(mDir.filePath(QStringLiteral("root")))
    , mLaidOut(QDir().mkpath(mPlatform.root()) && mPlatform.layOut())
    , mPreviousMountTable(mPlatform.simulateMountTable())
{
    platform::SystemPaths::setRoot(mPlatform.root());
}

PanelPlatformRoot::~PanelPlatformRoot()
{
    mPlatform.stopWlanProcesses();
    platform::MountTable::setFunctions(mPreviousMountTable);
    platform::SystemPaths::setRoot(mPreviousRoot);
}

QString PanelPlatformRoot::path(const QString& systemPath) const
{
    return root() + systemPath;
}

QStringList PanelPlatformRoot::logLines() const
{
    QFile log(mPlatform.path(sim::SimPanelPlatform::mcszLog));
    if (!log.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines;
    while (!log.atEnd()) {
        QByteArray line = log.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    return lines;
}

// The stand-ins look for the daemon on the PATH and in the system folders.
QString PanelPlatformRoot::missingWlanDaemon()
{
    const QString name = QStringLiteral("wpa_supplicant");
    if (!QStandardPaths::findExecutable(name).isEmpty() ||
        !QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}).isEmpty())
        return QString();
    return QStringLiteral("wpa_supplicant is not installed: the Debian package wpasupplicant "
                          "(scripts/install-deps.sh)");
}

} // namespace testsupport
