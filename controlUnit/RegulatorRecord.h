#pragma once

#include <cstdint>

// One set of PID parameters from the control-unit file together with the
// running state of the regulator built from it.
struct RegulatorRecord
{
    // Smoothing steps and the hold compensation
    // F(t) = a0 + a1 * (t - timeBeg) + a2 * (t - timeBeg)^2 for t in
    // [timeBeg..timeEnd], bounded to [bottomLimit..topLimit], with the offset
    // tOffset. Filled for hold regulators only; the control unit keeps it for
    // the program runner.
    struct Smoothing
    {
        std::uint32_t smoothingSteps = 0;
        std::int32_t timeBeg = 0;
        std::int32_t timeEnd = 0;
        double a0 = 0.0;
        double a1 = 0.0;
        double a2 = 0.0;
        double bottomLimit = 0.0;
        double topLimit = 0.0;
        double tOffset = 0.0;

        bool hasCompensation() const;
        // "<prefix>COMPENSATION F(t) : ..." as an information line.
        void printCompensation(const char* prefix) const;
    };

    static constexpr int mciNameSize = 16;

    double Kp = 0.0;
    double Ki = 0.0;
    double Kd = 0.0;
    double Ta = 0.0;
    double w = 0.0;
    double x = 0.0;
    double e = 0.0;
    double ePrev = 0.0;
    double y = 0.0;
    double eSum = 0.0;
    double eo = 0.0;
    double eoPrev = 0.0;
    double yo = 0.0;
    double eSumLow = 0.0;
    double eSumHigh = 0.0;
    double eSumInit = 0.0;
    double yLimLo = 0.0;
    double yLimHi = 0.0;
    std::int32_t tempLow = 0;
    std::int32_t tempHigh = 0;
    bool standby = false;
    bool hold = false;
    bool gradient = false;
    std::int32_t phaseType = -1;
    std::int32_t index = 0;
    char name[mciNameSize] = {};
    Smoothing smoothing;

    // The "@@@ REGULATOR CONTROL SET" block with the compensation line.
    void printControlSet() const;
    // The one-line summary of the regulator lists.
    void printSummary() const;
};
