#include "tests/support/PanelPlatformRoot.h"

#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>

namespace testsupport {

PanelPlatformRoot::PanelPlatformRoot()
    : mPreviousRoot(platform::SystemPaths::root())
    , mPlatform(mDir.filePath(QStringLiteral("root")))
    , mLaidOut(QDir().mkpath(mPlatform.root()) && mPlatform.layOut())
{
    platform::SystemPaths::setRoot(mPlatform.root());
}

PanelPlatformRoot::~PanelPlatformRoot()
{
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

} // namespace testsupport
