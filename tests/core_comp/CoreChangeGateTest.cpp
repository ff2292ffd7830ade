/*
 * Tests how the gate orders work handed in through runOrDefer against holders of its Guard. With
 * no holder, the work runs at once. The holder's own thread runs its work, and opens nested
 * guards, without waiting. Work from another thread returns at once, and the holder later runs it
 * on its own thread when its outermost guard leaves. Under contention every handed-in item runs,
 * and no two items overlap.
 */
#include "core_comp/CoreChangeGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using OZR_BRX2::CoreChangeGate;

TEST(CoreChangeGateTest, HandedInWorkRunsAtOnceWhenTheGateIsFree)
{
    CoreChangeGate gate;
    bool ran = false;
    gate.runOrDefer([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(CoreChangeGateTest, TheHolderRunsItsOwnWorkNested)
{
    CoreChangeGate gate;
    CoreChangeGate::Guard guard(gate);
    bool ran = false;
    gate.runOrDefer([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// Work of another thread neither waits for the holder nor runs inside the
// holder's change: the holder runs it when it leaves.
TEST(CoreChangeGateTest, WorkOfAnotherThreadFollowsTheHoldersChange)
{
    CoreChangeGate gate;
    std::vector<std::string> order;
    std::thread::id ranOn;
    {
        CoreChangeGate::Guard guard(gate);
        std::thread device([&] {
            gate.runOrDefer([&] {
                order.push_back("device");
                ranOn = std::this_thread::get_id();
            });
        });
        device.join();
        // The holder's own work still runs at once, ahead of the device work that was handed in
        // earlier.
        gate.runOrDefer([&] { order.push_back("own"); });
        {
            // A nested guard on the holder's thread does not block on the gate it already holds.
            CoreChangeGate::Guard nested(gate);
            order.push_back("nested");
        }
        // The device work has not run yet: it waits for the outermost guard, not for the nested
        // one.
        EXPECT_EQ(order, (std::vector<std::string>{"own", "nested"}));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"own", "nested", "device"}));
    // The deferred work ran on the holder's thread, not on the device thread that handed it in.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(CoreChangeGateTest, NoHandedInWorkIsLostUnderContention)
{
    CoreChangeGate gate;
    std::atomic<int> done{0};
    // inside counts work bodies running at the same moment; any value other than 1 on entry means
    // two bodies overlapped.
    int inside = 0;
    int overlaps = 0;
    const auto work = [&] {
        if (++inside != 1)
            ++overlaps;
        --inside;
        ++done;
    };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 2000; ++round) {
                // Threads 0 and 2 hold the guard, and threads 1 and 3 hand work in, so deferred
                // work meets held changes; 4 threads of 2000 rounds give the 8000 checked below.
                if (thread % 2 == 0) {
                    CoreChangeGate::Guard guard(gate);
                    work();
                } else {
                    gate.runOrDefer(work);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done, 8000);
    EXPECT_EQ(overlaps, 0);
}

} // namespace
