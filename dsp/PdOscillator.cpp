#include "dsp/PdOscillator.h"

#include "dsp/DspTypes.h"
#include "dsp/FastTrig.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lantern::dsp
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr int pwmWaveform = static_cast<int> (Waveform::pwm);
constexpr int gainTablePoints = 4096;

// x - floor(x) without the library floor, which SSE2 code rounds in a dozen instructions: below
// 2^23 the conversion to int truncates exactly, and one step down turns truncation into floor.
float frac (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return x - std::floor (x);

    const auto t = (float) (int) x;
    return x - (t > x ? t - 1.0f : t);
}

std::array<float, numWaveforms> computeWaveformGains() noexcept
{
    // Reference loudness: the saw at full DCW (m = 0.01).
    const auto rising = 0.49f / 0.99f;
    const auto falling = 0.49f / 0.01f;
    double referenceSum = 0.0;

    for (int i = 0; i < gainTablePoints; ++i)
    {
        const auto q = (float) i / (float) gainTablePoints;
        const auto v = std::cos (twoPi * (q + std::min ((1.0f - q) * rising, q * falling)));
        referenceSum += (double) v * (double) v;
    }

    const auto reference = std::sqrt (referenceSum / gainTablePoints);
    std::array<float, numWaveforms> gains {};

    for (int w = 0; w < numWaveforms; ++w)
    {
        double sum = 0.0;

        for (int i = 0; i < gainTablePoints; ++i)
        {
            const auto v = pdWaveform (w, (float) i / (float) gainTablePoints, 1.0f, PdOscillator::maxResonance);
            sum += (double) v * (double) v;
        }

        const auto rms = std::sqrt (sum / gainTablePoints);
        gains[(size_t) w] = rms > 1.0e-6 ? (float) (reference / rms) : 1.0f;
    }

    return gains;
}
} // namespace

namespace
{
// A function of one float in each lane of four, for the few steps with no lane form (pow, frac).
template <typename Function>
forcedinline Float4 eachLane (Float4 x, Float4 y, Function f) noexcept
{
    alignas (16) float xs[4], ys[4];
    x.store (xs);
    y.store (ys);
    for (int i = 0; i < 4; ++i)
        xs[i] = f (xs[i], ys[i]);
    return Float4::load (xs);
}

// fasttrig::clampOrdered for one float or each lane: max (lo, v), then min (hi, ·).
forcedinline float clampLanes (float v, float lo, float hi) noexcept { return fasttrig::clampOrdered (v, lo, hi); }
forcedinline Float4 clampLanes (Float4 v, float lo, float hi) noexcept { return laneMin (Float4 (hi), laneMax (Float4 (lo), v)); }

// The waveform formulas, written once for one phase (T = float) or four (Float4), each lane doing
// the one-phase operations in their order, in three parts: the constants a and b a DCW amount
// gives (makeShape), which the oscillator keeps while the amount holds; the argument of the one
// cosine (a sine for restrapezoid) read through them at phase p (trigArgument); and what the
// cosine is scaled and offset by (finishValue). std::min (x, y) is y < x ? y : x, which
// laneMin (y, x) gives, and a selection takes the branch a branch would.
template <int waveform, typename T>
forcedinline void makeShape (T dcw, T& a, T& b, float maxResonance) noexcept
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
forcedinline T trigArgument (T a, T b, T p) noexcept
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
forcedinline T trigArgument (const WaveShape& s, T p) noexcept
{
    return trigArgument<waveform> (T (s.a), T (s.b), p);
}

// The cycle-domain cosine takes the fraction of r·p itself.
template <int waveform, typename T>
forcedinline T finishValue (T p, T c) noexcept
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

template <int waveform>
forcedinline float trigOf (float x) noexcept
{
    if constexpr (readsSine<waveform>)
        return sinCycles (x);
    else
        return cosCycles (x);
}

template <int waveform>
forcedinline Float4 trigOf (Float4 x) noexcept
{
    return cyclesOfFour<readsSine<waveform>> (x);
}

template <int waveform, typename T>
forcedinline T valueOf (T a, T b, T p) noexcept
{
    return finishValue<waveform> (p, trigOf<waveform> (trigArgument<waveform> (a, b, p)));
}

template <int waveform, typename T>
forcedinline T valueOf (const WaveShape& s, T p) noexcept
{
    return valueOf<waveform> (T (s.a), T (s.b), p);
}

// The pulse-width warp: the first pw of the cycle reads its first half. One division for either side.
template <typename T>
forcedinline T warpPhase (T p, T pw) noexcept
{
    const T half (0.5f);
    const auto below = p < pw;
    const auto r = laneSelect (below, p, p - pw) * half / laneSelect (below, pw, T (1.0f) - pw);
    return laneSelect (below, r, r + half);
}

template <int waveform>
forcedinline WaveShape makeShapeOf (float dcw, float maxResonance) noexcept
{
    WaveShape s { waveform, 0.0f, 0.0f };
    makeShape<waveform> (dcw, s.a, s.b, maxResonance);
    return s;
}

forcedinline WaveShape makeShape (int waveform, float dcw, float maxResonance) noexcept
{
    switch (waveform)
    {
        case 0: return makeShapeOf<0> (dcw, maxResonance);
        case 1: return makeShapeOf<1> (dcw, maxResonance);
        case 2: return makeShapeOf<2> (dcw, maxResonance);
        case 3: return makeShapeOf<3> (dcw, maxResonance);
        case 4: return makeShapeOf<4> (dcw, maxResonance);
        case 5: return makeShapeOf<5> (dcw, maxResonance);
        case 6: return makeShapeOf<6> (dcw, maxResonance);
        case 7: return makeShapeOf<7> (dcw, maxResonance);
        case 8: return makeShapeOf<8> (dcw, maxResonance);
        case 9: return makeShapeOf<9> (dcw, maxResonance);
        default: return { waveform, 0.0f, 0.0f };
    }
}

forcedinline float shapeValue (const WaveShape& s, float p) noexcept
{
    switch (s.waveform)
    {
        case 0: return valueOf<0> (s, p);
        case 1: return valueOf<1> (s, p);
        case 2: return valueOf<2> (s, p);
        case 3: return valueOf<3> (s, p);
        case 4: return valueOf<4> (s, p);
        case 5: return valueOf<5> (s, p);
        case 6: return valueOf<6> (s, p);
        case 7: return valueOf<7> (s, p);
        case 8: return p < 0.5f ? 1.0f : -1.0f; // pwm
        case 9: return valueOf<9> (s, p);
        default: return 0.0f;
    }
}

forcedinline float waveformValue (int waveform, float p, float dcw, float maxResonance) noexcept
{
    return shapeValue (makeShape (waveform, dcw, maxResonance), p);
}
} // namespace

