// The burn state chosen from an oven's running-program map, as the ready,
// standby and init states choose it when the oven runs a program.

#include "panel/oven/KxBurnStateChoice.h"

#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/panel/oven/OvenStateFactory.h"
#include "tests/panel/oven/QStringPrinter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using paneltest::FakeOvenStateSource;
using paneltest::OvenStateFactory;

// Only the keys matter for the choice; each value is a minimal program map.
QVariantMap programMap(const QStringList& kinds)
{
    QVariantMap map;
    for (const QString& kind : kinds)
        map.insert(kind, QVariantMap{{"name", "program"}});
    return map;
}

TEST(KxBurnStateChoiceTest, KindNamesAreComparedExactly)
{
    const struct
    {
        const char* kind;
        const char* state; // empty: none
    } cases[] = {
        {"Single", "KxBurnOvenState"},
        {"Press", "KxBurnPressOvenState"},
        {"Double", "KxBurnDualOvenState"},
        {"Dry", "KxBurnSprintOvenState"},
        {"Sinter", "KxBurnSinterOvenState"},
        {"sinter", ""},
        {"", ""},
        {"Single ", ""},
    };
    // create returns null for names it does not know, which the unique_ptr holds safely.
    for (const auto& entry : cases) {
        std::unique_ptr<KxAbstractOvenState> state(
            KxBurnStateChoice::create(entry.kind, KxOvenStatemachine::getInstance(0)));
        EXPECT_EQ(state ? QString(state->metaObject()->className()) : QString(), QString(entry.state)) << entry.kind;
    }
}

TEST(KxBurnStateChoiceTest, StatesChooseFromTheRunningProgramMap)
{
    FakeOvenStateSource source;
    // The ready state chooses for core states 3 and 4, but the init state chooses only for 3.
    const struct
    {
        const char* state;
        int coreState;
        QStringList kinds;
        const char* next; // empty: stays
    } cases[] = {
        {"KxReadyOvenState", 4, {"Sinter"}, "KxBurnSinterOvenState"},
        {"KxReadyOvenState", 4, {"sinter"}, ""},
        {"KxReadyOvenState", 4, {}, ""},
        {"KxReadyOvenState", 4, {"Single", "Dry"}, "KxBurnSprintOvenState"},
        {"KxReadyOvenState", 3, {"Double"}, "KxBurnDualOvenState"},
        {"KxStandbyOvenState", 4, {}, ""},
        {"KxStandbyOvenState", 4, {"Sinter"}, "KxBurnSinterOvenState"},
        {"KxInitOvenState", 3, {"Dry"}, "KxBurnSprintOvenState"},
        {"KxInitOvenState", 3, {"dry"}, ""},
        {"KxInitOvenState", 4, {"Press"}, ""},
    };
    // The same oven index is used for the core state, the program and the machine, so the choice
    // reads this oven's data.
    const int oven = 3;
    for (const auto& entry : cases) {
        source.mainState[oven] = entry.coreState;
        source.runningPrograms[oven] = programMap(entry.kinds);
        std::unique_ptr<KxAbstractOvenState> state(
            OvenStateFactory::create(entry.state, KxOvenStatemachine::getInstance(oven)));
        state->poll();
        std::unique_ptr<KxAbstractOvenState> next;
        // Only a new state is owned here; a state that stays is already held by `state`.
        if (state->nextState() != state.get())
            next.reset(state->nextState());
        EXPECT_EQ(next ? QString(next->metaObject()->className()) : QString(), QString(entry.next))
            << entry.state << " " << entry.coreState << " " << entry.kinds.join(',').toStdString();
    }
}

TEST(KxBurnStateChoiceTest, OtherOvensProgramIsNotUsed)
{
    FakeOvenStateSource source;
    // Only oven 0 has a program. Oven 1 runs (core state 4) with an empty map and must stay ready.
    source.runningPrograms[0] = programMap({"Single"});
    source.mainState[1] = 4;
    std::unique_ptr<KxAbstractOvenState> state(
        OvenStateFactory::create("KxReadyOvenState", KxOvenStatemachine::getInstance(1)));
    state->poll();
    EXPECT_EQ(state->nextState(), state.get());
}

} // namespace
