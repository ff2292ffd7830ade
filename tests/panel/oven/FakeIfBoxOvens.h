#pragma once

#include "panel/oven/IfBoxOvenSource.h"

#include <mutex>

// The oven values the interface box reads, per oven, safe to read from the
// box's thread. Every oven starts missing. It makes itself the installed
// source while it exists.
class FakeIfBoxOvens : public IfBoxOvenSource
{
public:
    struct Values
    {
        int state = 5;
        int type = 1;
        int pressure = 0;
        int desired = 0;
        int vacTime = 0;
        int evacTime = -1;
    };

    FakeIfBoxOvens();
    ~FakeIfBoxOvens() override;

    void set(int oven, const Values& values);
    void setProgram(int oven, const QVariantMap& program) { m_programs[oven] = program; }

    int getOvenMainState(int oven) override { return value(oven).state; }
    int getOvenType(int oven) override { return value(oven).type; }
    int getOvenPressure(int oven) override { return value(oven).pressure; }
    int getOvenPressureDesired(int oven) override { return value(oven).desired; }
    int getOvenRemainingVacTime(int oven) override { return value(oven).vacTime; }
    int getOvenEvacTimes(int oven) override { return value(oven).evacTime; }
    // Written and read on the test's thread only, as the driver reads it
    // inside a request.
    QVariantMap getRunningProgram(int oven) override { return m_programs[oven]; }

private:
    Values value(int oven);

    std::mutex m_mutex;
    Values m_values[4];
    QVariantMap m_programs[4];
};
