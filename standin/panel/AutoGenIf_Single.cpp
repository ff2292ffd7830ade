/*
 * Wraps a "Single" program object and reads its pre-dry temperature P1, giving 500 when the object
 * holds no number there.
 */
#include "standin/panel/AutoGenIf_Single.h"

AutoGenIf_Single::AutoGenIf_Single(const QJsonObject& curve, QObject* parent)
    : QObject(parent)
    , AutoGenCommonBase(curve)
{}

void AutoGenIf_Single::readCurveObject(QJsonObject& out) const
{
    out = data();
}

int AutoGenIf_Single::getMaterialListProgramSingleProcessPreDryTempP1() const
{
    return intAt(QStringLiteral("Process/PreDry/TempP1"), 500);
}
