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
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    reset();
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

// Each shelf takes half of the tilt as its plateau, the low one cutting where the high one lifts.
void PostEq::updateTilt() noexcept
{
    // Until prepare gives a rate the coefficients stay zero: silence rather than NaN.
    if (rate <= 0.0)
        return;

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
    setNormalised (f,
                   A * ((A + 1.0) - (A - 1.0) * cw + beta),
                   sign * (2.0 * A * ((A - 1.0) - (A + 1.0) * cw)),
                   A * ((A + 1.0) - (A - 1.0) * cw - beta),
                   (A + 1.0) + (A - 1.0) * cw + beta,
                   sign * (-2.0 * ((A - 1.0) + (A + 1.0) * cw)),
                   (A + 1.0) + (A - 1.0) * cw - beta);
}

// The biquad's transposed states (s1, s2: its next output is b0·x + s1, and the one after takes
// s2) that the bell's integrator states (ic1, ic2) stand for: one bell step at zero input gives s1,
// the step after it s2 once the biquad's own feedback of s1 is taken out.
std::array<double, 2> PostEq::biquadStatesOf (const Bell& f, double ic1, double ic2) noexcept
{
    const auto step = [&f] (double c1, double c2) noexcept
    {
        const auto v1 = f.g1 * c1 - f.g2 * c2;
        const auto v2 = c2 + f.g2 * c1 - f.g3 * c2;
        return std::array<double, 3> { f.m * v1, 2.0 * v1 - c1, 2.0 * v2 - c2 };
    };
    const auto now = step (ic1, ic2);
    const auto next = step (now[1], now[2]);
    return { now[0], next[0] + f.a1 * now[0] };
}

// RBJ peaking EQ at Q = 4, cutting 18 dB at full depth.
//
// A direct-form biquad keeps its past outputs across a change of coefficients, and for a new
// centre far below the old one those outputs set off a ringing many times louder than the signal
// (a notch thrown from 8 kHz to 50 Hz under a 10 kHz tone rings at +37 dB). So the state is carried
// over as that of the same response built as a trapezoidal state-variable bell (Simper's "bell",
// whose integrator states stay bounded when its coefficients move) and turned back into the new
// biquad's past outputs; at fixed settings nothing changes.
void PostEq::updateNotch() noexcept
{
    if (rate <= 0.0)
        return;

    const auto A = std::pow (10.0, -18.0 * (double) notchDepth / 40.0);
    const auto f0 = std::clamp ((double) notchHz, 10.0, std::max (10.0, 0.45 * rate));
    const auto w = 2.0 * pi * f0 / rate;
    const auto alpha = std::sin (w) / 8.0;
    const auto a0 = 1.0 + alpha / A;

    // The old biquad's state as the old bell's: (s1, s2) = M (ic1, ic2), solved for ic.
    auto& f = notch;
    const auto old = notchBell;
    double ic1 = 0.0, ic2 = 0.0;
    if (old.active)
    {
        const auto s1 = (double) f.b1 * f.x1 + (double) f.b2 * f.x2 - (double) f.a1 * f.y1 - (double) f.a2 * f.y2;
        const auto s2 = (double) f.b2 * f.x1 - (double) f.a2 * f.y1;
        const auto c1 = biquadStatesOf (old, 1.0, 0.0), c2 = biquadStatesOf (old, 0.0, 1.0);
        if (const auto det = c1[0] * c2[1] - c2[0] * c1[1]; det != 0.0)
        {
            ic1 = (s1 * c2[1] - c2[0] * s2) / det;
            ic2 = (c1[0] * s2 - s1 * c1[1]) / det;
        }
    }

    setNormalised (f, 1.0 + alpha * A, -2.0 * std::cos (w), 1.0 - alpha * A,
                   a0, -2.0 * std::cos (w), 1.0 - alpha / A);

    // Simper's bell: k = 1/(Q·A), band share k·(A² - 1), prewarped at the centre as the cookbook is.
    const auto g = std::tan (w / 2.0), k = 1.0 / (4.0 * A);
    auto& bell = notchBell;
    bell.g1 = 1.0 / (1.0 + g * (g + k));
    bell.g2 = g * bell.g1;
    bell.g3 = g * bell.g2;
    bell.m = k * (A * A - 1.0);
    bell.a1 = -2.0 * std::cos (w) / a0;
    bell.active = notchActive();

    // A notch that did not run holds a stale state: it starts from rest instead.
    if (! old.active)
    {
        f.clearState();
        return;
    }

    const auto [s1, s2] = biquadStatesOf (bell, ic1, ic2);
    const auto y1 = ((double) f.b2 * f.x1 - s2) / (double) f.a2;
    f.y1 = (float) y1;
    f.y2 = (float) (((double) f.b1 * f.x1 + (double) f.b2 * f.x2 - (double) f.a1 * y1 - s1) / (double) f.a2);
}
} // namespace lantern::dsp
