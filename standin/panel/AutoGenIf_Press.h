#pragma once

#include "standin/panel/AutoGenCommonBase.h"

#include <QObject>

// Stand-in for the generated kind object of a "Press" program (press firing): over the
// kind's whole program object (the value of the "Press" member of a program
// element). It offers the start temperature that a start checks, with the
// kind's presets where the object has no value.
class AutoGenIf_Press : public QObject, public AutoGenCommonBase
{
    Q_OBJECT
    Q_PROPERTY(int materialListProgramPressProcessHeatStartTemp READ getMaterialListProgramPressProcessHeatStartTemp)

public:
    explicit AutoGenIf_Press(const QJsonObject& curve, QObject* parent = nullptr);

    // Fills out with the kind's whole program object.
    void readCurveObject(QJsonObject& out) const;

    int getMaterialListProgramPressProcessHeatStartTemp() const;
};