float pdWaveform (int waveform, float p, float dcw, float maxResonance) noexcept
{
    return waveformValue (waveform, p, dcw, maxResonance);
}

WaveShape pdWaveShape (int waveform, float dcw, float maxResonance) noexcept
{
    return makeShape (waveform, dcw, maxResonance);
}

float pdWaveShapeValue (const WaveShape& shape, float p) noexcept
{
    return shapeValue (shape, p);
}

namespace
{
template <int w>
void shapeValuesOf (const WaveShape& shape, const float* phases, float* out, int count) noexcept
{
    const auto values = [&shape] (Float4 p) { return valueOf<w> (shape, p); };
    auto i = 0;

    for (; i + 4 <= count; i += 4)
        values (Float4::load (phases + i)).store (out + i);

    // Lanes past the end read phase 0 and are dropped.
    if (const auto n = count - i; n > 0)
    {
        alignas (16) float p[4] = {}, y[4];
        std::copy_n (phases + i, n, p);
        values (Float4::load (p)).store (y);
        std::copy_n (y, n, out + i);
    }
}
} // namespace

namespace
{
// x moved on by one sample: add the increment, and past 1 take the fraction.
forcedinline float stepPhase (float x, float increment) noexcept
{
    x += increment;
    return x >= 1.0f ? x - std::floor (x) : x;
}

template <int w>
void shapeRunOf (const WaveShape& shape, float& phase, const float* increments, float* out, int count) noexcept
{
    const auto values = [&shape] (Float4 p) { return valueOf<w> (shape, p); };
    auto x = phase;
    auto at = 0;

    // The phases of a group built in registers: stored one by one and loaded as a vector they
    // would wait for the stores to retire.
    for (; at + 4 <= count; at += 4)
    {
        const auto first = increments[at / 2], second = increments[at / 2 + 1];
        const auto p0 = x, p1 = stepPhase (p0, first), p2 = stepPhase (p1, first), p3 = stepPhase (p2, second);
        x = stepPhase (p3, second);
        values (Float4 (p0, p1, p2, p3)).store (out + at);
    }

    // Lanes past the end read phase 0 and are dropped.
    if (const auto n = count - at; n > 0)
    {
        alignas (16) float p[4] = {}, y[4];
        for (int j = 0; j < n; ++j)
        {
            p[j] = x;
            x = stepPhase (x, increments[(at + j) / 2]);
        }
        values (Float4::load (p)).store (y);
        std::copy_n (y, n, out + at);
    }

    phase = x;
}
} // namespace

void pdWaveShapeRun (const WaveShape& shape, float& phase, const float* increments, float* out, int count) noexcept
{
    switch (shape.waveform)
    {
        case 0: shapeRunOf<0> (shape, phase, increments, out, count); break;
        case 1: shapeRunOf<1> (shape, phase, increments, out, count); break;
        case 2: shapeRunOf<2> (shape, phase, increments, out, count); break;
        case 3: shapeRunOf<3> (shape, phase, increments, out, count); break;
        case 4: shapeRunOf<4> (shape, phase, increments, out, count); break;
        case 5: shapeRunOf<5> (shape, phase, increments, out, count); break;
        case 6: shapeRunOf<6> (shape, phase, increments, out, count); break;
        case 7: shapeRunOf<7> (shape, phase, increments, out, count); break;
        case 9: shapeRunOf<9> (shape, phase, increments, out, count); break;
        default: // pwm reads no cosine
            for (int at = 0; at < count; ++at)
            {
                out[at] = shapeValue (shape, phase);
                phase = stepPhase (phase, increments[at / 2]);
            }
            break;
    }
}

