/*
 * Wraps a "Sinter" program object and reads its phase-1 heat start temperature, its pre-dry start
 * temperature and its pre-dry switch, with the presets 200, 100 and false.
 */
#include "standin/panel/AutoGenIf_Sinter.h"

AutoGenIf_Sinter::AutoGenIf_Sinter(const QJsonObject& curve, QObject* parent)
    : QObject(parent)
    , AutoGenCommonBase(curve)
{}

void AutoGenIf_Sinter::readCurveObject(QJsonObject& out) const
{
    out = data();
}

int AutoGenIf_Sinter::getMaterialListProgramSinterProcessPhase1HeatStartTemp() const
{
    return intAt(QStringLiteral("Process/Phase1/Heat/StartTemp"), 200);
}

int AutoGenIf_Sinter::getMaterialListProgramSinterProcessPreDryStartTemp() const
{
    return intAt(QStringLiteral("Process/PreDry/StartTemp"), 100);
}

bool AutoGenIf_Sinter::getMaterialListProgramSinterProcessPreDryEnabled() const
{
    // Only a JSON true or false counts; a number 1 or a string "true" gives the preset false.
    return boolAt(QStringLiteral("Process/PreDryEnabled"), false);
}
