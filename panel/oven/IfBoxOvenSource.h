#pragma once

#include <QVariantMap>

// What the interface box reads of the ovens, per oven number 0 to 3, named
// like the facade operations that provide it. The box's status thread reads
// it too, so an implementation must be safe to read from another thread
// (the facade's getters take the connections' record locks).
class IfBoxOvenSource
{
public:
    virtual ~IfBoxOvenSource();

    // The core state; 5 (SHUTDOWN) for a missing oven.
    virtual int getOvenMainState(int oven) = 0;
    // The facade's oven type (3 and 6 are the ovens the box leaves out).
    virtual int getOvenType(int oven) = 0;
    virtual int getOvenPressure(int oven) = 0;
    virtual int getOvenPressureDesired(int oven) = 0;
    virtual int getOvenRemainingVacTime(int oven) = 0;
    // The evacuation time; -1 for an oven that is not connected.
    virtual int getOvenEvacTimes(int oven) = 0;

    // The oven's running-program map (empty without a program); read on
    // the GUI thread only.
    virtual QVariantMap getRunningProgram(int oven) = 0;

    // The installed instance; while none is installed, one that reads the
    // oven objects' value source and the state machines' source (both the
    // facade) or, without them, every oven as missing.
    static IfBoxOvenSource& instance();
    // The caller keeps ownership; nullptr uninstalls.
    static void setInstance(IfBoxOvenSource* source);
};
