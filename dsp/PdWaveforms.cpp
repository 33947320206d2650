#include "dsp/PdWaveforms.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lantern::dsp
{
using namespace pdwave;

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr int gainTablePoints = 4096;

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
            const auto v = pdWaveform (w, (float) i / (float) gainTablePoints, 1.0f, pdMaxResonance);
            sum += (double) v * (double) v;
        }

        const auto rms = std::sqrt (sum / gainTablePoints);
        gains[(size_t) w] = rms > 1.0e-6 ? (float) (reference / rms) : 1.0f;
    }

    return gains;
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
LANTERN_FORCE_INLINE float stepPhase (float x, float increment) noexcept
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
    if (withCosineWaveform (shape.waveform, [&] (auto w) { shapeRunOf<decltype (w)::value> (shape, phase, increments, out, count); }))
        return;

    // The pwm reads no cosine.
    for (int at = 0; at < count; ++at)
    {
        out[at] = shapeValue (shape, phase);
        phase = stepPhase (phase, increments[at / 2]);
    }
}

void pdWaveShapeValues (const WaveShape& shape, const float* phases, float* out, int count) noexcept
{
    if (withCosineWaveform (shape.waveform, [&] (auto w) { shapeValuesOf<decltype (w)::value> (shape, phases, out, count); }))
        return;

    // The pwm reads no cosine.
    for (int i = 0; i < count; ++i)
        out[i] = shapeValue (shape, phases[i]);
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
} // namespace lantern::dsp
