#pragma once

#include "panel/oven/KxOvenStateSource.h"

#include <array>

namespace paneltest {

// Plays the per-oven facade for the state machines; installed while it
// exists. Every oven starts missing (core state 5, last error -1).
class FakeOvenStateSource : public KxOvenStateSource
{
public:
    FakeOvenStateSource();
    ~FakeOvenStateSource() override;

    int getOvenMainState(int oven) override { return mainState[oven]; }
    int getOvenLastError(int oven) override { return lastError[oven]; }
    void publishOvenType(int oven) override { publishedTypes.append(oven); }
    void emitConnectedOvenChaged() override { ++connectedSignals; }
    QVector<QVariantMap> getRunningPrograms() override { return runningPrograms; }

    std::array<int, 4> mainState;
    std::array<int, 4> lastError;
    QVector<QVariantMap> runningPrograms;
    QVector<int> publishedTypes;
    int connectedSignals;
};

} // namespace paneltest