void pdWaveShapeValues (const WaveShape& shape, const float* phases, float* out, int count) noexcept
{
    switch (shape.waveform)
    {
        case 0: shapeValuesOf<0> (shape, phases, out, count); break;
        case 1: shapeValuesOf<1> (shape, phases, out, count); break;
        case 2: shapeValuesOf<2> (shape, phases, out, count); break;
        case 3: shapeValuesOf<3> (shape, phases, out, count); break;
        case 4: shapeValuesOf<4> (shape, phases, out, count); break;
        case 5: shapeValuesOf<5> (shape, phases, out, count); break;
        case 6: shapeValuesOf<6> (shape, phases, out, count); break;
        case 7: shapeValuesOf<7> (shape, phases, out, count); break;
        case 9: shapeValuesOf<9> (shape, phases, out, count); break;
        default: // pwm reads no cosine
            for (int i = 0; i < count; ++i)
                out[i] = shapeValue (shape, phases[i]);
            break;
    }
}

const float* waveformGains() noexcept
{
    static const auto gains = computeWaveformGains();
    return gains.data();
}

float polyBlepResidual (float t, float dt) noexcept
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

//==============================================================================
PdOscillator::PdOscillator() noexcept : gains (waveformGains()) {}

void PdOscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    inverseSampleRate = newSampleRate > 0.0 ? (float) (1.0 / newSampleRate) : 0.0f;
    phase = 0.0f;
    phaseIncrement = 0.0f;

    if (newSampleRate > 0.0)
        dcwEnvelope.setSampleRate (newSampleRate);

    wrapped = false;
    wrapFraction = 0.0f;
    fadeRemaining = 0;
    oldPhase = oldDcw = oldPhaseIncrement = 0.0f;
    fadeLength = std::max (1, (int) (newSampleRate * 0.005 + 0.5));
    if (pendingBlep == 0.0f)
        pending &= (std::uint8_t) ~samplesToFade;
}

void PdOscillator::reset() noexcept
{
    phase = 0.0f;
    phaseIncrement = 0.0f;
    dcwEnvelope.reset();
    wrapped = false;
    wrapFraction = 0.0f;
    pendingBlep = 0.0f;
    fadeRemaining = 0;
    pending &= (std::uint8_t) ~samplesToFade;
}

void PdOscillator::setWaveform (int newWaveform) noexcept
{
    waveform = newWaveform;
    gain = newWaveform >= 0 && newWaveform < numWaveforms ? gains[newWaveform] : 1.0f;
}

forcedinline float PdOscillator::pwmSample (float p, float pw, float g, bool useBlep) const noexcept
{
    const auto s = p < pw ? 1.0f : -1.0f;

    if (! useBlep)
        return s * g;

    const auto dt = phaseIncrement;
    auto q = p - pw;
    if (q < 0.0f)
        q += 1.0f;

    return (s - (1.0f - 2.0f * pw) + 2.0f * polyBlepResidual (p, dt) - 2.0f * polyBlepResidual (q, dt)) * g;
}

forcedinline float PdOscillator::renderSampleInline (int w, float p, float d, float pw, float g, bool useBlep) const noexcept
{
    if (w == pwmWaveform)
        return pwmSample (p, pw, g, useBlep);

    if (pw != 0.5f)
        p = warpPhase (p, pw);

    return waveformValue (w, p, d, maxResonance) * g;
}

forcedinline float PdOscillator::morphSampleInline (float p, float d, const WaveSettings& s, bool useBlep) const noexcept
{
    auto y = renderSampleInline (s.waveform, p, d, s.pulseWidth, s.gain, useBlep);

    if (s.morph > 0.0f && s.waveform != pwmWaveform)
    {
        const auto next = (s.waveform + 1) % numWaveforms;
        const auto e = renderSampleInline (next, p, d, s.pulseWidth, gains[next], useBlep);
        y += (e - y) * s.morph;
    }

    return y;
}

float PdOscillator::renderSample (int w, float p, float d, float pw, float g, bool useBlep) const noexcept
{
    return renderSampleInline (w, p, d, pw, g, useBlep);
}

float PdOscillator::morphSample (float p, float d, const WaveSettings& s, bool useBlep) const noexcept
{
    return morphSampleInline (p, d, s, useBlep);
}

// A new waveform: its morph target and that one's gain, the constants to be worked out anew.
void PdOscillator::takeWaveform() noexcept
{
    const auto next = (waveform + 1) % numWaveforms;
    shape.waveform = waveform;
    nextShape.waveform = next;
    nextGain = next >= 0 && next < numWaveforms ? gains[next] : 0.0f;
    shapeDcw = nextShapeDcw = std::numeric_limits<float>::quiet_NaN();
}

