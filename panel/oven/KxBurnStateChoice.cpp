/*
 * Maps a program kind name to a factory by a linear, exact, case-sensitive search of a fixed
 * table. Each factory allocates a new burn state for the machine.
 */
#include "panel/oven/KxBurnStateChoice.h"

#include "panel/oven/KxBurnDualOvenState.h"
#include "panel/oven/KxBurnOvenState.h"
#include "panel/oven/KxBurnPressOvenState.h"
#include "panel/oven/KxBurnSinterOvenState.h"
#include "panel/oven/KxBurnSprintOvenState.h"

namespace {

template <class State> KxAbstractOvenState* make(KxOvenStatemachine* machine)
{
    return new State(machine);
}

struct Kind
{
    const char* name;
    KxAbstractOvenState* (*create)(KxOvenStatemachine*);
};

// "Dry" maps to the sprint state and "Double" to the dual state; a name matching none yields
// nullptr.
const Kind mcKinds[] = {
    {"Single", &make<KxBurnOvenState>},       {"Press", &make<KxBurnPressOvenState>},
    {"Double", &make<KxBurnDualOvenState>},   {"Dry", &make<KxBurnSprintOvenState>},
    {"Sinter", &make<KxBurnSinterOvenState>},
};

} // namespace

KxAbstractOvenState* KxBurnStateChoice::create(const QString& kind, KxOvenStatemachine* machine)
{
    for (const Kind& entry : mcKinds) {
        if (kind == QLatin1String(entry.name))
            return entry.create(machine);
    }
    return nullptr;
}
