#pragma once

#include "bench/BenchSamples.h"
#include "bench/BenchStatusBoard.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class QEventLoop;
class QQmlEngine;

namespace bench {

// From a change of an oven's chamber temperature on the board to the moment
// a QML binding on the oven object's ovenCurrentRealTemp shows it. Each
// board changes its temperature at a random moment of the poll period after
// its previous change was shown, so the changes fall on random phases of the
// panel's poll; the boards run at the same time on threads of their own
// while the calling thread (the GUI thread) runs the event loop with the
// facade's poll and the QML view. The view calls shown() from the binding's
// change handler (context property "probe").
class StatusToQmlMeter : public QObject
{
    Q_OBJECT

public:
    StatusToQmlMeter(QQmlEngine* engine, int pollMs);
    ~StatusToQmlMeter() override;

    // changes per board; false when a change was not shown within three
    // poll periods.
    bool measure(const std::vector<BenchStatusBoard*>& boards, std::size_t changes, BenchSamples& samples);

    Q_INVOKABLE void shown(int oven, int temperature);

private:
    using SteadyClock = std::chrono::steady_clock;

    struct Lane
    {
        BenchStatusBoard* board = nullptr;
        int value = 0;
        // The change in flight, under mMutex.
        bool pending = false;
        int expected = 0;
        SteadyClock::time_point writtenAt;
    };

    void changeRepeatedly(Lane& lane, std::size_t changes, unsigned seed, QEventLoop& loop);
    bool changeOnce(Lane& lane);

    const int miPollMs;
    std::vector<std::unique_ptr<Lane>> mLanes;
    BenchSamples* mpSamples;
    std::mutex mMutex;
    std::condition_variable mShown;
    bool mbAbort;
    std::size_t mFinished;
};

} // namespace bench
