/*
 * Computes the crossover's two Butterworth sections from its frequency and sample rate, keeping
 * the frequency inside a range where the sections stay stable. PairLanes copies two crossovers'
 * coefficients and histories into four-lane registers when it is constructed. store() writes only
 * the histories back, so a PairLanes should not outlive a setFrequency() or prepare() on either
 * crossover.
 */
#include "dsp/LinkwitzRileyCrossover.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
LinkwitzRileyCrossover::LinkwitzRileyCrossover (float frequencyHz) noexcept
    : frequency (frequencyHz)
{
    // Built at the 44100 Hz default rate; the frequency is clamped only by prepare() or
    // setFrequency().
    updateCoefficients();
}

void LinkwitzRileyCrossover::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // A frequency set at a higher rate may lie above this rate's Nyquist limit, where the
    // sections would be unstable.
    frequency = clampToRate (frequency);
    // Histories run under the old coefficients would be wrong for the new ones, so they are
    // cleared first.
    reset();
    updateCoefficients();
}

float LinkwitzRileyCrossover::clampToRate (float hz) const noexcept
{
    const auto upper = (float) (0.45 * sampleRate);
    // At 44100 Hz the range is 20..19845 Hz; at a 40 Hz rate the upper bound is 18, so min() makes
    // the range 18..18.
    return std::clamp (hz, std::min (20.0f, upper), upper);
}

void LinkwitzRileyCrossover::setFrequency (float hz) noexcept
{
    const auto clamped = clampToRate (hz);
    // Moves under 0.01 Hz keep the old coefficients: asking for 1000.004 leaves the frequency at
    // 1000.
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
    // k divides by the cookbook's a0 = 1 + alpha. At a quarter of the rate, cosW = 0, alpha ≈
    // 0.707 and k ≈ 0.586, which gives low b0 ≈ 0.293.
    const auto k = 1.0 / (1.0 + alpha);

    auto& low = bands[0];
    auto& high = bands[1];
    low.b0 = low.b2 = (float) ((1.0 - cosW) * 0.5 * k);
    low.b1 = (float) ((1.0 - cosW) * k);
    high.b0 = high.b2 = (float) ((1.0 + cosW) * 0.5 * k);
    high.b1 = (float) (-(1.0 + cosW) * k);
    // Both sides share one denominator, so a1 and a2 are computed once.
    low.a1 = high.a1 = (float) (-2.0 * cosW * k);
    low.a2 = high.a2 = (float) ((1.0 - alpha) * k);
}

void LinkwitzRileyCrossover::reset() noexcept
{
    // Only the histories are zeroed; the coefficients are kept.
    for (auto& band : bands)
        band.x1 = band.x2 = band.m1 = band.m2 = band.y1 = band.y2 = 0.0f;
}

using Fields = LinkwitzRileyCrossover::Sections<float>;

LinkwitzRileyCrossover::PairLanes::PairLanes (LinkwitzRileyCrossover& firstSplit, LinkwitzRileyCrossover& secondSplit) noexcept
    : first (firstSplit), second (secondSplit), lanes (gather (firstSplit, secondSplit))
{
}

LinkwitzRileyCrossover::Sections<Float4> LinkwitzRileyCrossover::PairLanes::gather (const LinkwitzRileyCrossover& first,
                                                                                  const LinkwitzRileyCrossover& second) noexcept
{
    const auto four = [&] (float Fields::*field) noexcept
    {
        // The lane order is first low, first high, second low, second high, and it must match
        // scatter().
        return Float4 (first.bands[0].*field, first.bands[1].*field, second.bands[0].*field, second.bands[1].*field);
    };
    return { four (&Fields::b0), four (&Fields::b1), four (&Fields::b2), four (&Fields::a1), four (&Fields::a2),
             four (&Fields::x1), four (&Fields::x2), four (&Fields::m1), four (&Fields::m2), four (&Fields::y1),
             four (&Fields::y2) };
}

void LinkwitzRileyCrossover::PairLanes::store() const noexcept
{
    const auto scatter = [this] (float Fields::*field, Float4 values) noexcept
    {
        first.bands[0].*field = values.lane (0);
        first.bands[1].*field = values.lane (1);
        second.bands[0].*field = values.lane (2);
        second.bands[1].*field = values.lane (3);
    };
    scatter (&Fields::x1, lanes.x1);
    scatter (&Fields::x2, lanes.x2);
    scatter (&Fields::m1, lanes.m1);
    scatter (&Fields::m2, lanes.m2);
    scatter (&Fields::y1, lanes.y1);
    scatter (&Fields::y2, lanes.y2);
}
} // namespace lantern::dsp
