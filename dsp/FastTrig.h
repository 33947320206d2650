#pragma once

#include "dsp/FastMath.h"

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
// T is float or Float4.
template <typename T>
LANTERN_FORCE_INLINE T sineOfQuarterCycles (T y) noexcept
{
    // Constants loaded whole: built from scalars, a four-lane constant that finds no register is
    // rebuilt at every use.
    static constexpr LaneConstant c1 (6.283185482f), c3 (-41.34166336f), c5 (81.60105133f), c7 (-76.54979706f),
                                  c9 (39.53669357f);
    const auto y2 = y * y;
    return y * (c1.get<T>() + y2 * (c3.get<T>() + y2 * (c5.get<T>() + y2 * (c7.get<T>() + y2 * c9.get<T>()))));
}

using dsp::clampOrdered;

inline float nearestInteger (float x) noexcept
{
    // Adding and removing 1.5·2^23 leaves x rounded to an integer in the default rounding mode
    // (strict float semantics; -ffast-math would fold the two away).
    constexpr float shifter = 12582912.0f;
    return (x + shifter) - shifter;
}
} // namespace fasttrig

// Always inlined: a call costs more than the function, and the oscillators read it in every sample.
LANTERN_FORCE_INLINE float cosCycles (float x) noexcept
{
    const auto r = fasttrig::clampOrdered (x - fasttrig::nearestInteger (x), -0.5f, 0.5f);
    return fasttrig::clampOrdered (fasttrig::sineOfQuarterCycles (0.25f - std::abs (r)), -1.0f, 1.0f);
}

LANTERN_FORCE_INLINE float sinCycles (float x) noexcept
{
    // sin(2π·r) = sin(2π·(1/2 - r)) folds |r| into the quarter cycle without rounding the small
    // arguments, where the sine is steepest.
    const auto r = fasttrig::clampOrdered (x - fasttrig::nearestInteger (x), -0.5f, 0.5f);
    const auto a = std::abs (r);
    const auto y = std::copysign (a > 0.25f ? 0.5f - a : a, r);
    return fasttrig::clampOrdered (fasttrig::sineOfQuarterCycles (y), -1.0f, 1.0f);
}

namespace fasttrig
{
// Lane by lane a cosine or a sine of x as the flags say. Each lane does the scalar function's
// operations in the same order (min/max ordered to match std::clamp, NaN included), so every
// result is bit for bit that of cosCycles or sinCycles.
template <bool sine0, bool sine1, bool sine2, bool sine3>
LANTERN_FORCE_INLINE Float4 cyclesLanes (Float4 x) noexcept
{
    static constexpr LaneConstant shifter (12582912.0f);
    static constexpr LaneConstant half (0.5f), minusHalf (-0.5f);
    static constexpr LaneConstant quarter (0.25f);
    static constexpr LaneConstant one (1.0f), minusOne (-1.0f);

    const auto nearest = (x + shifter.get<Float4>()) - shifter.get<Float4>();
    // std::clamp (v, lo, hi) is v < lo ? lo : hi < v ? hi : v: max (lo, v), then min (hi, ·).
    const auto r = laneMin (half.get<Float4>(), laneMax (minusHalf.get<Float4>(), x - nearest));
    const auto a = laneAbs (r);

    auto y = quarter.get<Float4>() - a;
    if constexpr (sine0 || sine1 || sine2 || sine3)
    {
        const auto folded = a > quarter.get<Float4>();
        const auto sine = laneWithSignOf (laneSelect (folded, half.get<Float4>() - a, a), r);
        if constexpr (sine0 && sine1 && sine2 && sine3)
        {
            y = sine;
        }
        else
        {
            // Compared at run time, so that the compiler keeps one blend instead of splitting lanes.
            static constexpr LaneConstant sineLanes (sine0 ? -1.0f : 0.0f, sine1 ? -1.0f : 0.0f, sine2 ? -1.0f : 0.0f, sine3 ? -1.0f : 0.0f);
            y = laneSelect (sineLanes.get<Float4>() < Float4 (0.0f), sine, y);
        }
    }

    return laneMin (one.get<Float4>(), laneMax (minusOne.get<Float4>(), sineOfQuarterCycles (y)));
}
} // namespace fasttrig

// Two of the above in one register, lane by lane a cosine or a sine as the flags say: the morph of
// an oscillator reads two waveforms at once. Both results are bit for bit those of cosCycles and
// sinCycles.
template <bool firstIsSine, bool secondIsSine>
inline void cyclesPair (float x0, float x1, float& y0, float& y1) noexcept
{
    const auto v = fasttrig::cyclesLanes<firstIsSine, secondIsSine, false, false> (Float4::pair (x0, x1));
    y0 = v.lane0();
    y1 = v.lane1();
}

// Four at once: the two waveforms of a morph in each of a stereo pair of oscillators.
template <bool sine0, bool sine1, bool sine2, bool sine3>
inline void cyclesQuad (float x0, float x1, float x2, float x3, float (&y)[4]) noexcept
{
    fasttrig::cyclesLanes<sine0, sine1, sine2, sine3> (Float4 (x0, x1, x2, x3)).store (y);
}

// Four values in a row, all cosines or all sines: a run of one oscillator's samples. Bit for bit
// cosCycles or sinCycles of each.
template <bool sine>
LANTERN_FORCE_INLINE Float4 cyclesOfFour (Float4 x) noexcept
{
    return fasttrig::cyclesLanes<sine, sine, sine, sine> (x);
}
} // namespace lantern::dsp
