#include "panel/TerminationSignal.h"

#include "core_comp/Thread.h"
#include "platform/TerminationRequest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>

namespace {

bool handledBy(int signalNumber, void (*handler)(int))
{
    struct sigaction current = {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler == handler;
}

// The time of one plain turn of the event loop: what the loop's own lateness
// is here now.
qint64 loopTurnMs()
{
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return timer.elapsed();
}

} // namespace

// The first SIGTERM sets the flags (the termination request of the tool
// runs among them), resets its own handler and quits the event loop, also
// when it came before the loop ran; a later SIGQUIT finds the flag set and
// changes nothing.
TEST(TerminationSignalTest, FirstSignalQuitsTheLoopOnceAndResetsItsHandler)
{
    const platform::ProcessResult result = testsupport::ChildProcess::run(
        [] {
            const qint64 turnMs = loopTurnMs();
            if (!TerminationSignal::install() || TerminationSignal::wasTerminated() ||
                platform::TerminationRequest::isSet())
                return 10;
            TerminationSignal::quitOnSignal(QCoreApplication::instance());
            std::raise(SIGTERM);
            if (!TerminationSignal::wasTerminated() || OZR_BRX2::Thread::miAllInterrupted.load() != 1 ||
                !platform::TerminationRequest::isSet())
                return 11;
            if (!handledBy(SIGTERM, SIG_DFL) || !handledBy(SIGQUIT, TerminationSignal::onTerminateSignal))
                return 12;
            std::raise(SIGQUIT);
            if (!handledBy(SIGQUIT, TerminationSignal::onTerminateSignal))
                return 13;
            QTimer::singleShot(testsupport::hangBoundMs(turnMs), [] { QCoreApplication::exit(14); });
            QElapsedTimer timer;
            timer.start();
            const int loopResult = QCoreApplication::exec();
            if (loopResult != 0 || timer.elapsed() > 2000 + 50 * turnMs)
                return 15;
            TerminationSignal::resetHandlers();
            return handledBy(SIGQUIT, SIG_DFL) ? 0 : 16;
        },
        2 * testsupport::hangBoundMs());
    EXPECT_TRUE(result.succeeded()) << result.exitCode << " " << result.errors.toStdString();
}

TEST(TerminationSignalTest, OtherSignalsAreIgnored)
{
    TerminationSignal::onTerminateSignal(SIGUSR1);
    EXPECT_FALSE(TerminationSignal::wasTerminated());
}
