#include "tests/panel/oven/IfBoxBench.h"

#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>

IfBoxBench::IfBoxBench(const CoreLinkTiming& timing)
{
    platform::SystemPaths::setRoot(root.path());
    QDir().mkpath(root.filePath(QStringLiteral("dev")));
    QDir().mkpath(root.filePath(QStringLiteral("system")));
    QFile::link(QString::fromStdString(box.slavePath()), root.filePath(QStringLiteral("dev/ttyACM0")));
    IfBoxCom::CreateInstance(timing);
}

IfBoxBench::~IfBoxBench()
{
    IfBoxCom::DestroyInstance();
    platform::SystemPaths::setRoot(QString());
}

CoreLinkTiming IfBoxBench::shortTiming()
{
    CoreLinkTiming timing;
    timing.ifBoxDrainMs = 5;
    timing.ifBoxWriteTimeoutMs = 100;
    timing.ifBoxReplyPauseMs = 1;
    timing.ifBoxReplyHeadMs = 100;
    timing.ifBoxReplyRestMs = 50;
    timing.ifBoxChannelStepMs = 2;
    timing.ifBoxChannelAttempts = 50;
    timing.ifBoxLoopPauseMs = 20;
    timing.ifBoxDetectionIntervalMs = 30;
    return timing;
}

bool IfBoxBench::start()
{
    return driver().Detect() == 0 && driver().Start();
}