template <int w>
forcedinline void PdOscillator::refreshShape() noexcept
{
    if (shapeDcw != lastDcw)
    {
        shape = makeShapeOf<w> (lastDcw, maxResonance);
        shapeDcw = lastDcw;
    }
}

template <int next>
forcedinline void PdOscillator::refreshNextShape() noexcept
{
    if (nextShapeDcw != lastDcw)
    {
        nextShape = makeShapeOf<next> (lastDcw, maxResonance);
        nextShapeDcw = lastDcw;
    }
}

// morphSample of one waveform's current settings at lastDcw, with the band-limited pwm step; the
// pulse-width warp is worked out once for both waveforms of a morph.
template <int w>
forcedinline float PdOscillator::currentSampleOf (float p) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    refreshShape<w>();

    const auto pw = pulseWidth;
    const auto q = pw != 0.5f ? warpPhase (p, pw) : p;

    if (! (morph > 0.0f))
        return valueOf<w> (shape, q) * gain;

    refreshNextShape<next>();

    float y, e;
    if constexpr (next == pwmWaveform)
    {
        y = valueOf<w> (shape, q) * gain;
        e = pwmSample (p, pw, nextGain, true);
    }
    else
    {
        float c, d;
        cyclesPair<readsSine<w>, readsSine<next>> (trigArgument<w> (shape, q), trigArgument<next> (nextShape, q), c, d);
        y = finishValue<w> (q, c) * gain;
        e = finishValue<next> (q, d) * nextGain;
    }

    return y + (e - y) * morph;
}

// currentSampleOf for both oscillators of a pair that morph alike, their cosines in one register.
template <int w>
forcedinline std::array<float, 2> PdOscillator::pairSampleOf (PdOscillator& a, PdOscillator& b) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    if constexpr (next == pwmWaveform)
    {
        if (a.morph > 0.0f)
            return { a.currentSampleOf<w> (a.phase), b.currentSampleOf<w> (b.phase) };
    }

    a.refreshShape<w>();
    b.refreshShape<w>();
    const auto qa = a.pulseWidth != 0.5f ? warpPhase (a.phase, a.pulseWidth) : a.phase;
    const auto qb = b.pulseWidth != 0.5f ? warpPhase (b.phase, b.pulseWidth) : b.phase;

    if (! (a.morph > 0.0f))
    {
        float ca, cb;
        cyclesPair<readsSine<w>, readsSine<w>> (trigArgument<w> (a.shape, qa), trigArgument<w> (b.shape, qb), ca, cb);
        return { finishValue<w> (qa, ca) * a.gain, finishValue<w> (qb, cb) * b.gain };
    }

    if constexpr (next != pwmWaveform)
    {
        a.refreshNextShape<next>();
        b.refreshNextShape<next>();
        float c[4];
        cyclesQuad<readsSine<w>, readsSine<next>, readsSine<w>, readsSine<next>> (
            trigArgument<w> (a.shape, qa), trigArgument<next> (a.nextShape, qa), trigArgument<w> (b.shape, qb),
            trigArgument<next> (b.nextShape, qb), c);
        const auto ya = finishValue<w> (qa, c[0]) * a.gain, ea = finishValue<next> (qa, c[1]) * a.nextGain;
        const auto yb = finishValue<w> (qb, c[2]) * b.gain, eb = finishValue<next> (qb, c[3]) * b.nextGain;
        return { ya + (ea - ya) * a.morph, yb + (eb - yb) * b.morph };
    }

    return {};
}

forcedinline float PdOscillator::currentSample (float p) noexcept
{
    if (shape.waveform != waveform)
        takeWaveform();

    switch (waveform)
    {
        case 0: return currentSampleOf<0> (p);
        case 1: return currentSampleOf<1> (p);
        case 2: return currentSampleOf<2> (p);
        case 3: return currentSampleOf<3> (p);
        case 4: return currentSampleOf<4> (p);
        case 5: return currentSampleOf<5> (p);
        case 6: return currentSampleOf<6> (p);
        case 7: return currentSampleOf<7> (p);
        case 9: return currentSampleOf<9> (p);
        default: return morphSampleInline (p, lastDcw, { waveform, gain, pulseWidth, morph }, true);
    }
}

void PdOscillator::restartPhase (float newPhase) noexcept
{
    settleDcw();
    oldPhase = phase;
    oldDcw = lastDcw;
    oldPhaseIncrement = phaseIncrement;
    oldWaveform = waveform;
    oldGain = gain;
    oldPulseWidth = pulseWidth;
    oldMorph = morph;
    fadeRemaining = fadeLength;
    phase = newPhase;
    pending |= samplesToFade;
}

