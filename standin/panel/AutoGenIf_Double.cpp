/*
 * Wraps a "Double" program object and reads its pre-dry temperature P1, giving 403 when the object
 * holds no number there.
 */
#include "standin/panel/AutoGenIf_Double.h"

AutoGenIf_Double::AutoGenIf_Double(const QJsonObject& curve, QObject* parent)
    : QObject(parent)
    , AutoGenCommonBase(curve)
{}

void AutoGenIf_Double::readCurveObject(QJsonObject& out) const
{
    out = data();
}

int AutoGenIf_Double::getMaterialListProgramDoubleProcessPreDryTempP1() const
{
    return intAt(QStringLiteral("Process/PreDry/TempP1"), 403);
}
