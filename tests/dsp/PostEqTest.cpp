#include "dsp/PostEq.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using lantern::dsp::PostEq;

namespace
{
constexpr double eqPi = 3.141592653589793;

PostEq makeEq (double rate, float tiltDb, float notchHz, float notchDepth)
{
    PostEq eq;
    eq.prepare (rate);
    eq.setEnabled (true);
    eq.setTilt (tiltDb);
    eq.setNotchFrequency (notchHz);
    eq.setNotchDepth (notchDepth);
    return eq;
}

// Steady-state gain in dB of a sine, by RMS over whole seconds after the transient.
double gainDb (PostEq& eq, double rate, double hz)
{
    const int settle = (int) (0.5 * rate);
    const int measure = (int) (1.0 * rate);
    double in = 0.0, out = 0.0;

    for (int n = 0; n < settle + measure; ++n)
    {
        const auto x = (float) (0.25 * std::sin (2.0 * eqPi * hz * n / rate));
        const auto y = eq.process (x);
        if (n >= settle)
        {
            in += (double) x * x;
            out += (double) y * y;
        }
    }

    return 10.0 * std::log10 (out / in);
}
} // namespace

// Each shelf takes half the tilt: the low shelf cuts, the high shelf lifts, meeting their half
// gain at 200 Hz and 2.5 kHz. The far shelf adds a little at each corner, hence the tolerances.
TEST (PostEq, TiltShelvesReachTheirPlateaus)
{
    struct Case { double rate; float tilt; double hz, expectedDb, tolerance; };
    const Case cases[] = {
        { 44100.0, 6.0f, 15.0, -3.0, 0.1 },
        { 44100.0, 6.0f, 200.0, -1.5, 0.2 },
        { 44100.0, 6.0f, 2500.0, 1.5, 0.2 },
        { 44100.0, 6.0f, 19000.0, 3.0, 0.1 },
        { 48000.0, -12.0f, 15.0, 6.0, 0.15 },
        { 48000.0, -12.0f, 20000.0, -6.0, 0.15 },
        { 96000.0, 12.0f, 15.0, -6.0, 0.15 },
        { 96000.0, 12.0f, 30000.0, 6.0, 0.15 },
        { 44100.0, 30.0f, 15.0, -6.0, 0.15 }, // clamped to 12 dB
        { 44100.0, 0.008f, 15.0, 0.0, 1.0e-6 }, // within 0.01 dB: bypassed
        // At 400 Hz both shelves sit at 180 Hz (0.45 * rate) instead of beyond Nyquist.
        { 400.0, 6.0f, 2.0, -3.0, 0.1 },
        { 400.0, 6.0f, 195.0, 3.0, 0.3 },
    };

    for (const auto& c : cases)
    {
        auto eq = makeEq (c.rate, c.tilt, 1000.0f, 0.0f);
        EXPECT_NEAR (gainDb (eq, c.rate, c.hz), c.expectedDb, c.tolerance)
            << c.tilt << " dB tilt at " << c.hz << " Hz, rate " << c.rate;
    }
}

TEST (PostEq, NotchCutsEighteenDecibelsAtFullDepth)
{
    struct Case { float hz, depth; double probeHz, expectedDb, tolerance; };
    const Case cases[] = {
        { 1000.0f, 1.0f, 1000.0, -18.0, 0.1 },
        { 1000.0f, 0.5f, 1000.0, -9.0, 0.1 },
        { 1000.0f, 1.0f, 100.0, 0.0, 0.1 },
        { 1000.0f, 1.0f, 10000.0, 0.0, 0.15 },
        { 80.0f, 1.0f, 80.0, -18.0, 0.1 },
        { 20.0f, 1.0f, 50.0, -18.0, 0.1 },     // held at 50 Hz
        { 1000.0f, 0.0005f, 1000.0, 0.0, 1.0e-6 }, // depth 0.001 or less bypasses
    };

    for (const auto& c : cases)
    {
        auto eq = makeEq (48000.0, 0.0f, c.hz, c.depth);
        EXPECT_NEAR (gainDb (eq, 48000.0, c.probeHz), c.expectedDb, c.tolerance)
            << c.hz << " Hz depth " << c.depth << " probed at " << c.probeHz;
    }
}

