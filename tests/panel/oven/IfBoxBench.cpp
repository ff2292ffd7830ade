#include "tests/panel/oven/IfBoxBench.h"

#include "platform/SystemPaths.h"
#include "tests/panel/WakeLag.h"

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
    // The box answers from a thread of its own through the terminal layer,
    // and a busy machine delays both, unevenly and far beyond a wake-up's
    // lag: the waits for a frame's way are half a second and more, growing
    // with the measured lag of a wake-up. A box that stays silent costs a
    // test that much per exchange.
    const int margin = 50 * wakeLagMs();
    CoreLinkTiming timing;
    timing.ifBoxDrainMs = 5;
    timing.ifBoxWriteTimeoutMs = 500 + margin;
    timing.ifBoxReplyPauseMs = 1;
    timing.ifBoxReplyHeadMs = 1000 + margin;
    timing.ifBoxReplyRestMs = 500 + margin;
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
