// The heat state: its heat phase moved by the events 6060 and 6061 and the
// lift position, the lift and preheating commands of its events, and the
// repeating timer that ends the preheating once the lift was sent down.

#include "panel/oven/KxHeatOvenState.h"

#include "panel/DebugHelper.h"
#include "panel/oven/KxOvenEvent.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "platform/SystemPaths.h"
#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

using paneltest::FakeOvenStateSource;

// Oven index of the machine under test; the stored-program file checked later carries it as
// storedProgram02.json.
constexpr int mciOven = 2;
// Core state that SetUp and poll() write by default, under which the heat state stays, as
// StaysHeatingWithoutEvents shows.
constexpr int mciPreheat = 7;

class KxHeatOvenStateTest : public ::testing::Test
{
protected:
    // A lift position of 40 is not 0, so polls do not count lift steps until a test moves the lift
    // down. enter() runs before each test body.
    void SetUp() override
    {
        platform::SystemPaths::setRoot(m_root.path());
        m_source.mainState[mciOven] = mciPreheat;
        m_source.liftPos[mciOven] = 40;
        m_state.reset(new KxHeatOvenState(KxOvenStatemachine::getInstance(mciOven)));
        m_state->enter();
    }
    // The next state is deleted only when it is a different object; when it equals m_state, the
    // unique_ptr already owns it. The last test also calls TearDown and SetUp by hand for each
    // case.
    void TearDown() override
    {
        if (m_state->nextState() != m_state.get())
            delete m_state->nextState();
        platform::SystemPaths::setRoot(QString());
    }

    // The event lives on the stack, and the result is true when the state handled it.
    bool send(int type)
    {
        KxOvenEvent event(type);
        return m_state->handleEvent(&event);
    }
    void poll(int coreState = mciPreheat)
    {
        m_source.mainState[mciOven] = coreState;
        m_state->poll();
    }
    // Requires a non-null next state; it names the state's own class when it stays.
    QString next() const { return QLatin1String(m_state->nextState()->metaObject()->className()); }

    testsupport::TempDir m_root;
    FakeOvenStateSource m_source;
    std::unique_ptr<KxHeatOvenState> m_state;
};

TEST_F(KxHeatOvenStateTest, StaysHeatingWithoutEvents)
{
    for (int poll = 0; poll < 10; ++poll)
        this->poll();
    EXPECT_EQ(m_state->heatPhase(), 0);
    EXPECT_TRUE(m_source.commands.isEmpty());
    EXPECT_EQ(m_state->nextState(), m_state.get());
}

// With the flag on, each poll writes one line naming the current phase, "Heating" for phase 0 and
// "LiftOpening" for phase 2. Sending the event itself writes nothing.
TEST_F(KxHeatOvenStateTest, DebugLinesOfTheHeatPhaseOnlyWithTheDebugFlag)
{
    testsupport::QtMessageCapture messages;
    DebugHelper::instance()->setDebuggingActivated(false);
    poll();
    EXPECT_TRUE(messages.messages().isEmpty());

    DebugHelper::instance()->setDebuggingActivated(true);
    poll();
    send(KxOvenEvent::LiftOpen);
    poll();
    DebugHelper::instance()->setDebuggingActivated(false);
    EXPECT_EQ(messages.messages(), (QStringList{"Heating", "LiftOpening"}));
}

TEST_F(KxHeatOvenStateTest, LiftOpenEventSendsLiftDownStartsTheTimerAndOpensTheLift)
{
    EXPECT_TRUE(send(KxOvenEvent::LiftOpen));
    // The command carries the oven index, here 2.
    EXPECT_EQ(m_source.commands, QStringList{"ovenLiftDown 2"});
    EXPECT_TRUE(m_state->isStopTimerActive());
    EXPECT_EQ(m_state->heatPhase(), 2);

    // The lift is still on its way: the phase stays.
    poll();
    poll();
    EXPECT_EQ(m_state->heatPhase(), 2);

    // The first poll with the lift at 0 counts the first step (-1 to 0).
    m_source.liftPos[mciOven] = 0;
    poll();
    EXPECT_EQ(m_state->heatPhase(), 3);
    // Reaching phase 3 neither switches the state nor sends another command.
    EXPECT_EQ(m_state->nextState(), m_state.get());
    EXPECT_EQ(m_source.commands, QStringList{"ovenLiftDown 2"});
}