TEST (PostEq, DisabledPassesInputExactlyAndRestartsFromSilence)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    auto used = makeEq (48000.0, 9.0f, 700.0f, 1.0f);
    for (int n = 0; n < 5000; ++n)
        used.process (noise (rng));

    used.setEnabled (false);
    for (int n = 0; n < 100; ++n)
    {
        const auto x = noise (rng);
        ASSERT_EQ (used.process (x), x);
    }

    // Settings that arrive while off are followed, and the filters restart from cleared states.
    used.setTilt (-4.0f);
    used.setEnabled (true);
    auto fresh = makeEq (48000.0, -4.0f, 700.0f, 1.0f);

    for (int n = 0; n < 2000; ++n)
    {
        const auto x = noise (rng);
        ASSERT_EQ (used.process (x), fresh.process (x)) << n;
    }

    // A reset clears the states only, so the two run alike again from silence.
    used.process (1.0f);
    used.reset();
    fresh.reset();
    for (int n = 0; n < 100; ++n)
    {
        const auto x = noise (rng);
        ASSERT_EQ (used.process (x), fresh.process (x)) << n;
    }
}

TEST (PostEq, StaysFiniteAndAllocatesNothingWhileSettingsMove)
{
    for (const double rate : { 0.0, 400.0, 44100.0, 48000.0, 96000.0 })
    {
        auto eq = makeEq (rate, 12.0f, 12000.0f, 1.0f);
        const lantern::test::AllocationGuard guard;
        bool finite = true;

        for (int n = 0; n < 48000; ++n)
        {
            if (n % 64 == 0)
            {
                eq.setTilt (-12.0f + 24.0f * (float) ((n / 64) % 13) / 12.0f);
                eq.setNotchFrequency (50.0f + (float) ((n * 37) % 12000));
                eq.setNotchDepth ((float) ((n / 64) % 5) / 4.0f);
            }
            finite = finite && std::isfinite (eq.process ((n % 50 == 0) ? 1.0f : 0.0f));
        }

        EXPECT_TRUE (finite) << rate;
        EXPECT_EQ (guard.allocations(), 0u);
    }
}

// The pair call runs both sides over a block; every sample is what the two per-sample calls make,
// whether the sides take the same stages or not.
TEST (PostEq, PairsMatchTheSampleBySampleCallsToTheBit)
{
    auto singles = std::array<PostEq, 2> { makeEq (44100.0, 6.0f, 1000.0f, 0.8f), makeEq (44100.0, 6.0f, 1000.0f, 0.8f) };
    auto pair = singles;
    std::mt19937 rng (6);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> left, right;
    int mismatches = 0;

    for (int block = 0; block < 600; ++block)
    {
        // Odd lengths and runs longer than the pair's working pieces.
        static constexpr int lengths[] { 64, 1, 7, 300, 2, 129 };
        left.resize ((size_t) lengths[block % 6]);
        right.resize (left.size());

        for (size_t side = 0; side < 2; ++side)
            for (auto* eq : { &singles[side], &pair[side] })
            {
                // The sides differ in their settings, and now and then in which stages they run.
                eq->setEnabled (block % 40 < 34);
                eq->setTilt (side == 1 && block % 25 < 5 ? 0.0f : -9.0f + (float) ((block + (int) side) % 7) * 3.0f);
                eq->setNotchFrequency (200.0f + 50.0f * (float) (block % 13) + 30.0f * (float) side);
                eq->setNotchDepth (block % 11 < 3 ? 0.0f : 1.0f - 0.3f * (float) side);
            }

        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (rng);
            right[i] = noise (rng);
        }
        auto expectedLeft = left, expectedRight = right;
        for (size_t i = 0; i < left.size(); ++i)
        {
            expectedLeft[i] = singles[0].process (expectedLeft[i]);
            expectedRight[i] = singles[1].process (expectedRight[i]);
        }
        PostEq::processPair (pair[0], pair[1], left.data(), right.data(), (int) left.size());

        mismatches += std::memcmp (left.data(), expectedLeft.data(), sizeof (float) * left.size()) != 0;
        mismatches += std::memcmp (right.data(), expectedRight.data(), sizeof (float) * right.size()) != 0;
    }

    EXPECT_EQ (mismatches, 0);
}
