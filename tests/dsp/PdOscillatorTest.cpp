/*
 * Checks the phase-distortion waveform function, its loudness table, the polyBLEP residual and the
 * PdOscillator's per-sample behaviour. pdWaveform is called directly with a waveform index, a
 * phase in [0, 1), a DCW amount and a fourth argument of 16, which the resonant saw test ties to
 * 16 troughs per cycle at full DCW. The oscillator tests call prepare, set public fields such as
 * frequency, phase, syncSource or the DCW envelope, then call tick and read the state it leaves
 * behind.
 */
#include "dsp/PdOscillator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lantern::dsp;

namespace
{
constexpr float twoPiF = 6.28318530717958647692f;
}

TEST (PdWaveform, ZeroDcwIsAPlainCosine)
{
    for (int i = 0; i < 64; ++i)
    {
        const auto p = (float) i / 64.0f;
        // At DCW 0 none of these four waveforms may warp the phase, so each must give cos(2πp) at
        // all 64 phases.
        for (const auto w : { Waveform::saw, Waveform::square, Waveform::pulse, Waveform::halfsine })
            EXPECT_NEAR (pdWaveform ((int) w, p, 0.0f, 16.0f), std::cos (twoPiF * p), 1.0e-5f) << (int) w << " at " << p;

        // The sine pulse runs at twice the phase rate even undistorted, so its plain form is
        // cos(4πp).
        EXPECT_NEAR (pdWaveform ((int) Waveform::sinepulse, p, 0.0f, 16.0f), std::cos (2.0f * twoPiF * p), 1.0e-5f) << p;
        // For pwm the DCW makes no difference between 0 and 1.
        EXPECT_EQ (pdWaveform ((int) Waveform::pwm, p, 0.0f, 16.0f), pdWaveform ((int) Waveform::pwm, p, 1.0f, 16.0f));
    }

    // Indices above and below the waveform range both give 0.
    EXPECT_EQ (pdWaveform (10, 0.3f, 0.5f, 16.0f), 0.0f);
    EXPECT_EQ (pdWaveform (-1, 0.3f, 0.5f, 16.0f), 0.0f);
}

TEST (PdWaveform, FullDcwSawReachesItsHalfCycleAtOnePercent)
{
    // cos(2π·0.5) = -1 exactly where the warped phase reaches 0.5.
    EXPECT_NEAR (pdWaveform ((int) Waveform::saw, 0.01f, 1.0f, 16.0f), -1.0f, 1.0e-4f);
}

TEST (PdWaveform, ResonantSawCountsItsResonanceCycles)
{
    // Counts local minima over one cycle sampled at 20000 points; b < a with b <= c counts a
    // flat-bottomed trough once, not twice.
    const auto troughsPerCycle = [] (float dcw)
    {
        // One trough per resonance cycle, where the fast cosine reaches -1 under the window.
        int troughs = 0;
        constexpr int points = 20000;
        for (int i = 1; i < points - 1; ++i)
        {
            const auto a = pdWaveform ((int) Waveform::ressaw, (float) (i - 1) / points, dcw, 16.0f);
            const auto b = pdWaveform ((int) Waveform::ressaw, (float) i / points, dcw, 16.0f);
            const auto c = pdWaveform ((int) Waveform::ressaw, (float) (i + 1) / points, dcw, 16.0f);
            if (b < a && b <= c)
                ++troughs;
        }
        return troughs;
    };

    EXPECT_EQ (troughsPerCycle (1.0f), 16);
    EXPECT_EQ (troughsPerCycle (0.5f), 9);   // 8.5 cycles: the half cycle under the closing window adds one
}

TEST (WaveformGains, MatchTheLoudnessTable)
{
    // One expected gain per waveform index, in the enum's order, compared within 0.002.
    const float expected[] = { 1.000f, 0.707f, 0.709f, 1.000f, 0.819f, 1.000f, 0.998f, 1.225f, 0.707f, 1.731f };
    const auto* gains = waveformGains();
    ASSERT_NE (gains, nullptr);
    // Two calls return the same pointer, so every caller reads one shared table.
    EXPECT_EQ (gains, waveformGains());

    for (int w = 0; w < numWaveforms; ++w)
        EXPECT_NEAR (gains[w], expected[w], 0.002f) << w;
}

