/*
 * Builds a CoreComManager on service "0" with the given timing, then initialises and starts it so
 * tests can connect fake boards to its bound port. The static helpers poll a condition every 5 ms
 * up to a deadline and count this process's threads. connect() combines both: it attaches the
 * board, then waits for its connection to appear in the slot.
 */
#include "tests/panel/LinkBench.h"
#include "tests/support/HangBound.h"

#include "panel/CBrx2Core.h"

#include <chrono>
#include <dirent.h>
#include <thread>

LinkBench::LinkBench(const CoreLinkTiming& timing)
    : mManager(std::make_unique<CoreComManager>(CoreLinkConfig{"0"}, timing))
{
    mManager->init(4);
    mManager->start();
}

LinkBench::~LinkBench() = default;

CoreLinkTiming LinkBench::shrunkTiming()
{
    CoreLinkTiming timing;
    timing.listenerWaitMs = 20;
    timing.receiveWaitMs = testsupport::hangBoundMs();
    timing.sendWaitStepMs = 2;
    timing.sendTimeoutMs = 300;
    timing.renumberWaitMs = 50;
    return timing;
}

bool LinkBench::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before the deadline, so a condition that is already true passes
    // even with a timeout of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int LinkBench::threadCount()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        // Skips "." and "..", so each remaining entry is one thread.
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(tasks);
    return count;
}

CoreComManager::Connection LinkBench::connect(testsupport::FakeOvenBoard& board, unsigned slot)
{
    if (!board.connect(port()))
        return nullptr;
    CoreComManager::Connection connection;
    // The wait's result is ignored: on time-out the last getCore result is returned, which is
    // null.
    waitUntil(
        [&] {
            connection = mManager->getCore(slot);
            return connection != nullptr;
        },
        testsupport::hangBoundMs());
    return connection;
}
