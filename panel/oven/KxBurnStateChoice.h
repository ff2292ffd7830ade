#pragma once

#include <QString>

class KxAbstractOvenState;
class KxOvenStatemachine;

// The burn state of a program kind: "Single", "Press", "Double", "Dry" or
// "Sinter", compared exactly.
class KxBurnStateChoice
{
public:
    // A new burn state for the machine; nullptr for any other name.
    static KxAbstractOvenState* create(const QString& kind, KxOvenStatemachine* machine);
};
