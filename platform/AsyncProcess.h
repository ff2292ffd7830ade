#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <sys/types.h>

namespace platform {

// The asynchronous form of ProcessRunner: starts one platform tool at a time
// with an argument vector, never through a shell, and reports its end from
// the event loop with finished(). The program is a system path and goes
// through SystemPaths when it is started; program() gives it back as given.
// A tool that cannot be started is reported like one that did not exit
// normally: finished(-1, QProcess::CrashExit), also from the event loop.
// So is a tool that has not ended within its time limit or has written more
// than ProcessRunner::kOutputLimit to its standard output: it is killed
// together with every process it started in its process group, and reported
// once. The tool's standard input is empty, its standard output is collected
// for output(), and its error output goes to this process's. The tool is
// killed when the thread that started it ends, also when this process dies,
// so an object whose thread may end before its tool must not start one.
class AsyncProcess : public QObject
{
    Q_OBJECT

public:
    explicit AsyncProcess(QObject* parent = nullptr);
    // Kills a tool that still runs and waits for its end; finished() is not
    // emitted then.
    ~AsyncProcess() override;

    // Starts the tool, to run for at most timeoutMs; false, with nothing
    // started, while the last one has not been reported yet. A limit that is
    // not positive starts nothing and is reported like a tool that cannot be
    // started. A handler of finished() may start the next.
    bool start(const QString& program, const QStringList& arguments, int timeoutMs);
    bool isRunning() const { return mRunning; }

    // The last tool started, as given to start(), and its standard output up
    // to the output limit once it has finished.
    QString program() const { return mProgram; }
    QStringList arguments() const { return mArguments; }
    QByteArray output() const { return mOutput; }

signals:
    void finished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    // A QProcess whose tool leads a process group of its own and ends with
    // the thread that started it.
    class GroupProcess : public QProcess
    {
    public:
        GroupProcess();
        // Notes this process before the tool's fork.
        void noteParent();

    protected:
        void setupChildProcess() override;

    private:
        pid_t mParent;
    };

    void onOutput();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError(QProcess::ProcessError error);
    void abandon();
    void reportFailedStart();
    void reportEnd(int exitCode, QProcess::ExitStatus exitStatus);

    GroupProcess mProcess;
    QTimer mDeadline;
    QString mProgram;
    QStringList mArguments;
    QByteArray mOutput;
    bool mRunning;
    bool mAbandoned;
};

} // namespace platform
