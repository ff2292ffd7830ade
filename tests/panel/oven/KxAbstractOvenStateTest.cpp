// Events on every state class: 6015 (an oven software update starts) only in
// the ready, standby, init and error states; 6001 and 6002 everywhere.

#include "panel/oven/KxAbstractOvenState.h"

#include "panel/oven/KxOvenEvent.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/panel/oven/OvenStateFactory.h"
#include "tests/panel/oven/QStringPrinter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using paneltest::FakeOvenStateSource;
using paneltest::OvenStateFactory;

// The class that follows the event, empty when it is not handled.
QString afterEvent(const QString& stateClass, int type)
{
    // Each call makes a fresh state on machine 0, so no earlier event can leak into the result.
    std::unique_ptr<KxAbstractOvenState> state(
        OvenStateFactory::create(stateClass, KxOvenStatemachine::getInstance(0)));
    KxOvenEvent event(type);
    const bool handled = state->handleEvent(&event);
    // handleEvent's result must agree with whether nextState moved off the state.
    EXPECT_EQ(handled, state->nextState() != state.get()) << stateClass.toStdString() << " " << type;
    if (!handled)
        return QString();
    // The successor is heap-allocated and owned by the caller, so it is freed here.
    std::unique_ptr<KxAbstractOvenState> next(state->nextState());
    return QLatin1String(next->metaObject()->className());
}

TEST(KxAbstractOvenStateTest, UpdateEventOnlyInReadyStandbyInitAndErrorStates)
{
    FakeOvenStateSource source;
    const QStringList taking = {"KxReadyOvenState", "KxStandbyOvenState", "KxInitOvenState", "KxErrorOvenState"};
    const QStringList all = OvenStateFactory::classNames();
    // The exact count makes a class added to the factory fail until this test is reconsidered.
    ASSERT_EQ(all.size(), 17);
    for (const QString& stateClass : all) {
        const QString expected = taking.contains(stateClass) ? "KxUpdateOvenState" : QString();
        EXPECT_EQ(afterEvent(stateClass, KxOvenEvent::StartUpdate), expected) << stateClass.toStdString();
    }
}

TEST(KxAbstractOvenStateTest, ErrorAndShutdownEventsInEveryStateOthersIgnored)
{
    FakeOvenStateSource source;
    for (const QString& stateClass : OvenStateFactory::classNames()) {
        EXPECT_EQ(afterEvent(stateClass, KxOvenEvent::GoError), "KxErrorOvenState") << stateClass.toStdString();
        EXPECT_EQ(afterEvent(stateClass, KxOvenEvent::GoShutdown), "KxShutdownOvenState") << stateClass.toStdString();
        // Neighbours of the handled codes, so that no range check accepts them.
        for (int type : {1000, 6000, 6003, 6016, 6099})
            EXPECT_EQ(afterEvent(stateClass, type), QString()) << stateClass.toStdString() << " " << type;
    }
}

} // namespace
