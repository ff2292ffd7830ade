// The child process of a test: forked only while the parent's other threads
// sleep, and seen to end without a wait.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using testsupport::ChildProcess;

// A thread that runs for a while and then sleeps until it is let go.
class BriefWorker
{
public:
    explicit BriefWorker(std::chrono::milliseconds runFor)
        : m_thread([this, runFor] { work(runFor); })
    {
        while (!m_started)
            std::this_thread::yield();
    }
    ~BriefWorker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_letGo = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    std::atomic<bool> m_running{true};

private:
    void work(std::chrono::milliseconds runFor)
    {
        const auto end = std::chrono::steady_clock::now() + runFor;
        m_started = true;
        while (std::chrono::steady_clock::now() < end) {
        }
        m_running = false;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_letGo; });
    }

    std::atomic<bool> m_started{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_letGo = false;
    std::thread m_thread;
};

// A thread caught running at the fork (in the allocator, say) would be
// running for good in the child's copy of memory.
TEST(ChildProcessTest, ForksOnceTheOtherThreadsSleep)
{
    BriefWorker worker(std::chrono::milliseconds(300));

    const platform::ProcessResult result = ChildProcess::run([&] { return worker.m_running ? 1 : 0; }, 60000);

    EXPECT_EQ(result.exitCode, 0);
}

TEST(ChildProcessTest, EndedReapsTheChildAndKeepsItsResult)
{
    ChildProcess child([] {
        std::puts("done");
        return 7;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!child.ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    ASSERT_TRUE(child.ended());
    const platform::ProcessResult result = child.kill(SIGKILL);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.output, "done\n");
}

} // namespace
