#include "dsp/LinkwitzRileyCrossover.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
LinkwitzRileyCrossover::LinkwitzRileyCrossover (float frequencyHz) noexcept
    : frequency (frequencyHz)
{
    updateCoefficients();
}

void LinkwitzRileyCrossover::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // A frequency set at a higher rate may lie above this rate's Nyquist limit, where the
    // sections would be unstable.
    frequency = clampToRate (frequency);
    reset();
    updateCoefficients();
}

float LinkwitzRileyCrossover::clampToRate (float hz) const noexcept
{
    const auto upper = (float) (0.45 * sampleRate);
    return std::clamp (hz, std::min (20.0f, upper), upper);
}

void LinkwitzRileyCrossover::setFrequency (float hz) noexcept
{
    if (! std::isfinite (hz))
        return;

    const auto clamped = clampToRate (hz);
    if (std::abs (clamped - frequency) < 0.01f)
        return;

    frequency = clamped;
    updateCoefficients();
}

// Butterworth low-pass and high-pass from the RBJ Audio EQ Cookbook, Q = 1/sqrt(2).
void LinkwitzRileyCrossover::updateCoefficients() noexcept
{
    const auto w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const auto cosW = std::cos (w);
    const auto alpha = std::sin (w) / std::sqrt (2.0);
    const auto k = 1.0 / (1.0 + alpha);

    lowB0 = lowB2 = (float) ((1.0 - cosW) * 0.5 * k);
    lowB1 = (float) ((1.0 - cosW) * k);
    highB0 = highB2 = (float) ((1.0 + cosW) * 0.5 * k);
    highB1 = (float) (-(1.0 + cosW) * k);
    a1 = (float) (-2.0 * cosW * k);
    a2 = (float) ((1.0 - alpha) * k);
}

void LinkwitzRileyCrossover::reset() noexcept
{
    for (auto& s : sections)
        s = {};
}

bool LinkwitzRileyCrossover::hasUnstableState (float limit) const noexcept
{
    // A sum rather than a maximum, so that a NaN anywhere carries through to the comparison.
    auto total = 0.0f;
    for (const auto& s : sections)
        total += std::abs (s.x1) + std::abs (s.x2) + std::abs (s.y1) + std::abs (s.y2);
    return ! (total <= limit);
}
} // namespace lantern::dsp