// High notes lose their DCW: from 1/60 cycle per sample on the oscillator is a pure cosine.
forcedinline float PdOscillator::dcwFor (float envelopeTimesDepth, float increment) noexcept
{
    const auto envelopeDcw = fasttrig::clampOrdered (envelopeTimesDepth, 0.0f, 1.0f);
    const auto limit = fasttrig::clampOrdered (1.0f - 60.0f * increment, 0.0f, 1.0f);
    return std::min (limit, envelopeDcw);
}

forcedinline void PdOscillator::updateDcw() noexcept
{
    lastDcw = dcwFor (dcwEnvelope.getNextSample() * dcwDepth, phaseIncrement);
}

forcedinline void PdOscillator::settleDcw() noexcept
{
    if ((pending & dcwUnsettled) != 0)
    {
        lastDcw = dcwFor (unsettledDcw, phaseIncrement);
        pending &= (std::uint8_t) ~dcwUnsettled;
    }
}

float PdOscillator::currentDcw() const noexcept
{
    return (pending & dcwUnsettled) != 0 ? dcwFor (unsettledDcw, phaseIncrement) : lastDcw;
}

// Nobody hears this sample: the DCW amount is only needed again by a sync step or a phase reset
// (or the next tick, which works out its own), so its clamps wait for those.
void PdOscillator::advance() noexcept
{
    phaseIncrement = frequency * inverseSampleRate;

    if (syncEnabled && syncSource != nullptr && syncSource->wrapped)
    {
        const auto c = std::clamp (syncSource->wrapFraction, 0.0f, 1.0f);
        phase = (1.0f - c) * phaseIncrement;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    unsettledDcw = dcwEnvelope.getNextSample() * dcwDepth;

    if ((pending & samplesToFade) != 0)
    {
        pendingBlep = 0.0f;

        if (fadeRemaining > 0)
        {
            oldPhase += oldPhaseIncrement;
            if (oldPhase >= 1.0f)
                oldPhase -= std::floor (oldPhase);
            --fadeRemaining;
        }

        if (fadeRemaining <= 0)
            pending &= (std::uint8_t) ~samplesToFade;
    }

    pending |= dcwUnsettled;
    advancePhase();
}

// The wrap and where it fell inside the sample, which a synced oscillator restarts from.
void PdOscillator::advancePhase() noexcept
{
    phase += phaseIncrement;

    if (phase >= 1.0f)
    {
        wrapped = true;
        wrapFraction = phaseIncrement > 0.0f ? std::clamp (1.0f - (phase - 1.0f) / phaseIncrement, 0.0f, 1.0f) : 0.0f;
        phase -= std::floor (phase);
    }
    else
    {
        wrapped = false;
        wrapFraction = 0.0f;
    }
}

forcedinline float PdOscillator::quietTick() noexcept
{
    updateDcw();
    const auto y = currentSample (phase);
    advancePhase();
    return y;
}

forcedinline bool PdOscillator::syncsNow() const noexcept
{
    return syncEnabled && syncSource != nullptr && syncSource->wrapped;
}

// Never inlined, so never split either: the compiler would otherwise cut the quiet path out into
// a second function, and every sample would pay for two calls.
LANTERN_NO_INLINE
float PdOscillator::tick() noexcept
{
    // Most samples have no sync step to correct, no reset to fade and a DCW amount of their own.
    if (pending != 0 || syncsNow())
        return tickWithEvents();

    phaseIncrement = frequency * inverseSampleRate;
    return quietTick();
}

float PdOscillator::tickWithEvents() noexcept
{
    // A sync step reads the previous sample's DCW amount, worked out with the previous increment.
    settleDcw();
    phaseIncrement = frequency * inverseSampleRate;
    const auto synced = syncEnabled && syncSource != nullptr && syncSource->wrapped;
    const auto y = eventsTick (synced, synced ? syncSource->wrapFraction : 0.0f);
    pending = pendingBlep != 0.0f || fadeRemaining > 0 ? samplesToFade : 0;
    return y;
}

std::array<float, 2> PdOscillator::tickBoth (PdOscillator& left, PdOscillator& right) noexcept
{
    auto& a = left;
    auto& b = right;
    const auto w = a.waveform;

    // Each takes its own path unless both are plain samples of one waveform that morph alike (and
    // the right one does not sync to the left, which would have to tick first).
    if (w != b.waveform || (a.pending | b.pending) != 0 || (a.morph > 0.0f) != (b.morph > 0.0f) || a.syncsNow()
        || b.syncsNow() || b.syncSource == &a)
    {
        const auto y = a.tick();
        return { y, b.tick() };
    }

    a.phaseIncrement = a.frequency * a.inverseSampleRate;
    b.phaseIncrement = b.frequency * b.inverseSampleRate;
    a.updateDcw();
    b.updateDcw();
    if (a.shape.waveform != w)
        a.takeWaveform();
    if (b.shape.waveform != w)
        b.takeWaveform();

    std::array<float, 2> y;
    switch (w)
    {
        case 0: y = pairSampleOf<0> (a, b); break;
        case 1: y = pairSampleOf<1> (a, b); break;
        case 2: y = pairSampleOf<2> (a, b); break;
        case 3: y = pairSampleOf<3> (a, b); break;
        case 4: y = pairSampleOf<4> (a, b); break;
        case 5: y = pairSampleOf<5> (a, b); break;
        case 6: y = pairSampleOf<6> (a, b); break;
        case 7: y = pairSampleOf<7> (a, b); break;
        case 9: y = pairSampleOf<9> (a, b); break;
        default: y = { a.currentSample (a.phase), b.currentSample (b.phase) }; break;
    }

    a.advancePhase();
    b.advancePhase();
    return y;
}

// The phases of the next n samples, the phase moved on past them as advancePhase moves it; the
// wrap flags are left to the last sample of the run.
forcedinline void PdOscillator::runPhases (float* p, int n) noexcept
{
    auto x = phase;
    const auto increment = phaseIncrement;

    for (int i = 0; i < n; ++i)
    {
        p[i] = x;
        x += increment;
        if (x >= 1.0f)
            x -= std::floor (x);
    }

    phase = x;
}

// currentSampleOf at four phases of a run, whose DCW amount, and with it the shapes, holds.
template <int w>
forcedinline Float4 PdOscillator::fourSamplesOf (Float4 p, bool warped, bool morphing) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    const auto q = warped ? warpPhase (p, Float4 (pulseWidth)) : p;
    const auto y = valueOf<w> (shape, q) * Float4 (gain);

    if (! morphing)
        return y;

    if constexpr (next == pwmWaveform)
    {
        alignas (16) float phases[4], e[4];
        p.store (phases);
        for (int i = 0; i < 4; ++i)
            e[i] = pwmSample (phases[i], pulseWidth, nextGain, true);
        return y + (Float4::load (e) - y) * Float4 (morph);
    }
    else
    {
        const auto e = valueOf<next> (nextShape, q) * Float4 (nextGain);
        return y + (e - y) * Float4 (morph);
    }
}

