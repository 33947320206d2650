/*
 * Tests for the modulation effect, checked against sample-level arithmetic rather than recorded
 * output. makeFx builds an enabled instance in one fixed order of setters. gainDb measures
 * steady-state gain by RMS, and allpassPhaseCrossing predicts phaser notch frequencies from the
 * analytic allpass response. The tests cover: parameter clamping, dry and disabled passthrough,
 * and tail decay; the LFO-driven delay, read back from a ramp input; flanger feedback through
 * tanh; the right-side LFO offset; phaser notch positions; finite, allocation-free output under
 * hostile input; and bit-exact agreement between processPair and per-sample process calls.
 */
#include "dsp/ModFx.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

using lantern::dsp::ModFx;

namespace
{
// Shared by the sine generators and the allpass phase formula so both sides of each comparison use
// the same value.
constexpr double modFxPi = 3.141592653589793;

// Every test gets the same setup order: phase offset before prepare, then enable, mode and the
// four continuous parameters; lfoHz and offset default to 1 Hz and no offset.
ModFx makeFx (double rate, int mode, float depth, float feedback, float mix, float lfoHz = 1.0f, float offset = 0.0f)
{
    ModFx fx;
    fx.setLfoPhaseOffset (offset);
    fx.prepare (rate);
    fx.setEnabled (true);
    fx.setMode (mode);
    fx.setRate (lfoHz);
    fx.setDepth (depth);
    fx.setFeedback (feedback);
    fx.setMix (mix);
    return fx;
}

// Steady-state gain in dB of a sine through the effect, measured by RMS after the transient.
double gainDb (ModFx& fx, double rate, double hz)
{
    // The first 0.2 s is discarded so delay lines and smoothing settle, then 0.5 s is measured; at
    // 48 kHz that is 9600 then 24000 samples.
    const int settle = (int) (0.2 * rate);
    const int measure = (int) (0.5 * rate);
    double in = 0.0, out = 0.0;

    for (int n = 0; n < settle + measure; ++n)
    {
        // The 0.1 amplitude keeps even a doubled output far below any saturation.
        const auto x = (float) (0.1 * std::sin (2.0 * modFxPi * hz * n / rate));
        const auto y = fx.process (x);
        if (n >= settle)
        {
            in += (double) x * x;
            out += (double) y * y;
        }
    }

    // Ratio of summed squares, so a doubled output gives 10 log10 (4) = 6.02 dB; a fully cancelled
    // output heads towards minus infinity.
    return 10.0 * std::log10 (out / in);
}

// Frequency where the summed phase of four first-order allpasses with the given corner
// frequencies reaches target (radians, negative), found by bisection on the analytic response.
double allpassPhaseCrossing (const std::vector<double>& corners, double rate, double target)
{
    // Each stage is H(z) = (-a + z^-1) / (1 - a z^-1) evaluated at z^-1 = e^(-jw), and the
    // per-stage arguments are summed; each arg lies in (-pi, pi], so the sum is wrapped and needs
    // unwrapping below.
    auto phaseAt = [&] (double hz)
    {
        const auto z1 = std::polar (1.0, -2.0 * modFxPi * hz / rate);
        double phase = 0.0;
        for (const auto fc : corners)
        {
            // Bilinear mapping of the corner: at fc = rate / 4, t = 1 and a = 0, so that stage is
            // a pure one-sample delay.
            const auto t = std::tan (modFxPi * fc / rate);
            const auto a = (1.0 - t) / (1.0 + t);
            const auto h = (-a + z1) / (1.0 - a * z1);
            phase += std::arg (h);
        }
        return phase;
    };

    // Unwrapped phase falls monotonically from 0 at DC; step up in small increments.
    double lo = 1.0, unwrapped = 0.0, previous = phaseAt (lo);
    // Walks upward in 1 Hz steps below Nyquist; four stages fall through a total of -4 pi, so
    // targets of -pi and -3 pi are crossed somewhere on the way.
    for (double hz = 2.0; hz < 0.5 * rate; hz += 1.0)
    {
        auto p = phaseAt (hz);
        // remainder folds the step into [-pi, pi], undoing the wrap of the summed phase as long as
        // one 1 Hz step changes it by less than pi.
        auto delta = std::remainder (p - previous, 2.0 * modFxPi);
        if (unwrapped + delta <= target)
        {
            // The crossing lies between the last step (lo) and this one, and 60 halvings shrink
            // that 1 Hz bracket far below any measurable width.
            double a = lo, b = hz;
            for (int i = 0; i < 60; ++i)
            {
                const auto mid = 0.5 * (a + b);
                // Measured against the phase at lo, so the same unwrapped offset applies inside
                // the bracket.
                const auto d = std::remainder (phaseAt (mid) - previous, 2.0 * modFxPi);
                (unwrapped + d <= target ? b : a) = mid;
            }
            return 0.5 * (a + b);
        }
        unwrapped += delta;
        previous = p;
        lo = hz;
    }
    // Only reached if the target is never crossed; the caller's ASSERT_GT on the result catches
    // that.
    return 0.0;
}
} // namespace

