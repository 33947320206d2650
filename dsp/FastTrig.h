#pragma once

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
// Cosine and sine of an angle given in cycles: cosCycles (x) = cos(2π·x). The oscillators hold
// their phase in cycles, so reducing to one cycle is a subtraction of the nearest integer (exact
// for |x| < 2^22) instead of the π-based reduction the library functions need.
//
// cos(2π·r) for |r| <= 1/2 equals sin(2π·(1/4 - |r|)), whose argument lies in [-1/4, 1/4]; there
// a degree-9 odd polynomial fitted by the Remez exchange (absolute error 3.4e-9) stands in for the
// sine, its coefficients then nudged by a few float steps to the smallest error after rounding.
// Against the double-precision functions the maximum absolute error of both is 1.6e-7 for
// |x| < 2^22, where the reduction is exact (std::cos (twoPi * x) is off by up to 2.6e-5 at
// |x| = 64, from rounding the product). Every finite input gives a finite result in [-1, 1]:
// beyond 2^22 the reduction is clamped, and a float that large holds no fraction of a cycle.
namespace fasttrig
{
inline float sineOfQuarterCycles (float y) noexcept
{
    const auto y2 = y * y;
    return y * (6.283185482f + y2 * (-41.34166336f + y2 * (81.60105133f + y2 * (-76.54979706f + y2 * 39.53669357f))));
}

inline float nearestInteger (float x) noexcept
{
    // Adding and removing 1.5·2^23 leaves x rounded to an integer in the default rounding mode
    // (strict float semantics; -ffast-math would fold the two away).
    constexpr float shifter = 12582912.0f;
    return (x + shifter) - shifter;
}
} // namespace fasttrig

inline float cosCycles (float x) noexcept
{
    const auto r = std::clamp (x - fasttrig::nearestInteger (x), -0.5f, 0.5f);
    return std::clamp (fasttrig::sineOfQuarterCycles (0.25f - std::abs (r)), -1.0f, 1.0f);
}

inline float sinCycles (float x) noexcept
{
    // sin(2π·r) = sin(2π·(1/2 - r)) folds |r| into the quarter cycle without rounding the small
    // arguments, where the sine is steepest.
    const auto r = std::clamp (x - fasttrig::nearestInteger (x), -0.5f, 0.5f);
    const auto a = std::abs (r);
    const auto y = std::copysign (a > 0.25f ? 0.5f - a : a, r);
    return std::clamp (fasttrig::sineOfQuarterCycles (y), -1.0f, 1.0f);
}
} // namespace lantern::dsp