template <int w>
void PdOscillator::steadyRunOf (float* out, int count) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    refreshShape<w>();
    const auto morphing = morph > 0.0f;
    if (morphing)
        refreshNextShape<next>();

    const auto warped = pulseWidth != 0.5f;
    alignas (16) float p[4] = {};
    auto last = phase;
    auto start = 0;

    // Whole groups of four build their phases in registers: stored one by one and loaded as a
    // vector they would wait for the stores to retire.
    for (; start + 4 <= count; start += 4)
    {
        const auto step = [increment = phaseIncrement] (float x) noexcept
        {
            x += increment;
            return x >= 1.0f ? x - std::floor (x) : x;
        };
        const auto p0 = phase, p1 = step (p0), p2 = step (p1), p3 = step (p2);
        phase = step (p3);
        last = p3;
        fourSamplesOf<w> (Float4 (p0, p1, p2, p3), warped, morphing).store (out + start);
    }

    // Lanes past the end read phase 0 and are dropped.
    if (const auto n = count - start; n > 0)
    {
        alignas (16) float y[4];
        p[1] = p[2] = p[3] = 0.0f;
        runPhases (p, n);
        last = p[n - 1];
        fourSamplesOf<w> (Float4::load (p), warped, morphing).store (y);
        std::copy_n (y, n, out + start);
    }

    // The last sample's step once more, now with its wrap flags.
    phase = last;
    advancePhase();
}

void PdOscillator::steadyRun (float* out, int count) noexcept
{
    if (shape.waveform != waveform)
        takeWaveform();

    switch (waveform)
    {
        case 0: steadyRunOf<0> (out, count); break;
        case 1: steadyRunOf<1> (out, count); break;
        case 2: steadyRunOf<2> (out, count); break;
        case 3: steadyRunOf<3> (out, count); break;
        case 4: steadyRunOf<4> (out, count); break;
        case 5: steadyRunOf<5> (out, count); break;
        case 6: steadyRunOf<6> (out, count); break;
        case 7: steadyRunOf<7> (out, count); break;
        case 9: steadyRunOf<9> (out, count); break;
        default: // pwm reads no cosine
            for (int i = 0; i < count; ++i)
            {
                out[i] = currentSample (phase);
                advancePhase();
            }
            break;
    }
}

void PdOscillator::tickRun (float* out, int count) noexcept
{
    // A sync step, a fading reset or a moving DCW amount changes something from sample to sample.
    if ((pending & samplesToFade) != 0 || syncsNow() || ! dcwEnvelope.isSteady())
    {
        for (int i = 0; i < count; ++i)
            out[i] = tick();
        return;
    }

    if (count <= 0)
        return;

    // A steady envelope gives its value again at every call: the run's first sample works out the
    // DCW amount of all of them (and replaces one advance() left unsettled, as tick() would).
    pending = 0;
    phaseIncrement = frequency * inverseSampleRate;
    updateDcw();
    steadyRun (out, count);
}

