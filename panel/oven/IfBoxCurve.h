#pragma once

#include <QVariantMap>

#include <vector>

// One point of the vacuum curve the interface box is told in advance:
// pressure, start in seconds from the program start, duration in seconds.
struct IfBoxCurvePoint
{
    int pressure;
    int start;
    int duration;
};

// The vacuum curve of a running program (the facade's running-program map:
// one key, the kind name, whose value is the program's data). Values are
// read by the program data's key paths below the kind; a missing key takes
// its default, a value that does not convert reads 0.
class IfBoxCurve
{
public:
    // The points of a single, double or press program (up to three; none
    // when the program has no vacuum); false, leaving points alone, for an
    // empty map and every other kind.
    static bool Compute(const QVariantMap& program, std::vector<IfBoxCurvePoint>& points);

private:
    static void Single(const QVariantMap& data, std::vector<IfBoxCurvePoint>& points);
    static void Double(const QVariantMap& data, std::vector<IfBoxCurvePoint>& points);
    static void Press(const QVariantMap& data, std::vector<IfBoxCurvePoint>& points);
};
