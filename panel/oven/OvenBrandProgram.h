#pragma once

#include "panel/oven/Oven.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

class AutoGenIf_Program;

// What starting or changing a firing takes of a program object: its kind
// name, the kind's whole program object (the kind node of its data, read by
// the curve object) and the start temperatures that are compared with the
// chamber temperature before a start. Reading first has the program write
// its edited values into its data.
class OvenBrandProgram
{
public:
    // A null program, one of no known kind or one without its kind object
    // gives an invalid result.
    explicit OvenBrandProgram(AutoGenIf_Program* program);

    bool isValid() const { return !m_kindName.isEmpty(); }
    QString kindName() const { return m_kindName; }
    // The program as the facade takes it: {kind name: program object}.
    QVariantMap facadeProgram() const;
    // Single and Double programs must not start below the chamber
    // temperature; a Sinter program compares its pre-drying start
    // temperature when pre-drying is on, else its first heating's start
    // temperature. Dry and Press programs start at any temperature.
    Oven::StartBurnIssues startIssue(int chamberTemp) const;

private:
    void readKindObject(AutoGenIf_Program& program);
    template <class Kind> void takeCurve(const AutoGenIf_Program& program, Kind& kind);

    QString m_kindName;
    QJsonObject m_programObject;
    int m_startTemp;
    bool m_preDryEnabled;
    int m_secondStartTemp;
};
