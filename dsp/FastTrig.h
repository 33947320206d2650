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
    const auto y2 = y * y;
    return y * (T (6.283185482f) + y2 * (T (-41.34166336f) + y2 * (T (81.60105133f) + y2 * (T (-76.54979706f) + y2 * T (39.53669357f)))));
}

using dsp::clampOrdered;

// x less its nearest integer, in [-1/2, 1/2]. Adding and removing 1.5·2^23 rounds to an integer in
// the default rounding mode (strict float semantics; -ffast-math would fold the two away); the
// clamp is std::clamp's max (lo, ·) then min (hi, ·), which keeps a NaN and bounds a huge input.
template <typename T>
LANTERN_FORCE_INLINE T fractionOfCycle (T x) noexcept
{
    const T shifter (12582912.0f);
    const auto nearest = (x + shifter) - shifter;
    return laneMin (T (0.5f), laneMax (T (-0.5f), x - nearest));
}

// The quarter-cycle arguments: cos(2π·r) = sin(2π·(1/4 - |r|)), and sin(2π·r) = sin(2π·(1/2 - r)),
// which folds |r| into the quarter cycle without rounding the small arguments, where the sine is
// steepest.
template <typename T>
LANTERN_FORCE_INLINE T cosineArgument (T r) noexcept
{
    return T (0.25f) - laneAbs (r);
}

template <typename T>
LANTERN_FORCE_INLINE T sineArgument (T r) noexcept
{
    const auto a = laneAbs (r);
    return laneWithSignOf (laneSelect (a > T (0.25f), T (0.5f) - a, a), r);
}

// Lane by lane a cosine or a sine of x as the flags say (a float takes the first flag). Every lane
// does the float's operations in the same order, so the results agree bit for bit.
template <bool sine0, bool sine1 = sine0, bool sine2 = sine0, bool sine3 = sine0, typename T>
LANTERN_FORCE_INLINE T cyclesLanes (T x) noexcept
{
    const auto r = fractionOfCycle (x);
    T y (0.0f);
    if constexpr (std::is_same_v<T, float> || (sine0 == sine1 && sine0 == sine2 && sine0 == sine3))
    {
        if constexpr (sine0)
            y = sineArgument (r);
        else
            y = cosineArgument (r);
    }
    else
    {
        // Compared at run time, so that the compiler keeps one blend instead of splitting lanes.
        const T sineLanes (sine0 ? -1.0f : 0.0f, sine1 ? -1.0f : 0.0f, sine2 ? -1.0f : 0.0f, sine3 ? -1.0f : 0.0f);
        y = laneSelect (sineLanes < T (0.0f), sineArgument (r), cosineArgument (r));
    }
    return laneMin (T (1.0f), laneMax (T (-1.0f), sineOfQuarterCycles (y)));
}
} // namespace fasttrig

// Always inlined: a call costs more than the function, and the oscillators read it in every sample.
LANTERN_FORCE_INLINE float cosCycles (float x) noexcept { return fasttrig::cyclesLanes<false> (x); }
LANTERN_FORCE_INLINE float sinCycles (float x) noexcept { return fasttrig::cyclesLanes<true> (x); }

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
