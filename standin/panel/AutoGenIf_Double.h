#pragma once

#include "standin/panel/AutoGenCommonBase.h"

#include <QObject>

// Stand-in for the generated kind object of a "Double" program (double firing): over the
// kind's whole program object (the value of the "Double" member of a program
// element). It offers the start temperature that a start checks, with the
// kind's presets where the object has no value.
class AutoGenIf_Double : public QObject, public AutoGenCommonBase
{
    Q_OBJECT
    Q_PROPERTY(int materialListProgramDoubleProcessPreDryTempP1 READ getMaterialListProgramDoubleProcessPreDryTempP1)

public:
    explicit AutoGenIf_Double(const QJsonObject& curve, QObject* parent = nullptr);

    // Fills out with the kind's whole program object.
    void readCurveObject(QJsonObject& out) const;

    int getMaterialListProgramDoubleProcessPreDryTempP1() const;
};
