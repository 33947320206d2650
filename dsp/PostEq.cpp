#include "dsp/PostEq.h"

#include "dsp/DspUtilities.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <array>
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

// The biquad's transposed states (s1, s2: its next output is b0·x + s1, and the one after takes
// s2) that the bell's integrator states (ic1, ic2) stand for: one bell step at zero input gives s1,
// the step after it s2 once the biquad's own feedback of s1 is taken out.
std::array<double, 2> biquadStatesOf (const PostEq::Bell& f, double ic1, double ic2) noexcept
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
} // namespace

namespace
{
using BiquadLanes = PostEq::BiquadOf<Float4>;

// Lanes 0 and 1 from one pair of filters, 2 and 3 from another.
BiquadLanes pack (const PostEq::Biquad& l, const PostEq::Biquad& r, const PostEq::Biquad& upperL, const PostEq::Biquad& upperR) noexcept
{
    const auto four = [&] (float PostEq::Biquad::*field) noexcept { return Float4 (l.*field, r.*field, upperL.*field, upperR.*field); };
    using B = PostEq::Biquad;
    return { four (&B::b0), four (&B::b1), four (&B::b2), four (&B::a1), four (&B::a2),
             four (&B::x1), four (&B::x2), four (&B::y1), four (&B::y2) };
}

// Lanes 2 and 3 are left out where they hold no filter of their own.
void unpack (const BiquadLanes& f, PostEq::Biquad& l, PostEq::Biquad& r, PostEq::Biquad* upperL, PostEq::Biquad* upperR) noexcept
{
    PostEq::Biquad* const filters[] { &l, &r, upperL, upperR };
    for (int i = 0; i < (upperL != nullptr ? 4 : 2); ++i)
    {
        filters[i]->x1 = f.x1.lane (i);
        filters[i]->x2 = f.x2.lane (i);
        filters[i]->y1 = f.y1.lane (i);
        filters[i]->y2 = f.y2.lane (i);
    }
}

// The states of the lanes in keep from before, the others from after.
void keepLanes (BiquadLanes& f, const BiquadLanes& before, Float4 keep) noexcept
{
    for (auto field : { &BiquadLanes::x1, &BiquadLanes::x2, &BiquadLanes::y1, &BiquadLanes::y2 })
        f.*field = laneSelect (keep, before.*field, f.*field);
}

// Both sides of a filter in lanes 0 and 1.
void processNotchPair (PostEq::Biquad& left, PostEq::Biquad& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    auto cut = pack (left, right, left, right);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto y = cut.process (Float4::pair (leftSamples[i], rightSamples[i]));
        leftSamples[i] = y.lane0();
        rightSamples[i] = y.lane1();
    }
    unpack (cut, left, right, nullptr, nullptr);
}
} // namespace

void PostEq::processPair (PostEq& left, PostEq& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    const auto sameStages = left.enabled && right.enabled && left.tiltActive() == right.tiltActive()
                            && left.notchActive() == right.notchActive();
    if (! sameStages || numSamples <= 0)
    {
        left.process (leftSamples, numSamples);
        right.process (rightSamples, numSamples);
    }
    else if (left.tiltActive())
    {
        processTiltPair (left, right, leftSamples, rightSamples, numSamples);
    }
    else if (left.notchActive())
    {
        processNotchPair (left.notch, right.notch, leftSamples, rightSamples, numSamples);
    }
}

// The low shelves in lanes 0 and 1 run one sample ahead of the high shelves in lanes 2 and 3,
// which take what the low shelves gave the step before; the notches follow the high shelves in a
// second register.
void PostEq::processTiltPair (PostEq& left, PostEq& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    const auto notch = left.notchActive();
    auto shelves = pack (left.lowShelf, right.lowShelf, left.highShelf, right.highShelf);
    auto cut = pack (left.notch, right.notch, left.notch, right.notch);

    // What the high shelves (and notches) give from a step of the shelves, for the sample before.
    const auto highs = [&] (Float4 shelved) noexcept
    {
        const auto high = Float4::pick<2, 3, 2, 3> (shelved, shelved);
        return notch ? cut.process (high) : high;
    };
    const auto finish = [&] (int i, Float4 shelved) noexcept
    {
        const auto y = highs (shelved);
        leftSamples[i] = y.lane0();
        rightSamples[i] = y.lane1();
    };

    // Sample 0 through the low shelves only.
    auto before = shelves;
    auto lows = shelves.process (Float4::pair (leftSamples[0], rightSamples[0]));
    keepLanes (shelves, before, Float4 (0.0f, 0.0f, 1.0f, 1.0f) > Float4 (0.0f));

    // a0 a1 b0 b1 to a0 b0 a1 b1: both sides of a sample side by side.
    const auto interleave = [] (Float4 x) noexcept { return Float4::pick<0, 2, 1, 3> (x, x); };

    int i = 1;
    // Four samples of both sides are loaded at once, and four results stored at once a sample
    // behind them (in place: each was loaded before).
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto l = Float4::load (leftSamples + i), r = Float4::load (rightSamples + i);
        const auto first = interleave (Float4::pick<0, 1, 0, 1> (l, r)), second = interleave (Float4::pick<2, 3, 2, 3> (l, r));
        lows = shelves.process (Float4::pick<0, 1, 0, 1> (first, lows));
        const auto out0 = highs (lows);
        lows = shelves.process (Float4::pick<2, 3, 0, 1> (first, lows));
        const auto out1 = highs (lows);
        lows = shelves.process (Float4::pick<0, 1, 0, 1> (second, lows));
        const auto out2 = highs (lows);
        lows = shelves.process (Float4::pick<2, 3, 0, 1> (second, lows));
        const auto out3 = highs (lows);

        const auto low = interleave (Float4::pick<0, 1, 0, 1> (out0, out1)), high = interleave (Float4::pick<0, 1, 0, 1> (out2, out3));
        Float4::pick<0, 1, 0, 1> (low, high).store (leftSamples + i - 1);
        Float4::pick<2, 3, 2, 3> (low, high).store (rightSamples + i - 1);
    }
    for (; i < numSamples; ++i)
    {
        lows = shelves.process (Float4::pick<0, 1, 0, 1> (Float4::pair (leftSamples[i], rightSamples[i]), lows));
        finish (i - 1, lows);
    }

    // The last sample through the high shelves only.
    before = shelves;
    finish (numSamples - 1, shelves.process (Float4::pick<0, 1, 0, 1> (Float4 (0.0f), lows)));
    keepLanes (shelves, before, Float4 (1.0f, 1.0f, 0.0f, 0.0f) > Float4 (0.0f));

    unpack (shelves, left.lowShelf, right.lowShelf, &left.highShelf, &right.highShelf);
    if (notch)
        unpack (cut, left.notch, right.notch, nullptr, nullptr);
}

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
//
// A direct-form biquad keeps its past outputs across a change of coefficients, and for a new
// centre far below the old one those outputs set off a ringing many times louder than the signal
// (a notch thrown from 8 kHz to 50 Hz under a 10 kHz tone rings at +37 dB). So the state is carried
// over as that of the same response built as a trapezoidal state-variable bell (Simper's "bell",
// whose integrator states stay bounded when its coefficients move) and turned back into the new
// biquad's past outputs; at fixed settings nothing changes.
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
