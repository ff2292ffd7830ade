/*
 * Records what the state machines ask of the oven facade. Each command becomes a text line in
 * commands; each program change is kept both in order and per oven; and onCall hears of each event
 * as it happens. The constructor gives every oven the missing values and installs the fake, and
 * the destructor removes it.
 */
#include "tests/panel/oven/FakeOvenStateSource.h"

namespace paneltest {

// Four empty program maps, a heat-stop interval of 300000 ms, and all request flags and phase
// values zero.
FakeOvenStateSource::FakeOvenStateSource()
    : mainState{5, 5, 5, 5}
    , lastError{-1, -1, -1, -1}
    , runningPrograms(4)
    , connectedSignals(0)
    , liftPos{0, 0, 0, 0}
    , averageCompression{0, 0, 0, 0}
    , heatStopInterval(300000)
    , vacuumStart{}
    , floodingStart{}
    , fastCoolDownStart{}
    , fastCoolDownStop{}
    , phaseNumber{}
    , elapsedSectionTime{}
    , startTempReached{}
{
    KxOvenStateSource::setInstance(this);
}

FakeOvenStateSource::~FakeOvenStateSource()
{
    KxOvenStateSource::setInstance(nullptr);
}

void FakeOvenStateSource::emitConnectedOvenChaged()
{
    ++connectedSignals;
    if (onCall)
        onCall(QStringLiteral("emitConnectedOvenChaged"));
}

void FakeOvenStateSource::setRunningProgram(int oven, const QVariantMap& program)
{
    // Both stores are updated before onCall runs, so a callback already sees the new program.
    programsSet.append(qMakePair(oven, program));
    runningPrograms[oven] = program;
    if (onCall)
        onCall(QStringLiteral("setRunningProgram"));
}

int FakeOvenStateSource::setProgWaitTime(int oven, int seconds)
{
    // The wait time gets its own format with both numbers.
    record(QStringLiteral("setProgWaitTime %1 %2").arg(oven).arg(seconds));
    return 1;
}

// Every recorded command returns 1, so callers always see success.
int FakeOvenStateSource::record(const char* operation, int oven)
{
    record(QStringLiteral("%1 %2").arg(QLatin1String(operation)).arg(oven));
    return 1;
}

void FakeOvenStateSource::record(const QString& command)
{
    commands.append(command);
    if (onCall)
        onCall(command);
}

} // namespace paneltest