TEST_F(KxHeatOvenStateTest, LiftOpenedEventStepsTowardsOpenOnEveryFourthStep)
{
    // From phase 0, one LiftOpened sets phase 3 at once. Only from lift opening does it need four
    // events.
    EXPECT_TRUE(send(KxOvenEvent::LiftOpened));
    EXPECT_EQ(m_state->heatPhase(), 3);

    // Back to lift opening: steps 1 to 3 keep the phase, step 4 sets it.
    send(KxOvenEvent::LiftOpen);
    for (int step = 1; step <= 3; ++step) {
        send(KxOvenEvent::LiftOpened);
        EXPECT_EQ(m_state->heatPhase(), 2) << step;
    }
    send(KxOvenEvent::LiftOpened);
    EXPECT_EQ(m_state->heatPhase(), 3);
}

TEST_F(KxHeatOvenStateTest, LiftStopStopHeatingAndTempReachedEvents)
{
    const struct
    {
        int type;
        QStringList commands;
    } cases[] = {
        {KxOvenEvent::LiftStop, {"ovenLiftStop 2"}},
        {KxOvenEvent::StopHeating, {"stopHeating 2"}},
        {KxOvenEvent::TempReached, {}},
    };
    // After each of the three events the phase is 0, the stop timer is inactive and the state
    // stays; the commands are cleared first, so each case sees only its own.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.type);
        m_source.commands.clear();
        EXPECT_TRUE(send(entry.type));
        EXPECT_EQ(m_source.commands, entry.commands);
        EXPECT_EQ(m_state->heatPhase(), 0);
        EXPECT_FALSE(m_state->isStopTimerActive());
        EXPECT_EQ(m_state->nextState(), m_state.get());
    }
    // Other events still reach the common handling.
    EXPECT_FALSE(send(6099));
    EXPECT_TRUE(send(KxOvenEvent::GoError));
    EXPECT_EQ(next(), "KxErrorOvenState");
}

TEST_F(KxHeatOvenStateTest, TimerEndsThePreheatingRepeatedly)
{
    // A short interval lets the repeating timer fire twice well within the hang bound.
    m_source.heatStopInterval = 20;
    send(KxOvenEvent::LiftOpen);
    QElapsedTimer clock;
    clock.start();
    // Pumps events until two stopHeating commands arrive or the hang bound passes. Each wait
    // blocks for up to 50 ms.
    while (m_source.commands.count("stopHeating 2") < 2 && clock.elapsed() < testsupport::hangBoundMs())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(m_source.commands.count("stopHeating 2"), 2);
    // The lift command comes before any timer shot.
    EXPECT_EQ(m_source.commands.first(), "ovenLiftDown 2");

    // Leaving the state stops the timer at once.
    m_state->exit();
    EXPECT_FALSE(m_state->isStopTimerActive());
}

// With the lift at 0, core states 0 and 4 still count the lift step (phase 3) before switching,
// while 2 and 5 switch with phase 2.
TEST_F(KxHeatOvenStateTest, ReadyAndRunStillTakeTheStepErrorAndShutdownDoNot)
{
    const struct
    {
        int coreState;
        const char* next;
        int phase;
    } cases[] = {{0, "KxReadyOvenState", 3},
                 {4, "KxBurnPressOvenState", 3},
                 {2, "KxErrorOvenState", 2},
                 {5, "KxShutdownOvenState", 2}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.coreState);
        TearDown();
        SetUp();
        // The stored file is written again for every case, because an earlier case may have
        // deleted it.
        ASSERT_TRUE(m_root.write("ovendata/log/storedProgram02.json", "{}"));
        send(KxOvenEvent::LiftOpen);
        m_source.liftPos[mciOven] = 0;
        poll(entry.coreState);
        EXPECT_EQ(next(), entry.next);
        EXPECT_EQ(m_state->heatPhase(), entry.phase);
        // The stored program goes when the preheating ends or fails.
        const bool deleted = entry.coreState == 0 || entry.coreState == 2;
        EXPECT_EQ(m_root.exists("ovendata/log/storedProgram02.json"), !deleted);
    }
}

} // namespace
