#pragma once

#include "bench/BenchSamples.h"

#include <QObject>

#include <chrono>

class KxUpdater;
class OvenControl;

namespace bench {

// Times the work of each of the panel's polls on the GUI thread: from the
// delivery of the poll timer's event, through the oven state machines and
// the refresh signal, to the end of the QML refresh. An application-wide
// event filter notes when a QTimer last received its timer event; the poll
// runs inside that delivery, so the last one before the refresh signal is
// the poll's own. The facade's statusHasToBeCollected marks the end of the
// machines (this clock connects to it before the oven list does, so it runs
// first); the oven list's updateStatusOfCurrentOven reaches C++ receivers
// after the QML handlers, so it marks the end of the refresh.
class PollWorkClock : public QObject
{
    Q_OBJECT

public:
    // Create before the oven list (OvenControl) exists.
    explicit PollWorkClock(KxUpdater* facade);
    ~PollWorkClock() override;

    void followRefresh(OvenControl* ovenList);
    void clear();
    // Runs the event loop until count more polls have run; false after
    // timeoutMs. A GUI thread that was busy gets one late poll, and the
    // next comes back on the timer's schedule, sooner than a period.
    bool waitForPolls(int count, int timeoutMs);

    // Milliseconds per poll.
    const BenchSamples& total() const { return mTotal; }
    const BenchSamples& machines() const { return mMachines; }
    const BenchSamples& refresh() const { return mRefresh; }
    // The GUI thread's CPU time per poll: the total less the time the thread
    // waited for a CPU on a busy machine.
    const BenchSamples& cpu() const { return mCpu; }
    // Milliseconds from one poll's start to the next one's.
    const BenchSamples& intervals() const { return mIntervals; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void machinesDone();
    void refreshDone();

private:
    using SteadyClock = std::chrono::steady_clock;

    static double millisecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to);
    static double threadCpuMs();

    SteadyClock::time_point mTimerEventAt;
    double mTimerEventCpuMs;
    double mPollStartedCpuMs;
    SteadyClock::time_point mPollStartedAt;
    SteadyClock::time_point mMachinesDoneAt;
    SteadyClock::time_point mPreviousPollAt;
    bool mbInPoll;
    bool mbHasPreviousPoll;
    long mPolls;
    BenchSamples mTotal;
    BenchSamples mMachines;
    BenchSamples mRefresh;
    BenchSamples mCpu;
    BenchSamples mIntervals;
};

} // namespace bench
