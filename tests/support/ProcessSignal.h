#pragma once

#include <QProcess>

namespace testsupport {

// Sends signalNumber to the program that process runs, only while it runs:
// a process that has ended has the id 0, and a signal to 0 would reach the
// whole process group, the test and its runner included. False when the
// program no longer runs or the signal could not be sent.
bool signalProcess(const QProcess& process, int signalNumber);

} // namespace testsupport
