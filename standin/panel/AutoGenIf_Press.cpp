/*
 * Wraps a "Press" program object and reads its heat start temperature, giving 700 when the object
 * holds no number there.
 */
#include "standin/panel/AutoGenIf_Press.h"

AutoGenIf_Press::AutoGenIf_Press(const QJsonObject& curve, QObject* parent)
    : QObject(parent)
    , AutoGenCommonBase(curve)
{}

void AutoGenIf_Press::readCurveObject(QJsonObject& out) const
{
    out = data();
}

int AutoGenIf_Press::getMaterialListProgramPressProcessHeatStartTemp() const
{
    return intAt(QStringLiteral("Process/Heat/StartTemp"), 700);
}
