#pragma once

#include <QVariantMap>
#include <QVector>

// What the oven state machines read of an oven and ask of it, per oven
// index 0 to 3. The per-oven facade implements it; the machines reach it
// through the process-wide instance.
class KxOvenStateSource
{
public:
    virtual ~KxOvenStateSource();

    // The core state byte of the oven's last status record; 5 (SHUTDOWN)
    // for a missing oven or one whose connection is not ready.
    virtual int getOvenMainState(int oven) = 0;
    // The oven's last-error byte; -1 for an oven that is not connected.
    virtual int getOvenLastError(int oven) = 0;
    // Copies the oven's type into the data model.
    virtual void publishOvenType(int oven) = 0;
    // Announces that an oven's connection or state has changed.
    virtual void emitConnectedOvenChaged() = 0;
    // The running-program map of each oven index (one key, the program
    // kind name; empty when no program was started).
    virtual QVector<QVariantMap> getRunningPrograms() = 0;

    // Firing and preheating: what the burn, heat and shutdown states read
    // and send.
    // The lift position in percent; 0 for an oven that is not connected.
    virtual int getOvenLiftPos(int oven) = 0;
    // The averaged press force of a press oven; 0 while it cannot be read.
    virtual int getAverageCompression(int oven) = 0;
    // Lift down (command 1), lift stop (command 2) and the end of a press
    // oven's preheating (command 25); the facade's error-code results.
    virtual int ovenLiftDown(int oven) = 0;
    virtual int ovenLiftStop(int oven) = 0;
    virtual int stopHeating(int oven) = 0;
    // Makes the map the oven's running program.
    virtual void setRunningProgram(int oven, const QVariantMap& program) = 0;
    // The pace at which the heat state ends the preheating once the lift
    // opened, in ms.
    virtual int heatStopIntervalMs() = 0;

    // The interface box's exchanges: the oven's request flags (1 requested,
    // 255 not connected) and the commands that answer them.
    virtual int getOvenVacuumStart(int oven) = 0;
    virtual int getOvenFloodingStart(int oven) = 0;
    virtual int getOvenFastCoolDownStart(int oven) = 0;
    virtual int getOvenFastCoolDownStop(int oven) = 0;
    // Vacuum start (command 40), flooding (command 38), fast cool-down start
    // and stop (commands 41 and 42); the facade's error-code results.
    virtual int startVacuum(int oven) = 0;
    virtual int startFlooding(int oven) = 0;
    virtual int startFastCoolDown(int oven) = 0;
    virtual int stopFastCoolDown(int oven) = 0;
    // The running program's phase number and the seconds elapsed in it.
    virtual int getOvenCurrentPhaseNumber(int oven) = 0;
    virtual int getOvenElapsedSectionTime(int oven) = 0;
    // The start-temperature-reached flag; 255 for an oven that is not
    // connected.
    virtual int getOvenStartTempReached(int oven) = 0;
    // Tells the oven how long to wait for the box (command 39), in seconds.
    virtual int setProgWaitTime(int oven, int seconds) = 0;

    // The installed instance; while none is installed, one that reads every
    // oven as missing.
    static KxOvenStateSource& instance();
    // The caller keeps ownership; nullptr uninstalls.
    static void setInstance(KxOvenStateSource* source);
};