// A move of 5e-7 stays under the 1e-6 threshold and is ignored, while 2e-6 is stored; values
// outside [0, 1] are clamped, and a clamp that lands on the stored value (1 to 3 clamped back to
// 1) reports no change.
TEST (ModFx, SetIfChangedClampsAndIgnoresSmallMoves)
{
    struct Case { float stored, value, expected; bool changed; };
    const Case cases[] = {
        { 0.5f, 0.5f + 5.0e-7f, 0.5f, false },
        { 0.5f, 0.5f + 2.0e-6f, 0.5f + 2.0e-6f, true },
        { 0.5f, 3.0f, 1.0f, true },
        { 1.0f, 3.0f, 1.0f, false },
        { 0.5f, -2.0f, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        auto target = c.stored;
        EXPECT_EQ (lantern::dsp::setIfChanged (target, c.value, 0.0f, 1.0f, 1.0e-6f), c.changed) << c.value;
        EXPECT_FLOAT_EQ (target, c.expected) << c.value;
    }
}

// Runs once with mix set to 0 and once disabled; after 1000 loud samples through a feedback
// flanger the tail must exceed 0.1, then the output must equal the input bit for bit.
TEST (ModFx, DryOrDisabledPassesInputExactlyWhileTheTailDecays)
{
    for (const bool disable : { false, true })
    {
        auto fx = makeFx (48000.0, ModFx::flanger, 0.7f, 0.5f, 0.6f);
        for (int n = 0; n < 1000; ++n)
            fx.process (0.8f * (float) std::sin (0.01 * n));

        const auto tailBefore = fx.getTailLevel();
        ASSERT_GT (tailBefore, 0.1f);

        if (disable)
            fx.setEnabled (false);
        else
            fx.setMix (0.0f);

        const auto tailAfterSwitch = fx.getTailLevel();
        for (int n = 0; n < 200; ++n)
        {
            const auto x = 0.3f * (float) std::sin (0.05 * n);
            ASSERT_EQ (fx.process (x), x) << n;
        }

        // Disabling resets the effect; at mix 0 the peak keeps falling by 0.995 per sample.
        EXPECT_NEAR (fx.getTailLevel(), tailAfterSwitch * std::pow (0.995f, 200.0f), 1.0e-5f) << disable;
        // Only disabling clears the tail at once; mix 0 leaves it to decay.
        EXPECT_EQ (tailAfterSwitch == 0.0f, disable);

        // Switched on again after a reset, a flanger starts from a silent line: only the dry part.
        if (disable)
        {
            fx.setEnabled (true);
            // With mix 0.6 the wet line is still silent after the reset, so a unit input returns 1
            // - 0.6 = 0.4.
            EXPECT_FLOAT_EQ (fx.process (1.0f), 0.4f);
        }
    }
}

// With a ramp as input the linear interpolation is exact, so the output reveals the delay read at
// every sample. The chorus's 4 kHz smoothing lags a ramp by (1 - c) / c samples and its
// saturation is undone with atanh.
TEST (ModFx, DelayFollowsTheLfo)
{
    struct Case { const char* name; int mode; float depth; float offset; double centreMs, sweepMs; };
    const Case cases[] = {
        { "chorus still", ModFx::chorus, 0.0f, 0.0f, 18.0, 0.0 },
        { "chorus full", ModFx::chorus, 1.0f, 0.0f, 18.0, 8.0 },
        { "flanger still", ModFx::flanger, 0.0f, 0.0f, 4.0, 0.0 },
        { "flanger full", ModFx::flanger, 1.0f, 0.0f, 4.0, 3.5 },
        { "flanger half, right", ModFx::flanger, 0.5f, (float) (modFxPi / 2), 4.0, 1.75 },
    };

    for (const auto& c : cases)
    {
        for (const double rate : { 44100.0, 96000.0 })
        {
            auto fx = makeFx (rate, c.mode, c.depth, 0.0f, 1.0f, 1.0f, c.offset);
            const bool chorus = c.mode == ModFx::chorus;
            // The chorus gets a much shallower ramp so its output stays small and its saturation
            // curve remains invertible with little error.
            const double slope = chorus ? 1.0e-6 : 1.0e-3;
            // One-pole coefficient for 4 kHz; at 44100 Hz it is about 0.434, giving a lag of about
            // 1.3 samples.
            const double coefficient = 1.0 - std::exp (-2.0 * modFxPi * 4000.0 / rate);
            const double lag = chorus ? (1.0 - coefficient) / coefficient : 0.0;

            // The LFO accumulates its phase in single precision; the expectation follows it.
            const auto increment = 6.283185307179586f * 1.0f / (float) rate;
            float phase = 0.0f;

            double worst = 0.0;
            const int total = (int) (2.0 * rate);
            for (int n = 0; n < total; ++n)
            {
                const double lfo = std::sin ((double) phase + c.offset);
                phase += increment;
                if (phase >= 6.283185307179586f)
                    phase -= 6.283185307179586f;

                const auto y = fx.process ((float) (slope * n));
                // The first 50 ms is skipped; it exceeds the longest delay here (18 + 8 = 26 ms),
                // so the line has filled with ramp before measuring.
                if (n < (int) (0.05 * rate))
                    continue;

                // Inverts y = 0.85 tanh (1.2 v) to recover the delayed ramp value v.
                const double held = chorus ? std::atanh (y / 0.85) / 1.2 : (double) y;
                // A ramp delayed by d samples reads slope * (n - d), so d = n - y / slope, less
                // the smoothing lag.
                const double measured = n - held / slope - lag;
                // Milliseconds to samples: the full chorus at 44100 Hz sweeps 793.8 +- 352.8
                // samples.
                const double expected = (c.centreMs + c.sweepMs * lfo) * 0.001 * rate;
                worst = std::max (worst, std::abs (measured - expected));
            }

            // Tolerance: float ramp resolution, the LFO's single-precision phase and, for the
            // chorus, the smoothing lag changing with the sweep speed.
            EXPECT_LT (worst, chorus ? 0.25 : 0.05) << c.name << " at " << rate;
        }
    }
}

// At 50 kHz the flanger's still 4 ms is a whole 200 samples, so each echo lands on one sample:
// the line holds tanh (echo * feedback) + input, and the chorus never feeds back.
TEST (ModFx, FlangerRecirculatesThroughTanhWhileTheChorusDoesNot)
{
    // A whole-sample delay means no interpolation smears the echoes, so each must be an isolated
    // spike.
    const double rate = 50000.0;

    auto flanger = makeFx (rate, ModFx::flanger, 0.0f, 0.9f, 1.0f);
    std::vector<float> out (1000);
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = flanger.process (n == 0 ? 1.0f : 0.0f);

    float echo = 1.0f;
    for (size_t k = 1; k <= 4; ++k)
    {
        // The first echo is the impulse itself; after that each is tanh (0.9 * previous), so the
        // second is tanh (0.9), about 0.716.
        EXPECT_NEAR (out[200 * k], echo, 1.0e-6f) << "echo " << k;
        EXPECT_EQ (out[200 * k - 1], 0.0f);
        EXPECT_EQ (out[200 * k + 1], 0.0f);
        echo = std::tanh (echo * 0.9f);
    }

    auto chorus = makeFx (rate, ModFx::chorus, 0.0f, 0.9f, 1.0f);
    double first = 0.0, second = 0.0;
    for (int n = 0; n < 2000; ++n)
    {
        const auto y = (double) chorus.process (n == 0 ? 1.0f : 0.0f);
        (n < 1400 ? first : second) += y * y; // the 18 ms echo is at 900 samples
    }
    EXPECT_GT (first, 0.1);
    EXPECT_LT (second, 1.0e-9);
}

TEST (ModFx, RightLfoPeaksAQuarterSecondEarlierAtOneHertz)
{
    const double rate = 48000.0;
    int peakAt[2] {};

    for (int side = 0; side < 2; ++side)
    {
        // The right side uses a pi / 2 offset; only that differs between the two runs.
        auto fx = makeFx (rate, ModFx::flanger, 1.0f, 0.0f, 1.0f, 1.0f, side == 0 ? 0.0f : (float) (modFxPi / 2));
        double longest = -1.0;
        for (int n = 0; n < (int) (1.9 * rate); ++n)
        {
            const auto y = fx.process ((float) (1.0e-3 * n));
            // Same ramp readback as the delay test: delay = n - y / slope.
            const auto delay = n - y / 1.0e-3;
            // The 0.9 to 1.9 s window holds one full cycle: sin peaks at 1.25 s, while sin (phase
            // + pi / 2) peaks at 1.0 s.
            if (n >= (int) (0.9 * rate) && delay > longest)
            {
                longest = delay;
                peakAt[side] = n;
            }
        }
    }

    EXPECT_NEAR (peakAt[0] / rate, 1.25, 0.01);
    EXPECT_NEAR (peakAt[1] / rate, 1.0, 0.01);
}

TEST (ModFx, PhaserNotchesSitWhereItsStillStagesPutThem)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // At depth 0 the stages rest at 0.5, 0.85, 1.2 and 1.6 times exp (6.765) = 867 Hz.
        const std::vector<double> corners { 433.5, 736.9, 1040.4, 1387.1 };
        // Summed phases of -pi and -3 pi put the allpass output in antiphase with the input, so
        // those are the predicted notches.
        const auto firstNotch = allpassPhaseCrossing (corners, rate, -modFxPi);
        const auto secondNotch = allpassPhaseCrossing (corners, rate, -3.0 * modFxPi);
        ASSERT_GT (firstNotch, 100.0);
        ASSERT_GT (secondNotch, firstNotch);

        struct Case { double hz, expectedDb, tolerance; };
        const Case cases[] = {
            { 40.0, 6.02, 0.2 },   // in phase: x + y doubles
            { firstNotch, -40.0, 15.0 },
            { secondNotch, -40.0, 15.0 },
            { 0.5 * (firstNotch + secondNotch), 0.0, 6.0 },
        };

        for (const auto& c : cases)
        {
            auto fx = makeFx (rate, ModFx::phaser, 0.0f, 0.0f, 1.0f);
            const auto db = gainDb (fx, rate, c.hz);
            // Notches only have to fall below -25 dB; exact depth depends on the sweep-free stages
            // matching the analytic corners.
            if (c.expectedDb < -20.0)
                EXPECT_LT (db, -25.0) << c.hz << " Hz at " << rate;
            else
                EXPECT_NEAR (db, c.expectedDb, c.tolerance) << c.hz << " Hz at " << rate;
        }
    }
}

