#pragma once

#include "panel/oven/KxOvenStateSource.h"

#include <QPair>
#include <QStringList>

#include <array>
#include <functional>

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
    void emitConnectedOvenChaged() override;
    QVector<QVariantMap> getRunningPrograms() override { return runningPrograms; }

    int getOvenLiftPos(int oven) override { return liftPos[oven]; }
    int getAverageCompression(int oven) override { return averageCompression[oven]; }
    int ovenLiftDown(int oven) override { return record("ovenLiftDown", oven); }
    int ovenLiftStop(int oven) override { return record("ovenLiftStop", oven); }
    int stopHeating(int oven) override { return record("stopHeating", oven); }
    void setRunningProgram(int oven, const QVariantMap& program) override;
    int heatStopIntervalMs() override { return heatStopInterval; }

    std::array<int, 4> mainState;
    std::array<int, 4> lastError;
    QVector<QVariantMap> runningPrograms;
    QVector<int> publishedTypes;
    int connectedSignals;

    std::array<int, 4> liftPos;
    std::array<int, 4> averageCompression;
    int heatStopInterval;
    // The commands sent, as "<operation> <oven>", in order.
    QStringList commands;
    // Every setRunningProgram, in order (oven, map).
    QVector<QPair<int, QVariantMap>> programsSet;
    // Called at every emitConnectedOvenChaged and setRunningProgram, so a
    // test can see their order.
    std::function<void(const QString&)> onCall;

private:
    int record(const char* operation, int oven);
};

} // namespace paneltest
