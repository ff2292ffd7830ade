/*
 * Forwards SIGQUIT and SIGTERM to the Qt event loop through a self-pipe. install creates a
 * non-blocking pipe and the handlers. The handler acts on the first signal and writes one byte
 * into the pipe. The notifier from quitOnSignal then drains the pipe and quits the loop on the GUI
 * thread. quitOnSignal needs the pipe that install created.
 */
#include "panel/TerminationSignal.h"

#include "core_comp/Thread.h"
#include "platform/TerminationRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler's compare-exchange on this flag lets only the first signal act, even when SIGQUIT
// and SIGTERM both arrive.
std::atomic<int> terminated{0};
// -1 marks a pipe not created yet, so a repeated install reuses the existing pipe.
int wakeUpPipe[2] = {-1, -1};

bool installHandler(int signalNumber)
{
    // The flags stay 0, so there is no SA_RESTART, and a blocking call interrupted by the signal
    // fails with EINTR.
    struct sigaction action = {};
    action.sa_handler = TerminationSignal::onTerminateSignal;
    sigemptyset(&action.sa_mask);
    return sigaction(signalNumber, &action, nullptr) == 0;
}

void drainPipe()
{
    char bytes[16];
    // The read end is non-blocking, so the loop ends once the pipe is empty instead of waiting.
    while (read(wakeUpPipe[0], bytes, sizeof(bytes)) > 0) {
    }
}

} // namespace

bool TerminationSignal::install()
{
    // A failure to create the pipe is logged with the SIGQUIT message as well.
    if ((wakeUpPipe[0] < 0 && pipe2(wakeUpPipe, O_NONBLOCK | O_CLOEXEC) != 0) || !installHandler(SIGQUIT)) {
        qDebug().noquote() << "Cannot setup SIGQUIT handler";
        return false;
    }
    if (!installHandler(SIGTERM)) {
        qDebug().noquote() << "Cannot setup SIGTERM handler";
        return false;
    }
    return true;
}

void TerminationSignal::quitOnSignal(QCoreApplication* application)
{
    // A byte written before the event loop starts stays in the pipe, and the notifier reports it
    // once the loop runs.
    auto* notifier = new QSocketNotifier(wakeUpPipe[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [] {
        drainPipe();
        QCoreApplication::quit();
    });
}

bool TerminationSignal::wasTerminated()
{
    return terminated.load() != 0;
}

void TerminationSignal::resetHandlers()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
}

void TerminationSignal::onTerminateSignal(int signalNumber)
{
    if (signalNumber != SIGQUIT && signalNumber != SIGTERM)
        return;
    int expected = 0;
    if (!terminated.compare_exchange_strong(expected, 1))
        return;
    OZR_BRX2::Thread::interruptAll();
    platform::TerminationRequest::set();
    std::signal(signalNumber, SIG_DFL);
    // write may change errno while the interrupted code might be reading it, so errno is saved
    // here and restored afterwards.
    const int savedErrno = errno;
    const char byte = 1;
    if (write(wakeUpPipe[1], &byte, 1) < 0) {
        // The pipe is full only when a byte is waiting already.
    }
    errno = savedErrno;
}