TEST (ModFx, StaysFiniteAndAllocatesNothingUnderAbuse)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // 7 is passed beside the three named modes, and must meet the same finite and
        // allocation-free checks.
        for (const int mode : { ModFx::chorus, ModFx::flanger, ModFx::phaser, 7 })
        {
            auto fx = makeFx (rate, mode, 1.0f, 0.95f, 1.0f, 8.0f);
            // Created after makeFx, so only allocations during processing and rate changes are
            // counted.
            const lantern::test::AllocationGuard guard;
            bool finite = true;

            for (int n = 0; n < (int) rate; ++n)
            {
                // Spikes of 40 every 97 samples plus a single NaN and infinity test recovery with
                // feedback at 0.95 and an 8 Hz LFO.
                float x = (n % 97 == 0) ? 40.0f : (float) std::sin (0.3 * n);
                if (n == 1000)
                    x = std::numeric_limits<float>::quiet_NaN();
                if (n == 2000)
                    x = std::numeric_limits<float>::infinity();
                // Latches false on the first non-finite output.
                finite = finite && std::isfinite (fx.process (x));
                if (n % 4096 == 0)
                    fx.setRate (0.05f + (float) (n % 7));
            }

            EXPECT_TRUE (finite) << "mode " << mode << " at " << rate;
            EXPECT_TRUE (std::isfinite (fx.getTailLevel()));
            EXPECT_EQ (guard.allocations(), 0u);
        }
    }
}

