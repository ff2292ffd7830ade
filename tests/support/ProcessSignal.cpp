/*
 * Wraps kill() in a check of the QProcess's state and id, reporting kill's zero return as true.
 */
#include "tests/support/ProcessSignal.h"

#include <csignal>

#include <sys/types.h>

namespace testsupport {

bool signalProcess(const QProcess& process, int signalNumber)
{
    const qint64 id = process.processId();
    if (process.state() == QProcess::NotRunning || id <= 0)
        return false;
    return ::kill(static_cast<pid_t>(id), signalNumber) == 0;
}

} // namespace testsupport