void PdOscillator::advanceRun (int count) noexcept
{
    if ((pending & samplesToFade) != 0 || syncsNow())
    {
        for (int i = 0; i < count; ++i)
            advance();
        return;
    }

    if (count <= 0)
        return;

    phaseIncrement = frequency * inverseSampleRate;

    // Only the last envelope value is kept. A steady one gives it at the first call; one that
    // arrives at its sustain on the way may still jump there (an attack without decay), so it steps.
    const auto steady = dcwEnvelope.isSteady();
    auto level = dcwEnvelope.getNextSample();
    if (! steady)
        for (int i = 1; i < count; ++i)
            level = dcwEnvelope.getNextSample();

    unsettledDcw = level * dcwDepth;
    pending |= dcwUnsettled;

    auto x = phase;
    for (int i = 1; i < count; ++i)
    {
        x += phaseIncrement;
        if (x >= 1.0f)
            x -= std::floor (x);
    }
    phase = x;
    advancePhase();
}

forcedinline void PdOscillator::takeSettings (const MovingSettings& m, int index) noexcept
{
    frequency = m.frequency[index];
    dcwDepth = m.dcwDepth[index];
    morph = m.morph[index];
    pulseWidth = m.pulseWidth[index];
}

void PdOscillator::advanceMovingRun (int count, const MovingSettings& m) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        if ((i & 1) == 0)
            takeSettings (m, i / 2);
        advance();
    }
}

void PdOscillator::tickMovingRun (float* out, int count, const MovingSettings& m) noexcept
{
    // A sync partner's wraps and the pwm's steps go sample by sample; so do samples with a
    // correction or a fade pending, which only a sync or a reset starts, up to a pair's start.
    auto i = 0;
    const auto lanes = ! syncEnabled && waveform != pwmWaveform && (std::uint32_t) waveform < (std::uint32_t) numWaveforms;
    for (; i < count && (pending != 0 || ! lanes || (i & 1) != 0); ++i)
    {
        if ((i & 1) == 0)
            takeSettings (m, i / 2);
        out[i] = tick();
    }

    if (i >= count)
        return;

    switch (waveform)
    {
        case 0: movingRunOf<0> (out, i, count, m); break;
        case 1: movingRunOf<1> (out, i, count, m); break;
        case 2: movingRunOf<2> (out, i, count, m); break;
        case 3: movingRunOf<3> (out, i, count, m); break;
        case 4: movingRunOf<4> (out, i, count, m); break;
        case 5: movingRunOf<5> (out, i, count, m); break;
        case 6: movingRunOf<6> (out, i, count, m); break;
        case 7: movingRunOf<7> (out, i, count, m); break;
        default: movingRunOf<9> (out, i, count, m); break;
    }
}

