#include "platform/AsyncProcess.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <csignal>
#include <unistd.h>

namespace platform {

namespace {
// The end of a killed tool, which SIGKILL does not let wait.
constexpr int kKilledEndWaitMs = 5000;
} // namespace

AsyncProcess::GroupProcess::GroupProcess()
    : mParent(::getpid())
{}

void AsyncProcess::GroupProcess::noteParent()
{
    mParent = ::getpid();
}

// Runs in the child between fork and exec: only calls that are safe there.
void AsyncProcess::GroupProcess::setupChildProcess()
{
    ProcessRunner::prepareToolChild(mParent);
}

AsyncProcess::AsyncProcess(QObject* parent)
    : QObject(parent)
    , mRunning(false)
    , mAbandoned(false)
{
    mProcess.setStandardInputFile(QProcess::nullDevice());
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mDeadline.setSingleShot(true);
    mDeadline.setTimerType(Qt::PreciseTimer);
    connect(&mDeadline, &QTimer::timeout, this, &AsyncProcess::abandon);
    connect(&mProcess, &QProcess::readyReadStandardOutput, this, &AsyncProcess::onOutput);
    connect(&mProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &AsyncProcess::onFinished);
    connect(&mProcess, &QProcess::errorOccurred, this, &AsyncProcess::onError);
}

AsyncProcess::~AsyncProcess()
{
    mProcess.disconnect(this);
    if (mProcess.state() != QProcess::NotRunning) {
        abandon();
        mProcess.waitForFinished(kKilledEndWaitMs);
    }
}

bool AsyncProcess::start(const QString& program, const QStringList& arguments, int timeoutMs)
{
    if (mRunning)
        return false;
    mRunning = true;
    mAbandoned = false;
    mProgram = program;
    mArguments = arguments;
    mOutput.clear();
    if (timeoutMs <= 0) {
        reportFailedStart();
        return true;
    }
    mDeadline.start(timeoutMs);
    mProcess.noteParent();
    mProcess.start(SystemPaths::map(program), arguments, QIODevice::ReadOnly);
    return true;
}

// Output beyond the limit is not kept, and the tool goes.
void AsyncProcess::onOutput()
{
    mOutput += mProcess.readAllStandardOutput();
    if (mOutput.size() <= ProcessRunner::kOutputLimit)
        return;
    mOutput.truncate(ProcessRunner::kOutputLimit);
    abandon();
}

void AsyncProcess::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    mDeadline.stop();
    onOutput();
    if (mAbandoned)
        reportEnd(-1, QProcess::CrashExit);
    else
        reportEnd(exitCode, exitStatus);
}

// Only a failed start ends without finished().
void AsyncProcess::onError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    mDeadline.stop();
    reportFailedStart();
}

// Kills the tool and what it started; its end is reported as not normal.
void AsyncProcess::abandon()
{
    mAbandoned = true;
    const qint64 pid = mProcess.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    mProcess.kill();
}

// Reported from the event loop, as a start may fail inside start() itself.
void AsyncProcess::reportFailedStart()
{
    QMetaObject::invokeMethod(
        this, [this] { reportEnd(-1, QProcess::CrashExit); }, Qt::QueuedConnection);
}

void AsyncProcess::reportEnd(int exitCode, QProcess::ExitStatus exitStatus)
{
    mRunning = false;
    emit finished(exitCode, exitStatus);
}

} // namespace platform
