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
inline float sineOfQuarterCycles (float y) noexcept
{
    const auto y2 = y * y;
    return y * (6.283185482f + y2 * (-41.34166336f + y2 * (81.60105133f + y2 * (-76.54979706f + y2 * 39.53669357f))));
}

// std::clamp (v, lo, hi), written as the two selections that compile to one maxss and one minss:
// the library form becomes compares and branches. The same value for every input, NaN (handed
// through) and signed zeros included.
LANTERN_FORCE_INLINE float clampOrdered (float v, float lo, float hi) noexcept
{
#if LANTERN_FAST_MATH_SSE2 && defined(__GNUC__)
    // maxss (lo, v) is lo > v ? lo : v and minss (hi, t) is hi < t ? hi : t. In asm because the
    // compiler turns the plain selections back into branches, and the intrinsics cost two moves
    // each to clear lanes nobody reads.
    asm ("maxss %1, %0" : "+x"(lo) : "x"(v));
    asm ("minss %1, %0" : "+x"(hi) : "x"(lo));
    return hi;
#else
    const auto t = lo > v ? lo : v;
    return hi < t ? hi : t;
#endif
}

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

#if LANTERN_FAST_MATH_SSE2
namespace fasttrig
{
// sineOfQuarterCycles in each of four lanes, with the same operations in the same order.
inline __m128 sineOfQuarterCyclesLanes (__m128 y) noexcept
{
    const auto y2 = _mm_mul_ps (y, y);
    auto t = _mm_add_ps (_mm_set1_ps (-76.54979706f), _mm_mul_ps (y2, _mm_set1_ps (39.53669357f)));
    t = _mm_add_ps (_mm_set1_ps (81.60105133f), _mm_mul_ps (y2, t));
    t = _mm_add_ps (_mm_set1_ps (-41.34166336f), _mm_mul_ps (y2, t));
    t = _mm_add_ps (_mm_set1_ps (6.283185482f), _mm_mul_ps (y2, t));
    return _mm_mul_ps (y, t);
}
} // namespace fasttrig

// sinCycles in each of four lanes, bit for bit (packed IEEE arithmetic; min/max ordered to match
// std::clamp, NaN included).
inline __m128 sinCyclesLanes (__m128 x) noexcept
{
    const auto shifter = _mm_set1_ps (12582912.0f), half = _mm_set1_ps (0.5f), signBit = _mm_set1_ps (-0.0f);
    const auto nearest = _mm_sub_ps (_mm_add_ps (x, shifter), shifter);
    const auto r = _mm_min_ps (half, _mm_max_ps (_mm_set1_ps (-0.5f), _mm_sub_ps (x, nearest)));
    const auto a = _mm_andnot_ps (signBit, r);
    const auto folded = _mm_cmpgt_ps (a, _mm_set1_ps (0.25f));
    const auto magnitude = _mm_or_ps (_mm_and_ps (folded, _mm_sub_ps (half, a)), _mm_andnot_ps (folded, a));
    const auto sine = fasttrig::sineOfQuarterCyclesLanes (_mm_or_ps (magnitude, _mm_and_ps (signBit, r)));
    return _mm_min_ps (_mm_set1_ps (1.0f), _mm_max_ps (_mm_set1_ps (-1.0f), sine));
}
#endif

