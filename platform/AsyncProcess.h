#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace platform {

// The asynchronous form of ProcessRunner: starts one platform tool at a time
// with an argument vector, never through a shell, and reports its end from
// the event loop with finished(). The program is a system path and goes
// through SystemPaths when it is started; program() gives it back as given.
// A tool that cannot be started is reported like one that did not exit
// normally: finished(-1, QProcess::CrashExit), also from the event loop.
// The tool's standard input is empty, its standard output is collected for
// output(), and its error output goes to this process's.
class AsyncProcess : public QObject
{
    Q_OBJECT

public:
    explicit AsyncProcess(QObject* parent = nullptr);
    // Kills a tool that still runs and waits for its end; finished() is not
    // emitted then.
    ~AsyncProcess() override;

    // Starts the tool; false, with nothing started, while the last one has
    // not been reported yet. A handler of finished() may start the next.
    bool start(const QString& program, const QStringList& arguments);
    bool isRunning() const { return mRunning; }

    // The last tool started, as given to start(), and its whole standard
    // output once it has finished.
    QString program() const { return mProgram; }
    QStringList arguments() const { return mArguments; }
    QByteArray output() const { return mOutput; }

signals:
    void finished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError(QProcess::ProcessError error);
    void reportEnd(int exitCode, QProcess::ExitStatus exitStatus);

    QProcess mProcess;
    QString mProgram;
    QStringList mArguments;
    QByteArray mOutput;
    bool mRunning;
};

} // namespace platform
