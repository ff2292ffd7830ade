/*
 * Tests that IfBoxCurve::Compute turns a running-program map into (pressure, start, duration)
 * points for the Single, Double and Press kinds. For any other top-level key, or for no key at
 * all, it must return false and leave the output vector untouched. The program helper builds each
 * map by splitting '/'-separated paths and nesting QVariantMaps through setAt, so a case lists
 * only the values it sets. Every case starts from a sentinel point {1, 2, 3}, which shows whether
 * Compute replaced the vector's contents or left them alone.
 */
#include "panel/oven/IfBoxCurve.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>
#include <vector>

// Field-by-field equality used by EXPECT_EQ on point vectors; all three fields must match.
bool operator==(const IfBoxCurvePoint& a, const IfBoxCurvePoint& b)
{
    return a.pressure == b.pressure && a.start == b.start && a.duration == b.duration;
}

// Lets gtest show a failing point as (pressure, start, duration) instead of its raw bytes.
void PrintTo(const IfBoxCurvePoint& point, std::ostream* out)
{
    *out << "(" << point.pressure << ", " << point.start << ", " << point.duration << ")";
}

namespace {

using Values = std::vector<std::pair<QString, QVariant>>;

// Sets value at the '/'-separated path below map, creating the maps between.
void setAt(QVariantMap& map, const QStringList& path, const QVariant& value)
{
    // The last segment takes the value and overwrites any entry of the same name.
    if (path.size() == 1) {
        map[path.front()] = value;
        return;
    }
    // The inner map sits inside a QVariant by value, so it is copied out, changed and written
    // back. A missing entry or a non-map entry starts as an empty map.
    QVariantMap inner = map.value(path.front()).toMap();
    setAt(inner, path.mid(1), value);
    map[path.front()] = inner;
}

// A running-program map of the kind with the values below its data.
QVariantMap program(const QString& kind, const Values& values)
{
    // Example: "Process/Heat/Temp" and "Process/Heat/Gradient" end up side by side in one
    // {Process: {Heat: {...}}} map.
    QVariantMap data;
    for (const auto& value : values)
        setAt(data, value.first.split(QLatin1Char('/')), value.second);
    // The kind is the single top-level key that wraps the data.
    return QVariantMap{{kind, data}};
}

TEST(IfBoxCurveTest, ComputesThePointsOfEachKind)
{
    const struct
    {
        const char* name;
        QVariantMap program;
        std::vector<IfBoxCurvePoint> points;
    } cases[] = {
        {"single without pre-vacuum", program("Single", {{"Process/PreDry/PreVacuum/Duration", 0}}), {{100, 360, 360}}},
        {"single with pre-vacuum",
         program("Single", {{"Process/PreDry/PreVacuum/Duration", 120},
                            {"Process/PreDry/PreVacuum/Pressure", 50},
                            {"Process/PreDry/Duration", 300},
                            {"Process/PreDry/TempP3", 400},
                            {"Process/Heat/Temp", 700},
                            {"Process/Heat/Gradient", 50.0},
                            {"Process/Heat/Pressure", 80},
                            {"Process/Heat/VacDuration", 240}}),
         {{50, 300, 120}, {80, 780, 240}}},
        {"single gradient 0",
         program("Single", {{"Process/Heat/Temp", 700}, {"Process/Heat/Gradient", 0}}),
         {{100, 360, 360}}},
        {"single without vacuum", program("Single", {{"Process/Heat/VacDuration", 0}}), {}},
        {"value that does not convert", program("Single", {{"Process/Heat/VacDuration", "many"}}), {}},
        {"double defaults", program("Double", {}), {{100, 457, 360}, {100, 690, 460}}},
        {"double second phase",
         program("Double", {{"Process/Heat/VacDuration", 0},
                            {"Process/Phase2/Heat/Temp", 880},
                            {"Process/Phase2/Heat/Gradient", 60.0},
                            {"Process/Phase2/Heat/Pressure", 70}}),
         {{70, 750, 460}}},
        {"press defaults", program("Press", {}), {{100, 0, 540}}},
        {"press durations",
         program("Press", {{"Process/Heat/Duration", 100}, {"Process/Burn/Duration", 20}}),
         {{100, 0, 120}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No expected vector contains {1, 2, 3}. A passing case therefore shows that Compute
        // dropped the old contents, even where it yields no points.
        std::vector<IfBoxCurvePoint> points{{1, 2, 3}};
        // A recognised kind returns true even when it produces no points, as in the no-vacuum and
        // unconvertible-value cases.
        EXPECT_TRUE(IfBoxCurve::Compute(c.program, points));
        EXPECT_EQ(points, c.points);
    }
}

TEST(IfBoxCurveTest, OtherKindsLeaveThePointsAlone)
{
    // Lower-case "single" is here to show that kind names are compared case-sensitively.
    const QVariantMap cases[] = {
        QVariantMap(),
        program("Dry", {}),
        program("Sinter", {}),
        program("single", {}),
    };
    for (const auto& c : cases) {
        std::vector<IfBoxCurvePoint> points{{1, 2, 3}};
        // firstKey on an empty map is not valid, hence the isEmpty guard when naming the failing
        // case.
        EXPECT_FALSE(IfBoxCurve::Compute(c, points)) << (c.isEmpty() ? QString() : c.firstKey()).toStdString();
        EXPECT_EQ(points, (std::vector<IfBoxCurvePoint>{{1, 2, 3}}));
    }
}

} // namespace
