/*
 * Times each poll by combining three notifications on one thread. The application-wide event
 * filter stamps the steady time and thread CPU time of every QTimer event. machinesDone adopts the
 * latest stamp as the poll's start and records when the machines finished. refreshDone closes the
 * poll and adds one sample each to total, machines, refresh and CPU. mbInPoll lets each
 * machinesDone be closed by at most one refreshDone, and mPolls counts machinesDone calls for
 * waitForPolls.
 */
#include "bench/PollWorkClock.h"

#include "panel/KxUpdater.h"
#include "panel/oven/OvenControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <ctime>

namespace bench {

PollWorkClock::PollWorkClock(KxUpdater* facade)
    : QObject(nullptr)
    , mTimerEventCpuMs(0.0)
    , mPollStartedCpuMs(0.0)
    , mbInPoll(false)
    , mbHasPreviousPoll(false)
    , mPolls(0)
{
    // Installed on the application instance, so the filter sees events for every object; a
    // QCoreApplication must exist before construction.
    QCoreApplication::instance()->installEventFilter(this);
    connect(facade, &KxUpdater::statusHasToBeCollected, this, &PollWorkClock::machinesDone);
}

PollWorkClock::~PollWorkClock()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void PollWorkClock::followRefresh(OvenControl* ovenList)
{
    connect(ovenList, &OvenControl::updateStatusOfCurrentOven, this, &PollWorkClock::refreshDone);
}

void PollWorkClock::clear()
{
    mTotal = BenchSamples();
    mMachines = BenchSamples();
    mRefresh = BenchSamples();
    mCpu = BenchSamples();
    mIntervals = BenchSamples();
    // mPolls is not reset, so a target already taken by waitForPolls stays valid; clearing
    // mbHasPreviousPoll keeps the first interval after a clear from spanning the cleared time.
    mbInPoll = false;
    mbHasPreviousPoll = false;
}

bool PollWorkClock::waitForPolls(int count, int timeoutMs)
{
    // The target is relative: with mPolls at 7 and count 3, the loop runs until mPolls reaches 10.
    const long until = mPolls + count;
    QElapsedTimer elapsed;
    elapsed.start();
    while (mPolls < until) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        // Waits at most 50 ms for events, so the timeout is checked at least that often; the poll
        // slots run from inside this call.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool PollWorkClock::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false always lets the event reach its receiver.
    if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched)) {
        mTimerEventAt = SteadyClock::now();
        mTimerEventCpuMs = threadCpuMs();
    }
    return false;
}

void PollWorkClock::machinesDone()
{
    mPollStartedAt = mTimerEventAt;
    mPollStartedCpuMs = mTimerEventCpuMs;
    mMachinesDoneAt = SteadyClock::now();
    mbInPoll = true;
    ++mPolls;
    // The first poll after a clear only sets the reference, so n polls give n-1 intervals.
    if (mbHasPreviousPoll)
        mIntervals.add(millisecondsBetween(mPreviousPollAt, mPollStartedAt));
    mPreviousPollAt = mPollStartedAt;
    mbHasPreviousPoll = true;
}

void PollWorkClock::refreshDone()
{
    // A refresh with no open poll, such as a second one after the same machinesDone, adds no
    // samples.
    if (!mbInPoll)
        return;
    mbInPoll = false;
    const SteadyClock::time_point now = SteadyClock::now();
    mTotal.add(millisecondsBetween(mPollStartedAt, now));
    mMachines.add(millisecondsBetween(mPollStartedAt, mMachinesDoneAt));
    mRefresh.add(millisecondsBetween(mMachinesDoneAt, now));
    // The thread CPU clock is per thread, so this difference is meaningful only because the filter
    // and both slots run on the same thread.
    mCpu.add(threadCpuMs() - mPollStartedCpuMs);
}

double PollWorkClock::threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 500000 ns give 2000.5 ms.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double PollWorkClock::millisecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace bench
