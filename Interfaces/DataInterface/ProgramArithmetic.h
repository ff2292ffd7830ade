#pragma once

// The arithmetic of the program checks. Temperatures and durations are
// integers, gradients (degrees per minute) doubles; every conversion runs in
// the precision the firing programs were always computed in, which decides
// the rounding of the results, so each function states its casts. A
// temperature difference times 60 is exact and then taken in single
// precision. Results beyond the range of int are saturated; a result that is
// not a number reads as 0.
namespace ProgramArithmetic {

// The gradient of a ramp over delta in duration seconds: the single-precision
// quotient, widened.
double gradientFromDuration(int delta, int duration);

// The duration of a ramp over delta at gradient: the single-precision
// quotient truncated toward zero (Dry, Press, Single).
int durationFromGradientTruncating(int delta, double gradient);

// The same quotient widened, plus 0.5, truncated toward zero (Double and the
// heating stages of Sinter).
int durationFromGradientRounding(int delta, double gradient);

// A Sinter cooling stage: delta and gradient in single precision, the
// quotient in double precision and rounded to single, then widened, plus
// 0.5, truncated toward zero.
int durationFromGradientSinterCooling(int delta, double gradient);

// The tests of a gradient, on its single-precision value.
bool isPositiveGradient(double gradient);
bool isZeroGradient(double gradient);

// What a stage of gradient changes the temperature over minimumDuration
// seconds, in double precision.
double changeOverMinimumTime(int minimumDuration, double gradient);

// a - b and a + b, saturated to the range of int, so that values far out of
// their limits still compare as they would in exact arithmetic.
int minus(int a, int b);
int plus(int a, int b);

// value truncated toward zero.
int truncated(double value);

// calcGradientTime with the gradient in single precision: the ramp from
// vacuumTemp up to burnTemp, rounded.
int rampTime(int burnTemp, int vacuumTemp, double gradient);

} // namespace ProgramArithmetic
