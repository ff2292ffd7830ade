#pragma once

// Program-time functions: integer times in seconds from temperature
// differences and gradients in degrees Celsius per minute. A ramp over a
// temperature difference D at gradient G takes D x 60 / G seconds. The steps
// run in single precision where the firing programs' times were always
// computed so, which decides the rounding of the results. A result beyond the
// range of int is saturated; a result that is not a number reads as 0.

// total - (first + second), or 0 when that is negative.
int calcTimeLeft(int total, int first, int second);

// The ramp time from fromTemp to toTemp, rounded half away from zero through
// a single-precision quotient; 0 for a gradient of 0.
int calcRampTime(int toTemp, int fromTemp, float gradient);

// The same computation as calcRampTime, for the program rules and the
// interface-box curve.
int calcGradientTime(int toTemp, int fromTemp, float gradient);

// The ramp time truncated toward zero and capped at limit; 0 for a gradient
// of 0.
int calcRampTimeLimited(int toTemp, int fromTemp, int limit, float gradient);

// The temperature a ramp from fromTemp reaches after seconds, capped at
// limitTemp.
int calcRampEndTemp(int fromTemp, int seconds, int limitTemp, float gradient);

// What is left of total after used and the ramp from fromTemp to toTemp, or
// 0 when nothing is left.
int calcTimeAfterRamp(int total, int used, int toTemp, int fromTemp, float gradient);

// vacTime - heatTime + the ramp from fromTemp to toTemp, or 0 when that is
// negative (note the order fromTemp, toTemp).
int calcTimeWithRamp(int vacTime, int heatTime, int fromTemp, int toTemp, float gradient);

// total - calcTimeWithRamp(vacTime, heatTime, fromTemp, toTemp, gradient);
// not limited at 0.
int calcTimeBeforeRamp(int total, int vacTime, int toTemp, int fromTemp, float gradient, int heatTime);
