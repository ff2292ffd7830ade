// The press burn state's running step: an averaged press force outside -10
// to 10 records the panel's error 1001 once per entry of the state.

#include "panel/oven/KxBurnPressOvenState.h"

#include "panel/oven/KxErrorManager.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/oven/FakeOvenStateSource.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using paneltest::FakeOvenStateSource;

// mciRun is the core state the press burn state treats as a running step.
constexpr int mciOven = 1;
constexpr int mciRun = 4;
constexpr int mciNoCode = 0;

std::unique_ptr<KxBurnPressOvenState> enteredPressState()
{
    // enter() comes before poll, because the one-time force check is armed by entry.
    std::unique_ptr<KxBurnPressOvenState> state(new KxBurnPressOvenState(KxOvenStatemachine::getInstance(mciOven)));
    state->enter();
    return state;
}

TEST(KxBurnPressOvenStateTest, ForceOutsideTenRecords1001OncePerEntry)
{
    FakeOvenStateSource source;
    source.mainState[mciOven] = mciRun;
    KxErrorManager* registry = KxErrorManager::instance();
    const struct
    {
        int force;
        int code;
    } cases[] = {{11, 1001}, {-11, 1001}, {10, mciNoCode}, {-10, mciNoCode}, {0, mciNoCode}, {250, 1001}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.force);
        source.averageCompression[mciOven] = entry.force;
        // Resetting to mciNoCode means only this poll can leave a code.
        registry->setError(mciOven, mciNoCode);
        std::unique_ptr<KxBurnPressOvenState> state = enteredPressState();
        state->poll();
        EXPECT_EQ(registry->getError(mciOven), entry.code);
        // The press force error is recorded without leaving the state.
        EXPECT_EQ(state->nextState(), state.get());

        // Later running steps of the same entry record nothing more.
        registry->setError(mciOven, mciNoCode);
        state->poll();
        state->poll();
        EXPECT_EQ(registry->getError(mciOven), mciNoCode);

        // A new entry checks anew.
        std::unique_ptr<KxBurnPressOvenState> again = enteredPressState();
        again->poll();
        EXPECT_EQ(registry->getError(mciOven), entry.code);
    }
}

TEST(KxBurnPressOvenStateTest, ForceCheckedOnEveryRunningStepUntilItLeavesTheRange)
{
    FakeOvenStateSource source;
    source.mainState[mciOven] = 8; // COOLING is a running step as well
    KxErrorManager* registry = KxErrorManager::instance();
    registry->setError(mciOven, mciNoCode);
    std::unique_ptr<KxBurnPressOvenState> state = enteredPressState();
    // Forces inside the range record nothing, however many steps run; the first one outside
    // records at once.
    for (int force : {0, 10, -10, 3}) {
        source.averageCompression[mciOven] = force;
        state->poll();
    }
    EXPECT_EQ(registry->getError(mciOven), mciNoCode);
    source.averageCompression[mciOven] = -11;
    state->poll();
    EXPECT_EQ(registry->getError(mciOven), 1001);
}

TEST(KxBurnPressOvenStateTest, NoCheckWhenTheFiringEnds)
{
    FakeOvenStateSource source;
    KxErrorManager* registry = KxErrorManager::instance();
    source.averageCompression[mciOven] = 50;
    // Core states 0 and 5 end the firing. The state moves on without checking the force of 50.
    for (int coreState : {0, 5}) {
        SCOPED_TRACE(coreState);
        source.mainState[mciOven] = coreState;
        registry->setError(mciOven, mciNoCode);
        std::unique_ptr<KxBurnPressOvenState> state = enteredPressState();
        state->poll();
        EXPECT_EQ(registry->getError(mciOven), mciNoCode);
        ASSERT_NE(state->nextState(), state.get());
        // The successor allocated by poll belongs to the test.
        delete state->nextState();
    }
}

} // namespace
