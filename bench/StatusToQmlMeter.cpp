/*
 * Measures how long a board's temperature change takes to appear in the QML view. measure gives
 * each board a Lane that starts from the facade's current value, runs one thread per lane, and
 * spins a Qt event loop on the calling thread until the last thread queues quit. In changeOnce,
 * the push callback marks the lane pending with its expected value and write time. shown(), on the
 * GUI thread, clears the flag, records the delay and wakes the waiting thread. A failed push or a
 * timeout sets mbAbort and wakes every lane, so all threads stop at their next change.
 */
#include "bench/StatusToQmlMeter.h"

#include "panel/KxUpdater.h"

#include <QEventLoop>
#include <QQmlContext>
#include <QQmlEngine>

#include <random>
#include <thread>

namespace bench {

namespace {

// Number of poll periods a change may take to reach the view; with a 100 ms poll a lane waits at
// most 300 ms.
const int mciShownWithinPolls = 3;

} // namespace

StatusToQmlMeter::StatusToQmlMeter(QQmlEngine* engine, int pollMs)
    : QObject(nullptr)
    , miPollMs(pollMs)
    , mpSamples(nullptr)
    , mbAbort(false)
    , mFinished(0)
{
    engine->rootContext()->setContextProperty(QStringLiteral("probe"), this);
}

StatusToQmlMeter::~StatusToQmlMeter() = default;

bool StatusToQmlMeter::measure(const std::vector<BenchStatusBoard*>& boards, std::size_t changes, BenchSamples& samples)
{
    mLanes.clear();
    for (BenchStatusBoard* board : boards) {
        auto lane = std::make_unique<Lane>();
        lane->board = board;
        // Starting from the value the facade already holds makes the first increment differ from
        // what the view shows.
        lane->value = KxUpdater::instance()->getOvenCurrentRealTemp(board->position());
        mLanes.push_back(std::move(lane));
    }
    // Set before any thread starts and cleared only after all are joined, because shown() writes
    // through it.
    mpSamples = &samples;
    mbAbort = false;
    mFinished = 0;
    QEventLoop loop;
    std::vector<std::thread> boardThreads;
    std::random_device seeds;
    for (const auto& lane : mLanes)
        boardThreads.emplace_back(&StatusToQmlMeter::changeRepeatedly, this, std::ref(*lane), changes, seeds(),
                                  std::ref(loop));
    loop.exec();
    for (std::thread& thread : boardThreads)
        thread.join();
    mpSamples = nullptr;
    // False if any lane timed out or failed to push.
    return !mbAbort;
}

// Called from the view's binding on the GUI thread.
void StatusToQmlMeter::shown(int oven, int temperature)
{
    const SteadyClock::time_point now = SteadyClock::now();
    std::lock_guard<std::mutex> guard(mMutex);
    for (const auto& lane : mLanes) {
        // Stale or repeated displays, and displays for other ovens, leave the lane pending and add
        // no sample.
        if (lane->board->position() != oven || !lane->pending || lane->expected != temperature)
            continue;
        lane->pending = false;
        mpSamples->add(std::chrono::duration<double, std::milli>(now - lane->writtenAt).count());
        // Wakes every lane's thread; each one rechecks its own pending flag.
        mShown.notify_all();
    }
}

// The last board to finish ends the event loop.
void StatusToQmlMeter::changeRepeatedly(Lane& lane, std::size_t changes, unsigned seed, QEventLoop& loop)
{
    std::mt19937 random(seed);
    // Delays from 0 up to one poll period less a microsecond, e.g. 0 to 99999 µs for a 100 ms
    // poll, so changes land on random poll phases.
    std::uniform_int_distribution<int> phaseUs(0, miPollMs * 1000 - 1);
    for (std::size_t change = 0; change < changes; ++change) {
        std::this_thread::sleep_for(std::chrono::microseconds(phaseUs(random)));
        if (!changeOnce(lane))
            break;
    }
    std::lock_guard<std::mutex> guard(mMutex);
    // The count is kept under the mutex so exactly one thread, the last, asks the loop to quit;
    // queued because the loop lives on another thread.
    if (++mFinished == mLanes.size())
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
}

bool StatusToQmlMeter::changeOnce(Lane& lane)
{
    // The board receives ten times the value that the view is expected to report.
    const int value = ++lane.value;
    const bool written = lane.board->push(value * 10, [this, &lane, value] {
        std::lock_guard<std::mutex> guard(mMutex);
        lane.expected = value;
        lane.writtenAt = SteadyClock::now();
        lane.pending = true;
    });
    std::unique_lock<std::mutex> lock(mMutex);
    const auto limit = std::chrono::milliseconds(mciShownWithinPolls * miPollMs);
    // wait_for returns the predicate's value, so a timeout without display is false; a wake caused
    // by another lane's abort also fails here.
    if (written && mShown.wait_for(lock, limit, [&] { return !lane.pending || mbAbort; }) && !mbAbort)
        return true;
    mbAbort = true;
    mShown.notify_all();
    return false;
}

} // namespace bench
