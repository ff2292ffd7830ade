#include "tests/panel/oven/IfBoxBench.h"

#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The longest overshoot of ten sleeps of 1 ms: how late this machine wakes
// a sleeping thread just now, in whole milliseconds.
int wakeLagMs()
{
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    for (int sample = 0; sample < 10; ++sample) {
        const Clock::time_point before = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        longest = std::max(longest, Clock::now() - before - std::chrono::milliseconds(1));
    }
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()) + 1;
}

} // namespace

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
    // and a busy machine delays both: the waits for a frame's way grow with
    // the measured lag of a wake-up.
    const int margin = 20 * wakeLagMs();
    CoreLinkTiming timing;
    timing.ifBoxDrainMs = 5;
    timing.ifBoxWriteTimeoutMs = 100 + margin;
    timing.ifBoxReplyPauseMs = 1;
    timing.ifBoxReplyHeadMs = 100 + margin;
    timing.ifBoxReplyRestMs = 50 + margin;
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
