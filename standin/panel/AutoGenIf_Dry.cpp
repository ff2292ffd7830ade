/*
 * Wraps a "Dry" program object and reads its pre-dry temperature, giving 50 when the object holds
 * no number there.
 */
#include "standin/panel/AutoGenIf_Dry.h"

AutoGenIf_Dry::AutoGenIf_Dry(const QJsonObject& curve, QObject* parent)
    : QObject(parent)
    , AutoGenCommonBase(curve)
{}

void AutoGenIf_Dry::readCurveObject(QJsonObject& out) const
{
    out = data();
}

int AutoGenIf_Dry::getMaterialListProgramDryProcessPreDryTemp() const
{
    return intAt(QStringLiteral("Process/PreDry/Temp"), 50);
}
