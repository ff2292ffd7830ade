#include "bench/PollWorkClock.h"

#include "panel/KxUpdater.h"
#include "panel/oven/OvenControl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace bench {

PollWorkClock::PollWorkClock(KxUpdater* facade)
    : QObject(nullptr)
    , mbInPoll(false)
    , mbHasPreviousPoll(false)
{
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
    mIntervals = BenchSamples();
    mbInPoll = false;
    mbHasPreviousPoll = false;
}

bool PollWorkClock::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched))
        mTimerEventAt = SteadyClock::now();
    return false;
}

void PollWorkClock::machinesDone()
{
    mPollStartedAt = mTimerEventAt;
    mMachinesDoneAt = SteadyClock::now();
    mbInPoll = true;
    if (mbHasPreviousPoll)
        mIntervals.add(millisecondsBetween(mPreviousPollAt, mPollStartedAt));
    mPreviousPollAt = mPollStartedAt;
    mbHasPreviousPoll = true;
}

void PollWorkClock::refreshDone()
{
    if (!mbInPoll)
        return;
    mbInPoll = false;
    const SteadyClock::time_point now = SteadyClock::now();
    mTotal.add(millisecondsBetween(mPollStartedAt, now));
    mMachines.add(millisecondsBetween(mPollStartedAt, mMachinesDoneAt));
    mRefresh.add(millisecondsBetween(mMachinesDoneAt, now));
}

double PollWorkClock::millisecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace bench
