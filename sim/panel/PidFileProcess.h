#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace sim {

// A background process of the stand-in tools, known by its pid file and its
// process name ("/proc/<pid>/comm"), so that a stale pid file or a pid in use
// by another program never makes it signal a stranger.
class PidFileProcess
{
public:
    PidFileProcess(const QString& pidFile, const QByteArray& name);

    // The pid that the file's first line holds while that process runs
    // under the name; 0 otherwise. A zombie has ended.
    pid_t runningPid() const;

    // Sends SIGTERM, and SIGKILL when the process has not ended after
    // graceMs, and waits for its end; true when it does not run afterwards.
    bool stop(int graceMs) const;

private:
    QString mPidFile;
    QByteArray mName;
};

} // namespace sim
