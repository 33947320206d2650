#include "dsp/PostEq.h"

#include "dsp/DspUtilities.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
namespace
{
constexpr double pi = 3.141592653589793;
} // namespace

void PostEq::prepare (double sampleRate)
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    reset();
    updateTilt();
    updateNotch();
}

void PostEq::reset() noexcept
{
    lowShelf.clearState();
    highShelf.clearState();
    notch.clearState();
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

// Each shelf takes half of the tilt as its plateau, the low one cutting where the high one lifts.
void PostEq::updateTilt() noexcept
{
    setShelf (lowShelf, -0.5 * (double) tiltDb, 200.0, rate, false);
    setShelf (highShelf, 0.5 * (double) tiltDb, 2500.0, rate, true);
}

// RBJ Audio EQ Cookbook shelves with slope S = 1, A = 10^(dBgain / 40). The high shelf is the low
// one with the signs of cos w, b1 and a1 turned.
void PostEq::setShelf (Biquad& f, double gainDb, double hz, double rate, bool high) noexcept
{
    const auto sign = high ? -1.0 : 1.0;
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto w = 2.0 * pi * std::min (hz, 0.45 * rate) / rate;
    const auto cw = sign * std::cos (w);
    const auto alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
    const auto beta = 2.0 * std::sqrt (A) * alpha;
    const auto a0 = (A + 1.0) + (A - 1.0) * cw + beta;
    f.b0 = (float) (A * ((A + 1.0) - (A - 1.0) * cw + beta) / a0);
    f.b1 = (float) (sign * (2.0 * A * ((A - 1.0) - (A + 1.0) * cw)) / a0);
    f.b2 = (float) (A * ((A + 1.0) - (A - 1.0) * cw - beta) / a0);
    f.a1 = (float) (sign * (-2.0 * ((A - 1.0) + (A + 1.0) * cw)) / a0);
    f.a2 = (float) (((A + 1.0) + (A - 1.0) * cw - beta) / a0);
}

// RBJ peaking EQ at Q = 4, cutting 18 dB at full depth, as Simper's bell: k = 1/(Q·A), the
// band's share k·(A² - 1), prewarped at the centre as the cookbook is.
void PostEq::updateNotch() noexcept
{
    const auto A = std::pow (10.0, -18.0 * (double) notchDepth / 40.0);
    const auto f0 = std::clamp ((double) notchHz, 10.0, std::max (10.0, 0.45 * rate));
    const auto g = std::tan (pi * f0 / rate), k = 1.0 / (4.0 * A);
    const auto g1 = 1.0 / (1.0 + g * (g + k));
    notch.g1 = (float) g1;
    notch.g2 = (float) (g * g1);
    notch.g3 = (float) (g * g * g1);
    notch.m = (float) (k * (A * A - 1.0));

    if (! notchRunning)
        notch.clearState();
    notchRunning = notchActive();
}
} // namespace lantern::dsp
