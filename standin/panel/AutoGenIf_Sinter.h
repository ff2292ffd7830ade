#pragma once

#include "standin/panel/AutoGenCommonBase.h"

#include <QObject>

// Stand-in for the generated kind object of a "Sinter" program (sintering): over the
// kind's whole program object (the value of the "Sinter" member of a program
// element). It offers the start temperatures that a start checks, with the
// kind's presets where the object has no value.
class AutoGenIf_Sinter : public QObject, public AutoGenCommonBase
{
    Q_OBJECT
    Q_PROPERTY(int materialListProgramSinterProcessPhase1HeatStartTemp READ
                   getMaterialListProgramSinterProcessPhase1HeatStartTemp)
    Q_PROPERTY(
        int materialListProgramSinterProcessPreDryStartTemp READ getMaterialListProgramSinterProcessPreDryStartTemp)
    Q_PROPERTY(bool materialListProgramSinterProcessPreDryEnabled READ getMaterialListProgramSinterProcessPreDryEnabled)

public:
    explicit AutoGenIf_Sinter(const QJsonObject& curve, QObject* parent = nullptr);

    // Fills out with the kind's whole program object.
    void readCurveObject(QJsonObject& out) const;

    int getMaterialListProgramSinterProcessPhase1HeatStartTemp() const;
    int getMaterialListProgramSinterProcessPreDryStartTemp() const;
    bool getMaterialListProgramSinterProcessPreDryEnabled() const;
};
