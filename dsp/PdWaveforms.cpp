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
    return shapeValue (makeShape (waveform, dcw, maxResonance), p);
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