// The voice runs its two instances as a pair over each block: sides with their own settings, LFO
// offsets and input, through every mode, now and then in different modes or switched off, must
// come out as the per-sample calls make them.
TEST (ModFx, PairsMatchTheSampleBySampleCallsToTheBit)
{
    // In step, both LFOs take every rate change and restart together, as in the voice.
    struct Case { double rate; int leftMode, rightMode; int blockSize; bool inStep; };
    const Case cases[] = {
        { 48000.0, ModFx::phaser, ModFx::phaser, 1, false }, { 44100.0, ModFx::phaser, ModFx::phaser, 17, false },
        { 48000.0, ModFx::phaser, ModFx::phaser, 512, true }, { 96000.0, ModFx::phaser, ModFx::phaser, 333, false },
        { 44100.0, ModFx::phaser, ModFx::phaser, 37, true }, { 48000.0, ModFx::phaser, ModFx::flanger, 64, false },
        { 44100.0, ModFx::phaser, ModFx::chorus, 100, true }, { 44100.0, ModFx::chorus, ModFx::chorus, 1, true },
        { 48000.0, ModFx::chorus, ModFx::chorus, 64, false }, { 44100.0, ModFx::flanger, ModFx::flanger, 17, true },
        { 96000.0, ModFx::flanger, ModFx::flanger, 512, false }, { 48000.0, 7, 7, 40, true },
    };

    for (const auto& c : cases)
    {
        // The right side gets a pi / 2 LFO offset and its own depth, feedback and mix.
        ModFx singles[] { makeFx (c.rate, c.leftMode, 0.7f, 0.5f, 0.8f, 3.0f, 0.0f),
                          makeFx (c.rate, c.rightMode, 0.4f, 0.8f, 0.6f, 3.0f, 1.5707963f) };
        // Copies start each pair with exactly the state of its single-call twin.
        ModFx pairs[] { singles[0], singles[1] };
        std::vector<float> left ((size_t) c.blockSize), right ((size_t) c.blockSize);
        int mismatches = 0, blocks = 0;

        for (int start = 0; start < (int) c.rate / 2; start += c.blockSize, ++blocks)
        {
            // Each setting is applied identically to the single and its pair copy; the right side
            // takes enable and rate only when in step, and depth only ever changes on the left.
            for (auto* fx : { &singles[0], &pairs[0], &singles[1], &pairs[1] })
            {
                const auto isLeft = fx == &singles[0] || fx == &pairs[0];
                if (isLeft || c.inStep)
                {
                    // Disabled for 5 blocks in every 50, so resets happen mid-run.
                    fx->setEnabled (blocks % 50 < 45);
                    fx->setRate (0.5f + (float) (blocks % 9));
                }
                if (isLeft)
                    fx->setDepth ((float) (blocks % 5) * 0.25f);
            }
            for (auto* fx : { &singles[1], &pairs[1] })
                fx->setMix (blocks % 30 == 7 ? 0.0f : 0.6f);

            for (int i = 0; i < c.blockSize; ++i)
            {
                left[(size_t) i] = (float) std::sin (0.013 * (start + i));
                right[(size_t) i] = 0.5f * (float) std::sin (0.021 * (start + i) + 1.0);
            }
            if (start == 0)
            {
                // NaN and infinity in the very first sample test recovery inside processPair as
                // well.
                left[0] = std::numeric_limits<float>::quiet_NaN();
                right[0] = std::numeric_limits<float>::infinity();
            }

            auto expectedLeft = left, expectedRight = right;
            for (auto& x : expectedLeft)
                x = singles[0].process (x);
            for (auto& x : expectedRight)
                x = singles[1].process (x);
            ModFx::processPair (pairs[0], pairs[1], left.data(), right.data(), c.blockSize);

            // Bytes are compared so NaN outputs can still match and signed zeros must agree, which
            // float equality would not check.
            for (int i = 0; i < c.blockSize; ++i)
                if (std::memcmp (&left[(size_t) i], &expectedLeft[(size_t) i], sizeof (float)) != 0
                    || std::memcmp (&right[(size_t) i], &expectedRight[(size_t) i], sizeof (float)) != 0)
                    ++mismatches;
            // Tail levels must also agree exactly, not just the audio.
            for (int side = 0; side < 2; ++side)
                if (singles[side].getTailLevel() != pairs[side].getTailLevel())
                    ++mismatches;
        }

        EXPECT_EQ (mismatches, 0) << "modes " << c.leftMode << " and " << c.rightMode << " at " << c.rate << ", blocks of " << c.blockSize
                                  << (c.inStep ? ", in step" : "");
    }
}