#if LANTERN_FAST_MATH_SSE2
namespace fasttrig
{
// Lane by lane a cosine or a sine of x as the flags say. Each lane does the scalar function's
// operations in the same order (packed IEEE arithmetic; min/max ordered to match std::clamp, NaN
// included), so every result is bit for bit that of cosCycles or sinCycles.
template <bool sine0, bool sine1, bool sine2, bool sine3>
LANTERN_FORCE_INLINE __m128 cyclesLanes (__m128 x) noexcept
{
    // Whole-register constants, each one load.
    static constexpr LaneConstant shifter (12582912.0f);
    static constexpr LaneConstant signBit (-0.0f);
    static constexpr LaneConstant half (0.5f), minusHalf (-0.5f);
    static constexpr LaneConstant quarter (0.25f);
    static constexpr LaneConstant one (1.0f), minusOne (-1.0f);

    const auto nearest = _mm_sub_ps (_mm_add_ps (x, shifter.whole()), shifter.whole());
    // std::clamp (v, lo, hi) is v < lo ? lo : hi < v ? hi : v: maxps (lo, v), then minps (hi, ·).
    const auto r = _mm_min_ps (half.whole(), _mm_max_ps (minusHalf.whole(), _mm_sub_ps (x, nearest)));
    const auto a = _mm_andnot_ps (signBit.whole(), r);

    auto y = _mm_sub_ps (quarter.whole(), a);
    if constexpr (sine0 || sine1 || sine2 || sine3)
    {
        static constexpr LaneConstant sineLanes (sine0 ? -1.0f : 0.0f, sine1 ? -1.0f : 0.0f, sine2 ? -1.0f : 0.0f, sine3 ? -1.0f : 0.0f);
        const auto lanes = _mm_cmplt_ps (sineLanes.whole(), _mm_setzero_ps());
        const auto folded = _mm_cmpgt_ps (a, quarter.whole());
        const auto magnitude = _mm_or_ps (_mm_and_ps (folded, _mm_sub_ps (half.whole(), a)), _mm_andnot_ps (folded, a));
        const auto sine = _mm_or_ps (magnitude, _mm_and_ps (signBit.whole(), r));
        y = _mm_or_ps (_mm_and_ps (lanes, sine), _mm_andnot_ps (lanes, y));
    }

    // sineOfQuarterCyclesLanes with its coefficients loaded whole as well.
    static constexpr LaneConstant c1 (6.283185482f);
    static constexpr LaneConstant c3 (-41.34166336f);
    static constexpr LaneConstant c5 (81.60105133f);
    static constexpr LaneConstant c7 (-76.54979706f);
    static constexpr LaneConstant c9 (39.53669357f);
    const auto y2 = _mm_mul_ps (y, y);
    auto t = _mm_add_ps (c7.whole(), _mm_mul_ps (y2, c9.whole()));
    t = _mm_add_ps (c5.whole(), _mm_mul_ps (y2, t));
    t = _mm_add_ps (c3.whole(), _mm_mul_ps (y2, t));
    t = _mm_add_ps (c1.whole(), _mm_mul_ps (y2, t));

    return _mm_min_ps (one.whole(), _mm_max_ps (minusOne.whole(), _mm_mul_ps (y, t)));
}
} // namespace fasttrig
#endif

// Two of the above in one register, lane by lane a cosine or a sine as the flags say: the morph of
// an oscillator reads two waveforms at once. Both results are bit for bit those of cosCycles and
// sinCycles.
template <bool firstIsSine, bool secondIsSine>
inline void cyclesPair (float x0, float x1, float& y0, float& y1) noexcept
{
#if LANTERN_FAST_MATH_SSE2
    const auto v = fasttrig::cyclesLanes<firstIsSine, secondIsSine, false, false> (_mm_unpacklo_ps (_mm_set_ss (x0), _mm_set_ss (x1)));
    y0 = _mm_cvtss_f32 (v);
    y1 = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
#else
    y0 = firstIsSine ? sinCycles (x0) : cosCycles (x0);
    y1 = secondIsSine ? sinCycles (x1) : cosCycles (x1);
#endif
}

// Four at once: the two waveforms of a morph in each of a stereo pair of oscillators.
template <bool sine0, bool sine1, bool sine2, bool sine3>
inline void cyclesQuad (float x0, float x1, float x2, float x3, float (&y)[4]) noexcept
{
#if LANTERN_FAST_MATH_SSE2
    _mm_storeu_ps (y, fasttrig::cyclesLanes<sine0, sine1, sine2, sine3> (_mm_setr_ps (x0, x1, x2, x3)));
#else
    y[0] = sine0 ? sinCycles (x0) : cosCycles (x0);
    y[1] = sine1 ? sinCycles (x1) : cosCycles (x1);
    y[2] = sine2 ? sinCycles (x2) : cosCycles (x2);
    y[3] = sine3 ? sinCycles (x3) : cosCycles (x3);
#endif
}

// Four values in a row, all cosines or all sines: a run of one oscillator's samples. Bit for bit
// cosCycles or sinCycles of each.
template <bool sine>
inline Float4 cyclesOfFour (Float4 x) noexcept
{
#if LANTERN_FAST_MATH_SSE2
    return Float4 (fasttrig::cyclesLanes<sine, sine, sine, sine> (x.v));
#else
    for (auto& v : x.v)
        v = sine ? sinCycles (v) : cosCycles (v);
    return x;
#endif
}
} // namespace lantern::dsp
