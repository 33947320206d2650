#include "dsp/LinkwitzRileyCrossover.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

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

    b0[0] = b2[0] = (float) ((1.0 - cosW) * 0.5 * k);
    b1[0] = (float) ((1.0 - cosW) * k);
    b0[1] = b2[1] = (float) ((1.0 + cosW) * 0.5 * k);
    b1[1] = (float) (-(1.0 + cosW) * k);
    a1[0] = a1[1] = (float) (-2.0 * cosW * k);
    a2[0] = a2[1] = (float) ((1.0 - alpha) * k);
}

void LinkwitzRileyCrossover::reset() noexcept
{
    for (auto* history : { x1, x2, m1, m2, y1, y2 })
        history[0] = history[1] = 0.0f;
}

bool LinkwitzRileyCrossover::hasUnstableState (float limit) const noexcept
{
    // A sum rather than a maximum, so that a NaN anywhere carries through to the comparison. The
    // shared middle histories count twice, once for each section they belong to.
    auto total = 0.0f;
    for (int band = 0; band < 2; ++band)
        total += std::abs (x1[band]) + std::abs (x2[band]) + 2.0f * (std::abs (m1[band]) + std::abs (m2[band]))
               + std::abs (y1[band]) + std::abs (y2[band]);
    return ! (total <= limit);
}
} // namespace lantern::dsp
