#include "platform/AsyncProcess.h"

#include "platform/SystemPaths.h"

namespace platform {

AsyncProcess::AsyncProcess(QObject* parent)
    : QObject(parent)
    , mRunning(false)
{
    mProcess.setStandardInputFile(QProcess::nullDevice());
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&mProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &AsyncProcess::onFinished);
    connect(&mProcess, &QProcess::errorOccurred, this, &AsyncProcess::onError);
}

AsyncProcess::~AsyncProcess()
{
    mProcess.disconnect(this);
    if (mProcess.state() != QProcess::NotRunning) {
        mProcess.kill();
        mProcess.waitForFinished(-1);
    }
}

bool AsyncProcess::start(const QString& program, const QStringList& arguments)
{
    if (mRunning)
        return false;
    mRunning = true;
    mProgram = program;
    mArguments = arguments;
    mOutput.clear();
    mProcess.start(SystemPaths::map(program), arguments, QIODevice::ReadOnly);
    return true;
}

void AsyncProcess::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    mOutput = mProcess.readAllStandardOutput();
    reportEnd(exitCode, exitStatus);
}

// Only a failed start ends without finished(); it is reported from the
// event loop, as a start may fail inside start() itself.
void AsyncProcess::onError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    QMetaObject::invokeMethod(
        this, [this] { reportEnd(-1, QProcess::CrashExit); }, Qt::QueuedConnection);
}

void AsyncProcess::reportEnd(int exitCode, QProcess::ExitStatus exitStatus)
{
    mRunning = false;
    emit finished(exitCode, exitStatus);
}

} // namespace platform