// Plain ticks from an even sample on, four at a time: what quietTick does to the state sample by
// sample (increment, envelope, phase), then the DCW amounts, waveform constants, warp, cosines and
// morph of the four in lanes, each lane with the scalar operations in their order.
template <int w>
void PdOscillator::movingRunOf (float* out, int start, int count, const MovingSettings& m) noexcept
{
    constexpr auto next = (w + 1) % numWaveforms;
    if (shape.waveform != waveform)
        takeWaveform();

    const auto lastPair = (count - 1) / 2;
    auto x = phase;
    const auto step = [&x] (float increment) noexcept
    {
        const auto p = x;
        x += increment;
        if (x >= 1.0f)
            x -= std::floor (x);
        return p;
    };
    // The pwm a restrapezoid morphs towards reads the phase and increment of its own sample.
    const auto pwmAt = [this] (float p, float increment, float pw) noexcept
    {
        phaseIncrement = increment;
        return pwmSample (p, pw, nextGain, true);
    };

    // warped, morphing: whether any of the four warps or morphs; the others pass through as they would alone.
    const auto four = [&] (Float4 p, Float4 level, Float4 increment, Float4 pw, Float4 amount, Float4 pwm, bool warped,
                           bool morphing) noexcept
    {
        const auto limit = clampLanes (Float4 (1.0f) - Float4 (60.0f) * increment, 0.0f, 1.0f);
        const auto dcw = laneMin (clampLanes (level, 0.0f, 1.0f), limit);

        Float4 a (0.0f), b (0.0f);
        makeShape<w> (dcw, a, b, maxResonance);
        const auto q = warped ? laneSelect (pw == Float4 (0.5f), p, warpPhase (p, pw)) : p;
        const auto y = valueOf<w> (a, b, q) * Float4 (gain);
        if (! morphing)
            return y;

        Float4 e (0.0f);
        if constexpr (next == pwmWaveform)
        {
            e = pwm;
        }
        else
        {
            Float4 nextA (0.0f), nextB (0.0f);
            makeShape<next> (dcw, nextA, nextB, maxResonance);
            e = valueOf<next> (nextA, nextB, q) * Float4 (nextGain);
        }

        return laneSelect (Float4 (0.0f) < amount, y + (e - y) * amount, y);
    };

    auto i = start;
    auto lastLevel = 0.0f, lastIncrement = 0.0f, lastPhase = 0.0f;
    for (; i + 4 <= count; i += 4)
    {
        const auto k = i / 2;
        const auto increment0 = m.frequency[k] * inverseSampleRate, increment1 = m.frequency[k + 1] * inverseSampleRate;
        const auto depth0 = m.dcwDepth[k], depth1 = m.dcwDepth[k + 1];
        // The envelope's four steps with its level and stage in registers.
        float envelope[4];
        dcwEnvelope.advance (4, [&envelope] (int j, float value) noexcept { envelope[j] = value; });
        const auto level0 = envelope[0] * depth0, level1 = envelope[1] * depth0;
        const auto level2 = envelope[2] * depth1, level3 = envelope[3] * depth1;
        const auto p0 = step (increment0);
        const auto p1 = step (increment0);
        const auto p2 = step (increment1);
        const auto p3 = step (increment1);

        const auto pw0 = m.pulseWidth[k], pw1 = m.pulseWidth[k + 1];
        const auto morph0 = m.morph[k], morph1 = m.morph[k + 1];
        const auto morphing = (morph0 > 0.0f) | (morph1 > 0.0f);
        Float4 pwm (0.0f);
        if constexpr (next == pwmWaveform)
            if (morphing)
                pwm = Float4 (pwmAt (p0, increment0, pw0), pwmAt (p1, increment0, pw0), pwmAt (p2, increment1, pw1),
                              pwmAt (p3, increment1, pw1));

        four (Float4 (p0, p1, p2, p3), Float4 (level0, level1, level2, level3), Float4 (increment0, increment0, increment1, increment1),
              Float4 (pw0, pw0, pw1, pw1), Float4 (morph0, morph0, morph1, morph1), pwm, (pw0 != 0.5f) | (pw1 != 0.5f), morphing)
            .store (out + i);
        lastLevel = level3;
        lastIncrement = increment1;
        lastPhase = p3;
    }

    // The last one to three samples; lanes past the end repeat the last sample and are dropped.
    if (const auto n = count - i; n > 0)
    {
        alignas (16) float p[4], level[4], increment[4], pw[4], amount[4], pwm[4] = {};
        auto warped = false, morphing = false;
        for (int j = 0; j < 4; ++j)
        {
            const auto k = (i + std::min (j, n - 1)) / 2;
            increment[j] = m.frequency[k] * inverseSampleRate;
            pw[j] = m.pulseWidth[k];
            amount[j] = m.morph[k];
            warped = warped || pw[j] != 0.5f;
            morphing = morphing || amount[j] > 0.0f;
            if (j < n)
            {
                level[j] = dcwEnvelope.getNextSample() * m.dcwDepth[k];
                p[j] = step (increment[j]);
                if constexpr (next == pwmWaveform)
                    if (morphing)
                        pwm[j] = pwmAt (p[j], increment[j], pw[j]);
            }
            else
            {
                level[j] = level[n - 1];
                p[j] = p[n - 1];
            }
        }

        alignas (16) float y[4];
        four (Float4::load (p), Float4::load (level), Float4::load (increment), Float4::load (pw), Float4::load (amount),
              Float4::load (pwm), warped, morphing)
            .store (y);
        std::copy_n (y, n, out + i);
        lastLevel = level[n - 1];
        lastIncrement = increment[n - 1];
        lastPhase = p[n - 1];
    }

    // The settings of the last sample, its DCW amount and its step once more, now with its wrap flags.
    takeSettings (m, lastPair);
    phaseIncrement = lastIncrement;
    lastDcw = dcwFor (lastLevel, lastIncrement);
    phase = lastPhase;
    advancePhase();
}

float PdOscillator::eventsTick (bool synced, float sourceWrapFraction) noexcept
{
    auto step = 0.0f;

    if (synced)
    {
        const auto c = std::clamp (sourceWrapFraction, 0.0f, 1.0f);
        const auto before = currentSample (phase);
        phase = (1.0f - c) * phaseIncrement;
        if (phase >= 1.0f)
            phase -= 1.0f;
        step = currentSample (phase) - before;
    }

    updateDcw();
    auto y = currentSample (phase);

    if (synced && std::abs (step) > 1.0e-9f)
    {
        y += polyBlepResidual (phase, phaseIncrement) * step;
        pendingBlep = -step;
    }
    else if (pendingBlep != 0.0f)
    {
        y += polyBlepResidual (phase + 1.0f - phaseIncrement, phaseIncrement) * pendingBlep;
        pendingBlep = 0.0f;
    }

    if (fadeRemaining > 0)
    {
        const WaveSettings old { oldWaveform, oldGain, oldPulseWidth, oldMorph };
        const auto o = morphSampleInline (oldPhase, oldDcw, old, false);
        const auto r = 1.0f - (float) fadeRemaining / (float) fadeLength;
        const auto s = (3.0f - 2.0f * r) * r * r;
        y = (1.0f - s) * o + s * y;
        oldPhase += oldPhaseIncrement;
        if (oldPhase >= 1.0f)
            oldPhase -= std::floor (oldPhase);
        --fadeRemaining;
    }

    advancePhase();

    return y;
}
} // namespace lantern::dsp
