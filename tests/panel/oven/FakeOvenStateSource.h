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

    int getOvenVacuumStart(int oven) override { return vacuumStart[oven]; }
    int getOvenFloodingStart(int oven) override { return floodingStart[oven]; }
    int getOvenFastCoolDownStart(int oven) override { return fastCoolDownStart[oven]; }
    int getOvenFastCoolDownStop(int oven) override { return fastCoolDownStop[oven]; }
    int startVacuum(int oven) override { return record("startVacuum", oven); }
    int startFlooding(int oven) override { return record("startFlooding", oven); }
    int startFastCoolDown(int oven) override { return record("startFastCoolDown", oven); }
    int stopFastCoolDown(int oven) override { return record("stopFastCoolDown", oven); }
    int getOvenCurrentPhaseNumber(int oven) override { return phaseNumber[oven]; }
    int getOvenElapsedSectionTime(int oven) override { return elapsedSectionTime[oven]; }
    int getOvenStartTempReached(int oven) override { return startTempReached[oven]; }
    int setProgWaitTime(int oven, int seconds) override;

    std::array<int, 4> mainState;
    std::array<int, 4> lastError;
    QVector<QVariantMap> runningPrograms;
    QVector<int> publishedTypes;
    int connectedSignals;

    std::array<int, 4> liftPos;
    std::array<int, 4> averageCompression;
    int heatStopInterval;
    // The request flags of the interface box, all 0 at first.
    std::array<int, 4> vacuumStart;
    std::array<int, 4> floodingStart;
    std::array<int, 4> fastCoolDownStart;
    std::array<int, 4> fastCoolDownStop;
    std::array<int, 4> phaseNumber;
    std::array<int, 4> elapsedSectionTime;
    std::array<int, 4> startTempReached;
    // The commands sent, as "<operation> <oven>" (the wait time as
    // "setProgWaitTime <oven> <seconds>"), in order.
    QStringList commands;
    // Every setRunningProgram, in order (oven, map).
    QVector<QPair<int, QVariantMap>> programsSet;
    // Called at every emitConnectedOvenChaged and setRunningProgram, and
    // with the text of every command, so a test can see their order.
    std::function<void(const QString&)> onCall;

private:
    int record(const char* operation, int oven);
    void record(const QString& command);
};

} // namespace paneltest
