#include "dsp/PostEq.h"

#include "dsp/DspUtilities.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
namespace
{
constexpr double pi = 3.141592653589793;

void setNormalised (PostEq::Biquad& f, double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    f.b0 = (float) (b0 / a0);
    f.b1 = (float) (b1 / a0);
    f.b2 = (float) (b2 / a0);
    f.a1 = (float) (a1 / a0);
    f.a2 = (float) (a2 / a0);
}
} // namespace

void PostEq::prepare (double sampleRate)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    for (auto* f : { &lowShelf, &highShelf, &notch })
    {
        f->rate = rate;
        f->clearState();
    }

    updateTilt();
    updateNotch();
}

void PostEq::reset() noexcept
{
    for (auto* f : { &lowShelf, &highShelf, &notch })
        f->clearState();
}

void PostEq::setEnabled (bool shouldBeEnabled) noexcept
{
    if (enabled && ! shouldBeEnabled)
        reset();

    enabled = shouldBeEnabled;
}

void PostEq::setTilt (float db) noexcept
{
    if (setIfChanged (tiltDb, db, -12.0f, 12.0f, 0.001f))
        updateTilt();
}

void PostEq::setNotchFrequency (float hz) noexcept
{
    if (setIfChanged (notchHz, hz, 50.0f, 12000.0f, 0.01f))
        updateNotch();
}

void PostEq::setNotchDepth (float newDepth) noexcept
{
    if (setIfChanged (notchDepth, newDepth, 0.0f, 1.0f, 0.001f))
        updateNotch();
}

// RBJ Audio EQ Cookbook shelves with slope S = 1. Each shelf takes half of the tilt as its
// plateau, so the cookbook's A = 10^(dBgain / 40) is taken with dBgain = tilt / 2.
void PostEq::updateTilt() noexcept
{
    // Until prepare gives a rate the coefficients stay zero: silence rather than NaN.
    if (lowShelf.rate <= 0.0 || highShelf.rate <= 0.0)
        return;

    {
        const auto rate = lowShelf.rate;
        const auto A = std::pow (10.0, -0.5 * (double) tiltDb / 40.0);
        const auto w = 2.0 * pi * std::min (200.0, 0.45 * rate) / rate;
        const auto cw = std::cos (w);
        const auto alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
        const auto beta = 2.0 * std::sqrt (A) * alpha;
        setNormalised (lowShelf,
                       A * ((A + 1.0) - (A - 1.0) * cw + beta),
                       2.0 * A * ((A - 1.0) - (A + 1.0) * cw),
                       A * ((A + 1.0) - (A - 1.0) * cw - beta),
                       (A + 1.0) + (A - 1.0) * cw + beta,
                       -2.0 * ((A - 1.0) + (A + 1.0) * cw),
                       (A + 1.0) + (A - 1.0) * cw - beta);
    }
    {
        const auto rate = highShelf.rate;
        const auto A = std::pow (10.0, 0.5 * (double) tiltDb / 40.0);
        const auto w = 2.0 * pi * std::min (2500.0, 0.45 * rate) / rate;
        const auto cw = std::cos (w);
        const auto alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
        const auto beta = 2.0 * std::sqrt (A) * alpha;
        setNormalised (highShelf,
                       A * ((A + 1.0) + (A - 1.0) * cw + beta),
                       -2.0 * A * ((A - 1.0) + (A + 1.0) * cw),
                       A * ((A + 1.0) + (A - 1.0) * cw - beta),
                       (A + 1.0) - (A - 1.0) * cw + beta,
                       2.0 * ((A - 1.0) - (A + 1.0) * cw),
                       (A + 1.0) - (A - 1.0) * cw - beta);
    }
}

// RBJ peaking EQ at Q = 4, cutting 18 dB at full depth.
void PostEq::updateNotch() noexcept
{
    const auto rate = notch.rate;
    if (rate <= 0.0)
        return;

    const auto A = std::pow (10.0, -18.0 * (double) notchDepth / 40.0);
    const auto f0 = std::clamp ((double) notchHz, 10.0, std::max (10.0, 0.45 * rate));
    const auto w = 2.0 * pi * f0 / rate;
    const auto alpha = std::sin (w) / 8.0;
    const auto a0 = 1.0 + alpha / A;
    setNormalised (notch, 1.0 + alpha * A, -2.0 * std::cos (w), 1.0 - alpha * A,
                   a0, -2.0 * std::cos (w), 1.0 - alpha / A);
}
} // namespace lantern::dsp
