#pragma once

#include "dsp/DspTypes.h"
#include "dsp/FastTrig.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace lantern::dsp
{
// The resonant shapes' cycle count at full DCW.
constexpr float pdMaxResonance = 16.0f;

// Ten loudness-matching gains, one per waveform. Computed once per process, thread-safely; the
// voice asks for them at construction so the audio thread never pays for the first call.
const float* waveformGains() noexcept;

// Polynomial band-limited step residual (two-sample polyBLEP). Inline: the pwm reads it twice a
// sample, and the call cost more than its few operations.
LANTERN_FORCE_INLINE float polyBlepResidual (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;

    if (t < dt)
    {
        const auto u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const auto u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }

    return 0.0f;
}

// One waveform at one DCW amount: the constants its formula takes from the amount (slopes,
// resonance ratio), worked out once so that samples at an unchanged amount only read the phase
// through them.
struct WaveShape
{
    std::int32_t waveform = -1;
    float a = 0.0f, b = 0.0f;
};

// Phase-distortion waveform: a cosine read through a warped phase. dcw 0 gives a plain cosine,
// 1 the fully shaped form; maxResonance is the cycle count of the resonant shapes at dcw 1.
float pdWaveform (int waveform, float phase, float dcw, float maxResonance) noexcept;

// The formulas themselves, for the oscillators' own runs.
namespace pdwave
{
constexpr int pwmWaveform = static_cast<int> (Waveform::pwm);

// Calls f (std::integral_constant<int, w>) when waveform is w, one that reads a cosine (every one
// but the pwm), so that each waveform's code is built on its own; returns whether it was one.
template <int w, typename F>
LANTERN_FORCE_INLINE bool callIfCosineWaveform (int waveform, F& f) noexcept
{
    if constexpr (w == pwmWaveform)
        return false;
    else if (waveform != w)
        return false;
    else
        f (std::integral_constant<int, w> {});
    return true;
}

template <typename F, int... w>
LANTERN_FORCE_INLINE bool withCosineWaveform (int waveform, F& f, std::integer_sequence<int, w...>) noexcept
{
    return (callIfCosineWaveform<w> (waveform, f) || ...);
}

template <typename F>
LANTERN_FORCE_INLINE bool withCosineWaveform (int waveform, F&& f) noexcept
{
    return withCosineWaveform (waveform, f, std::make_integer_sequence<int, numWaveforms> {});
}

// x - floor(x) without the library floor, which SSE2 code rounds in a dozen instructions: below
// 2^23 the conversion to int truncates exactly, and one step down turns truncation into floor.
inline float frac (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return x - std::floor (x);

    const auto t = (float) (int) x;
    return x - (t > x ? t - 1.0f : t);
}

// A phase x moved on by increment, past 1 taking its fraction.
LANTERN_FORCE_INLINE float stepPhase (float x, float increment) noexcept
{
    x += increment;
    return x >= 1.0f ? x - std::floor (x) : x;
}

// stepPhase in place, for a run's phases: returns the phase before the step.
LANTERN_FORCE_INLINE float takeStep (float& x, float increment) noexcept
{
    const auto p = x;
    x = stepPhase (x, increment);
    return p;
}

// A function of one float in each lane of four, for the few steps with no lane form (pow, frac).
template <typename Function>
LANTERN_FORCE_INLINE Float4 eachLane (Float4 x, Float4 y, Function f) noexcept
{
    alignas (16) float xs[4], ys[4];
    x.store (xs);
    y.store (ys);
    for (int i = 0; i < 4; ++i)
        xs[i] = f (xs[i], ys[i]);
    return Float4::load (xs);
}

// fasttrig::clampOrdered for one float or each lane: max (lo, v), then min (hi, ·).
template <typename T>
LANTERN_FORCE_INLINE T clampLanes (T v, float lo, float hi) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return fasttrig::clampOrdered (v, lo, hi);
    else
        return laneMin (T (hi), laneMax (T (lo), v));
}

// The waveform formulas, written once for one phase (T = float) or four (Float4), each lane doing
// the one-phase operations in their order, in three parts: the constants a and b a DCW amount
// gives (makeShape), which the oscillator keeps while the amount holds; the argument of the one
// cosine (a sine for restrapezoid) read through them at phase p (trigArgument); and what the
// cosine is scaled and offset by (finishValue). std::min (x, y) is y < x ? y : x, which
// laneMin (y, x) gives, and a selection takes the branch a branch would.
template <int waveform, typename T>
LANTERN_FORCE_INLINE void makeShape (T dcw, T& a, T& b, float maxResonance) noexcept
{
    const T half (0.5f), one (1.0f);
    const auto d = clampLanes (dcw, 0.0f, 1.0f);

    if constexpr (waveform == 0) // saw: the warped phase reaches 0.5 at p = m
    {
        const auto m = clampLanes (half - half * d, 0.01f, 0.5f);
        a = (half - m) / (one - m);
        b = (half - m) / m;
    }
    else if constexpr (waveform == 1) // square
    {
        const auto k = [] (float x, float) { return fasttrig::clampOrdered (std::pow (fasttrig::clampOrdered (x, 0.0f, 1.0f), 0.25f), 0.0f, 0.999f); };
        if constexpr (std::is_same_v<T, float>)
            a = k (dcw, 0.0f);
        else
            a = eachLane (dcw, dcw, k);
        a = a / (one - a);
    }
    else if constexpr (waveform == 2) // pulse
    {
        const auto t = clampLanes (d, 0.0f, 0.99f);
        a = t / (one - t);
    }
    else if constexpr (waveform == 3) // sinepulse: two cycles, a floor of 0.5 - 0.49·d
    {
        const auto v = clampLanes (half - T (0.49f) * d, 0.01f, 0.5f);
        a = (half - v) / (one - v);
        b = (half - v) / v;
    }
    else if constexpr (waveform == 4) // halfsine
        a = clampLanes (half - half * d, 0.01f, 0.5f);
    else if constexpr (waveform != 8) // the resonant shapes run r times the oscillator frequency
        a = clampLanes (one + T (maxResonance - 1.0f) * d, 1.0f, std::numeric_limits<float>::infinity());
}

template <int waveform, typename T>
LANTERN_FORCE_INLINE T trigArgument (T a, T b, T p) noexcept
{
    const T one (1.0f), half (0.5f);
    if constexpr (waveform == 0)
        return p + laneMin (b * p, a * (one - p));
    else if constexpr (waveform == 1 && std::is_same_v<T, Float4>)
        return eachLane (a, p, [] (float ai, float pi) { return trigArgument<1> (ai, 0.0f, pi); });
    else if constexpr (waveform == 1)
    {
        const auto l = frac (2.0f * p);
        const auto u = l - laneMin (l, a * (one - l));
        return half * (u + (p >= half ? one : 0.0f));
    }
    else if constexpr (waveform == 2)
        return p - laneMin (p, a * (one - p));
    else if constexpr (waveform == 3)
        return T (2.0f) * (p + laneMin (b * p, a * (one - p)));
    else if constexpr (waveform == 4)
        return laneSelect (p < half, p, laneMin (one, half + (p - half) * half / a));
    else
        return a * p;
}

template <int waveform, typename T>
LANTERN_FORCE_INLINE T trigArgument (const WaveShape& s, T p) noexcept
{
    return trigArgument<waveform> (T (s.a), T (s.b), p);
}

// The cycle-domain cosine takes the fraction of r·p itself.
template <int waveform, typename T>
LANTERN_FORCE_INLINE T finishValue (T p, T c) noexcept
{
    const T one (1.0f), two (2.0f), half (0.5f);
    if constexpr (waveform == 5) // ressaw
        return one - (half - half * c) * two * (one - p);
    else if constexpr (waveform == 6) // restriangle
        return laneSelect (p < half, two * p, two - two * p) * (half * c + half) * two - one;
    else if constexpr (waveform == 7) // restrapezoid
        return c * laneMin (one, two * (one - p));
    else if constexpr (waveform == 9) // respulse
        return c * laneSelect (p < half, one - two * p, two * (p - half));
    else
        return c;
}

template <int waveform>
constexpr bool readsSine = waveform == 7;

template <int waveform, typename T>
LANTERN_FORCE_INLINE T valueOf (T a, T b, T p) noexcept
{
    const auto c = fasttrig::cyclesLanes<readsSine<waveform>> (trigArgument<waveform> (a, b, p));
    return finishValue<waveform> (p, c);
}

template <int waveform, typename T>
LANTERN_FORCE_INLINE T valueOf (const WaveShape& s, T p) noexcept
{
    return valueOf<waveform> (T (s.a), T (s.b), p);
}

// The pulse-width warp: the first pw of the cycle reads its first half. One division for either side.
template <typename T>
LANTERN_FORCE_INLINE T warpPhase (T p, T pw) noexcept
{
    const T half (0.5f);
    const auto below = p < pw;
    const auto r = laneSelect (below, p, p - pw) * half / laneSelect (below, pw, T (1.0f) - pw);
    return laneSelect (below, r, r + half);
}

template <int waveform>
LANTERN_FORCE_INLINE WaveShape makeShapeOf (float dcw, float maxResonance) noexcept
{
    WaveShape s { waveform, 0.0f, 0.0f };
    makeShape<waveform> (dcw, s.a, s.b, maxResonance);
    return s;
}

// pdWaveform in two steps, for a caller that evaluates one setting at many phases: the constants
// at a DCW amount once (the pwm's shape holds none), then the value at each phase.
LANTERN_FORCE_INLINE WaveShape makeShape (int waveform, float dcw, float maxResonance) noexcept
{
    WaveShape s { waveform, 0.0f, 0.0f };
    withCosineWaveform (waveform, [&s, dcw, maxResonance] (auto w) { s = makeShapeOf<decltype (w)::value> (dcw, maxResonance); });
    return s;
}

// A number that is no waveform gives silence.
LANTERN_FORCE_INLINE float shapeValue (const WaveShape& s, float p) noexcept
{
    if (s.waveform == pwmWaveform)
        return p < 0.5f ? 1.0f : -1.0f;

    auto y = 0.0f;
    withCosineWaveform (s.waveform, [&s, p, &y] (auto w) { y = valueOf<decltype (w)::value> (s, p); });
    return y;
}
} // namespace pdwave
} // namespace lantern::dsp