TEST (PolyBlep, ResidualShape)
{
    const float dt = 0.01f;
    // The residual is -1 at the start of the period, near +1 just before its end, 0 away from the
    // wrap, and 0 when dt is zero or negative.
    EXPECT_FLOAT_EQ (polyBlepResidual (0.0f, dt), -1.0f);
    EXPECT_NEAR (polyBlepResidual (0.99999f, dt), 1.0f, 0.01f);
    EXPECT_EQ (polyBlepResidual (0.5f, dt), 0.0f);
    EXPECT_EQ (polyBlepResidual (0.0f, 0.0f), 0.0f);
    EXPECT_EQ (polyBlepResidual (0.0f, -1.0f), 0.0f);
}

TEST (PdOscillator, PulseWidthOfHalfLeavesThePhaseAlone)
{
    PdOscillator oscillator;
    for (int w = 0; w < numWaveforms; ++w)
    {
        // pwm is skipped because it is the waveform whose output depends on the third field.
        if (w == (int) Waveform::pwm)
            continue;
        for (const auto p : { 0.1f, 0.3f, 0.6f, 0.9f })
            EXPECT_EQ (oscillator.morphSample (p, 0.7f, { w, 1.0f, 0.5f, 0.0f }, false), pdWaveform (w, p, 0.7f, 16.0f)) << w;
    }
}

TEST (PdOscillator, SyncRestartsAtTheFractionOfTheIncrement)
{
    PdOscillator master, slave;
    master.prepare (1000.0);
    slave.prepare (1000.0);
    slave.syncSource = &master;
    slave.syncEnabled = true;
    slave.frequency = 100.0f;   // increment 0.1
    slave.phase = 0.42f;

    // The master reports a wrap halfway through its last increment: the slave restarts at (1 -
    // 0.5) · 0.1 = 0.05 and tick then adds 0.1, giving 0.15.
    master.wrapped = true;
    master.wrapFraction = 0.5f;
    slave.tick();
    // Restarted at (1 - 0.5)·0.1 and then advanced by one increment.
    EXPECT_NEAR (slave.phase, 0.05f + 0.1f, 1.0e-6f);
}

TEST (PdOscillator, PhaseResetCrossfadesAlongASmoothstep)
{
    PdOscillator oscillator;
    oscillator.prepare (88200.0);
    // 441 samples at 88200 Hz is 5 ms.
    EXPECT_EQ (oscillator.fadeLength, 441);

    oscillator.frequency = 0.0f;     // both copies hold still: old at cos(2π·0.5) = -1, new at cos(0) = 1
    oscillator.phase = 0.5f;
    oscillator.restartPhase (0.0f);

    for (int k = 0; k < 441; ++k)
    {
        const auto r = (float) k / 441.0f;
        // Smoothstep 3r² - 2r³: at k = 220, r ≈ 0.4989, s ≈ 0.4983, so the expected output is
        // about -0.0034.
        const auto s = (3.0f - 2.0f * r) * r * r;
        ASSERT_NEAR (oscillator.tick(), -1.0f + 2.0f * s, 1.0e-5f) << k;
    }

    EXPECT_EQ (oscillator.fadeRemaining, 0);
    // Once the fade is done only the new copy sounds, at cos(0) = 1.
    EXPECT_NEAR (oscillator.tick(), 1.0f, 1.0e-6f);
}

TEST (PdOscillator, HighNotesLoseTheirDcw)
{
    PdOscillator oscillator;
    oscillator.prepare (96000.0);
    oscillator.dcwEnvelope.setParameters ({ 0.0f, 0.0f, 1.0f, 0.1f });
    oscillator.dcwEnvelope.noteOn();
    oscillator.dcwDepth = 1.0f;

    // At 60 samples a cycle the DCW must fall to 0; at 240 samples a cycle it must be 0.75.
    oscillator.frequency = 96000.0f / 60.0f;
    oscillator.tick();
    EXPECT_NEAR (oscillator.currentDcw(), 0.0f, 1.0e-6f);

    oscillator.frequency = 96000.0f / 240.0f;
    oscillator.tick();
    EXPECT_NEAR (oscillator.currentDcw(), 0.75f, 1.0e-5f);
}
