#pragma once

#include "standin/panel/AutoGenCommonBase.h"

#include <QObject>

// Stand-in for the generated kind object of a "Single" program (single firing): over the
// kind's whole program object (the value of the "Single" member of a program
// element). It offers the start temperature that a start checks, with the
// kind's presets where the object has no value.
class AutoGenIf_Single : public QObject, public AutoGenCommonBase
{
    Q_OBJECT
    Q_PROPERTY(int materialListProgramSingleProcessPreDryTempP1 READ getMaterialListProgramSingleProcessPreDryTempP1)

public:
    explicit AutoGenIf_Single(const QJsonObject& curve, QObject* parent = nullptr);

    // Fills out with the kind's whole program object.
    void readCurveObject(QJsonObject& out) const;

    int getMaterialListProgramSingleProcessPreDryTempP1() const;
};
