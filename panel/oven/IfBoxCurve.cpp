/*
 * Turns a program into the vacuum points the interface box takes, each a pressure, a start and a
 * duration. Compute picks Single, Double or Press by the program's kind and hands over that kind's
 * settings, which valueAt reads by path with a default for each missing one. Start times add up
 * phase durations and the times from calcRampTime and calcGradientTime.
 */
#include "panel/oven/IfBoxCurve.h"

#include "panel/ProgramTime.h"

#include <QStringList>

namespace {

// The int at a '/'-separated path through nested maps; fallback when a key
// is missing, 0 when the value does not convert.
int valueAt(const QVariantMap& data, const QString& path, int fallback)
{
    // A step through a value that is no map finds no key and yields the fallback;
    // "Process/Heat/Temp" takes data["Process"]["Heat"]["Temp"].
    QVariant value = data;
    for (const QString& key : path.split(QLatin1Char('/'))) {
        const QVariantMap map = value.toMap();
        const auto found = map.constFind(key);
        if (found == map.constEnd())
            return fallback;
        value = found.value();
    }
    return value.toInt();
}

} // namespace

bool IfBoxCurve::Compute(const QVariantMap& program, std::vector<IfBoxCurvePoint>& points)
{
    if (program.isEmpty())
        return false;
    // QVariantMap is sorted by key, so only the alphabetically first kind counts and any other key
    // is ignored; an unknown kind returns false and leaves points as they were.
    const QString kind = program.firstKey();
    const QVariantMap data = program.first().toMap();
    if (kind == QLatin1String("Single"))
        Single(data, points);
    else if (kind == QLatin1String("Double"))
        Double(data, points);
    else if (kind == QLatin1String("Press"))
        Press(data, points);
    else
        return false;
    return true;
}

void IfBoxCurve::Single(const QVariantMap& data, std::vector<IfBoxCurvePoint>& points)
{
    // The heating ramps from the last pre-drying step's temperature.
    const int preDryTemp = valueAt(data, QStringLiteral("Process/PreDry/TempP3"), 500);
    const int preDryDuration = valueAt(data, QStringLiteral("Process/PreDry/Duration"), 360);
    const int preVacDuration = valueAt(data, QStringLiteral("Process/PreDry/PreVacuum/Duration"), 0);
    const int preVacPressure = valueAt(data, QStringLiteral("Process/PreDry/PreVacuum/Pressure"), 100);
    const int gradient = valueAt(data, QStringLiteral("Process/Heat/Gradient"), 60);
    const int heatPressure = valueAt(data, QStringLiteral("Process/Heat/Pressure"), 100);
    const int heatTemp = valueAt(data, QStringLiteral("Process/Heat/Temp"), 500);
    const int heatVacDuration = valueAt(data, QStringLiteral("Process/Heat/VacDuration"), 360);
    // A phase with zero vacuum duration adds no point; with all defaults only the heat point
    // remains, starting at 360 plus the ramp from 500 to 500.
    points.clear();
    if (preVacDuration > 0)
        points.push_back({preVacPressure, preDryDuration, preVacDuration});
    if (heatVacDuration > 0)
        points.push_back(
            {heatPressure,
             preDryDuration + preVacDuration + calcRampTime(heatTemp, preDryTemp, static_cast<float>(gradient)),
             heatVacDuration});
}

void IfBoxCurve::Double(const QVariantMap& data, std::vector<IfBoxCurvePoint>& points)
{
    const int preDryDuration = valueAt(data, QStringLiteral("Process/PreDry/Duration"), 360);
    const int preVacDuration = valueAt(data, QStringLiteral("Process/PreDry/PreVacuum/Duration"), 0);
    const int preVacPressure = valueAt(data, QStringLiteral("Process/PreDry/PreVacuum/Pressure"), 100);
    const int gradient = valueAt(data, QStringLiteral("Process/Heat/Gradient"), 60);
    const int startTemp = valueAt(data, QStringLiteral("Process/Heat/StartTemp"), 403);
    const int heatPressure = valueAt(data, QStringLiteral("Process/Heat/Pressure"), 100);
    const int heatTemp = valueAt(data, QStringLiteral("Process/Heat/Temp"), 500);
    const int heatVacDuration = valueAt(data, QStringLiteral("Process/Heat/VacDuration"), 360);
    const int burnTemp = valueAt(data, QStringLiteral("Process/Burn/Temp"), 820);
    const int burnDuration = valueAt(data, QStringLiteral("Process/Burn/Duration"), 10);
    const int gradient2 = valueAt(data, QStringLiteral("Process/Phase2/Heat/Gradient"), 30);
    const int pressure2 = valueAt(data, QStringLiteral("Process/Phase2/Heat/Pressure"), 100);
    const int temp2 = valueAt(data, QStringLiteral("Process/Phase2/Heat/Temp"), 820);
    const int vacDuration2 = valueAt(data, QStringLiteral("Process/Phase2/Heat/VacDuration"), 460);
    points.clear();
    if (preVacDuration >= 1)
        points.push_back({preVacPressure, preDryDuration, preVacDuration});
    if (heatVacDuration >= 1)
        points.push_back(
            {heatPressure,
             preVacDuration + preDryDuration + calcRampTime(heatTemp, startTemp, static_cast<float>(gradient)),
             heatVacDuration});
    // The phase-two start adds the gradient time from the heat temperature to the burn
    // temperature, the burn hold and the ramp to the phase-two temperature, but not the heat
    // vacuum duration. With defaults two points result, as the pre-vacuum duration is 0.
    if (vacDuration2 > 0)
        points.push_back({pressure2,
                          preVacDuration + preDryDuration +
                              calcGradientTime(burnTemp, heatTemp, static_cast<float>(gradient)) + burnDuration +
                              calcRampTime(temp2, burnTemp, static_cast<float>(gradient2)),
                          vacDuration2});
}

void IfBoxCurve::Press(const QVariantMap& data, std::vector<IfBoxCurvePoint>& points)
{
    points.clear();
    // Press always yields exactly one point, at pressure 100 from start 0 and lasting the heat
    // plus the burn duration: 360 + 180 = 540 by default. BuildCurve therefore never finds it
    // empty.
    points.push_back({100, 0,
                      valueAt(data, QStringLiteral("Process/Heat/Duration"), 360) +
                          valueAt(data, QStringLiteral("Process/Burn/Duration"), 180)});
}
