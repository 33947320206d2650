#include "dsp/VoiceFilter.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using lantern::dsp::VoiceFilter;

namespace
{
constexpr double filterTwoX = 88200.0;
constexpr double filterPi = 3.14159265358979323846;

using lantern::dsp::filtermodels::ladder;
using lantern::dsp::filtermodels::diode;
using lantern::dsp::filtermodels::state;
using lantern::dsp::filtermodels::phase;
using lantern::dsp::filtermodels::numModels;

VoiceFilter makeFilter (int model, float cutoff, float resonance, double rate = filterTwoX)
{
    VoiceFilter filter;
    filter.prepare (rate);
    filter.setCutoff (cutoff);
    filter.setResonance (resonance);
    filter.requestModel (model);
    filter.finishCrossfade();
    return filter;
}

// Gain in dB of a sine of the given amplitude at hz, from the fundamental's DFT bin over whole
// periods after a quarter second of settling.
double gainDb (VoiceFilter filter, double hz, float amplitude = 0.01f, double rate = filterTwoX)
{
    const auto settle = (int) (rate * 0.25);
    const auto periods = std::max (1, (int) std::ceil (hz * 0.05));
    const auto length = (int) std::round (periods * rate / hz);

    for (int n = 0; n < settle; ++n)
        filter.process (amplitude * (float) std::sin (2.0 * filterPi * hz * n / rate));

    double re = 0.0, im = 0.0;
    for (int n = settle; n < settle + length; ++n)
    {
        const auto w = 2.0 * filterPi * hz * n / rate;
        const auto y = filter.process (amplitude * (float) std::sin (w));
        re += y * std::cos (w);
        im += y * std::sin (w);
    }

    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / length / amplitude);
}

float settledLevel (VoiceFilter filter, float input, int samples = 40000)
{
    auto y = 0.0f;
    for (int n = 0; n < samples; ++n)
        y = filter.process (input);
    return y;
}

double stageFrequency (const VoiceFilter::Coefficients& c, int stage)
{
    const auto a = (double) c.getStageCoefficient (stage);
    return std::atan ((1.0 - a) / (1.0 + a)) * c.getSampleRate() / filterPi;
}
} // namespace

TEST (VoiceFilter, ModelsSettleAtTheirDcGains)
{
    // Small constant inputs keep the saturators linear. Settled, every one-pole stage holds the
    // output, so the ladder's feedback estimate is (1 - G^4) times it.
    const auto g = std::tan (filterPi * 1000.0 / filterTwoX);
    const auto G4 = std::pow (g / (1.0 + g), 4.0);
    const auto ladderGain = [&] (double k, double compensation) { return compensation / (1.0 + k * (1.0 - G4)); };

    struct Case { int model; float resonance; float mix; double expected; };
    const Case cases[] = {
        { ladder, 0.0f, 0.5f, 1.0 },
        { ladder, 0.5f, 0.5f, ladderGain (3.95 * 0.5, 1.0 + 0.5 * 3.95 * 0.5) },
        { ladder, 1.0f, 0.5f, ladderGain (3.95, 1.0 + 0.5 * 3.95) },
        { diode, 0.0f, 0.5f, 0.38 },                                  // 0.95 (1 - 0.6)
        { diode, 0.5f, 0.5f, 0.38 * ladderGain (4.2 * 0.5, 1.0) },
        { state, 0.0f, 0.5f, 0.85 },
        { state, 0.5f, 0.5f, 0.85 / (1.0 + 0.95 * 0.5) },
        { phase, 0.0f, 0.5f, 1.0 },                                   // allpasses pass DC
        { phase, 1.0f, 1.0f, 1.0 / (1.0 + 0.95) },
    };

    for (const auto& c : cases)
    {
        auto filter = makeFilter (c.model, 1000.0f, c.resonance);
        filter.setPhaseMix (c.mix);
        EXPECT_NEAR (settledLevel (filter, 0.001f) / 0.001, c.expected, 1.0e-3 * c.expected)
            << "model " << c.model << " resonance " << c.resonance;
    }
}

TEST (VoiceFilter, PhaseStagesSpreadOverTwoOctavesAroundTheShiftedCutoff)
{
    struct Case { float cutoff, offset; double expected[6]; };
    const Case cases[] = {
        { 1000.0f, 0.0f, { 500, 660, 871, 1149, 1516, 2000 } },
        { 1000.0f, 1.0f, { 1000, 1320, 1741, 2297, 3031, 4000 } },
        { 1000.0f, -1.0f, { 250, 330, 435, 574, 758, 1000 } },
        { 20000.0f, 0.0f, { 10000, 13195, 17411, 22974, 30314, 39690 } }, // the last one at 0.45 fs
        { 5.0f, -1.0f, { 20, 20, 20, 20, 20, 20 } },                      // 5 Hz acts as 20 Hz
    };

    for (const auto& c : cases)
    {
        auto filter = makeFilter (phase, c.cutoff, 0.0f);
        filter.setOctaveOffset (c.offset);
        for (int i = 0; i < VoiceFilter::numPhaseStages; ++i)
            EXPECT_NEAR (stageFrequency (filter.getCoefficients(), i), c.expected[i], 0.6)
                << "cutoff " << c.cutoff << " offset " << c.offset << " stage " << i;
    }
}

TEST (VoiceFilter, CutoffIsClampedToARangeThatNeverInverts)
{
    struct Case { double rate; float cutoff; double expectedRate; float expectedCutoff; };
    const Case cases[] = {
        { filterTwoX, 5.0f, filterTwoX, 20.0f },
        { filterTwoX, 20000.0f, filterTwoX, 20000.0f },        // the whole parameter range passes at 2x 44.1 kHz
        { 40000.0, 19000.0f, 40000.0, 18000.0f },
        { 30.0, 1000.0f, 30.0, 13.5f },            // below 44.4 Hz the 20 Hz floor gives way
        { 30.0, 1.0f, 30.0, 13.5f },
        { 0.0, 25000.0f, 44100.0, 19845.0f },      // a rate that is not positive counts as 44.1 kHz
        { -96000.0, 1000.0f, 44100.0, 1000.0f },
    };

    for (const auto& c : cases)
    {
        auto filter = makeFilter (ladder, c.cutoff, 0.0f, c.rate);
        const auto& k = filter.getCoefficients();
        EXPECT_EQ (k.getSampleRate(), c.expectedRate) << "rate " << c.rate;
        EXPECT_FLOAT_EQ (k.getCutoffPart().cutoff, c.expectedCutoff) << "rate " << c.rate << " cutoff " << c.cutoff;
        EXPECT_LE (k.getMinimumCutoff(), k.getMaximumCutoff());
        EXPECT_TRUE (std::isfinite (k.getCutoffPart().g));
        EXPECT_LE (k.getCutoffPart().g, std::tan (0.45 * filterPi) * 1.0001);
        EXPECT_EQ (filter.getFadeLength(), std::max (1, (int) (c.expectedRate * 0.005 + 0.5)));
    }

    // Every model treats 5 Hz as 20 Hz.
    for (int model = 0; model < numModels; ++model)
    {
        auto five = makeFilter (model, 5.0f, 0.7f);
        auto twenty = makeFilter (model, 20.0f, 0.7f);
        for (int n = 0; n < 2000; ++n)
        {
            const auto x = (float) std::sin (n * 0.01);
            ASSERT_EQ (five.process (x), twenty.process (x)) << "model " << model << " sample " << n;
        }
    }
}

TEST (VoiceFilter, SettersClampAndIgnoreTinyMoves)
{
    auto filter = makeFilter (ladder, 1000.0f, 0.0f);

    filter.setResonance (1.5f);
    EXPECT_FLOAT_EQ (filter.getFeedbackGain (ladder), 3.95f);
    EXPECT_FLOAT_EQ (filter.getFeedbackGain (diode), 4.2f);
    EXPECT_FLOAT_EQ (filter.getFeedbackGain (state), 0.95f);
    EXPECT_FLOAT_EQ (filter.getFeedbackGain (phase), 0.95f);

    filter.setResonance (0.5f);
    filter.setResonance (0.5000005f);
    EXPECT_EQ (filter.getResonance(), 0.5f);
    filter.setResonance (std::nanf (""));
    EXPECT_EQ (filter.getResonance(), 0.5f);
    filter.setResonance (-1.0f);
    EXPECT_EQ (filter.getFeedbackGain (ladder), 0.0f);

    const auto g = filter.getCoefficients().getCutoffPart().g;
    const auto stage0 = filter.getCoefficients().getStageCoefficient (0);
    filter.setCutoff (1000.0004f);
    EXPECT_EQ (filter.getCoefficients().getCutoffPart().cutoffHz, 1000.0f);
    EXPECT_EQ (filter.getCoefficients().getCutoffPart().g, g);
    filter.setOctaveOffset (5.0e-6f);
    EXPECT_EQ (filter.getCoefficients().getStageCoefficient (0), stage0);
    filter.setCutoff (INFINITY);
    EXPECT_EQ (filter.getCoefficients().getCutoffPart().g, g);

    filter.setCutoff (1000.002f);
    EXPECT_NE (filter.getCoefficients().getCutoffPart().g, g);
}

TEST (VoiceFilter, LowPassModelsRollOffFourPolesAboveCutoff)
{
    for (int model : { ladder, diode, state })
    {
        const auto filter = makeFilter (model, 1000.0f, 0.0f);
        const auto pass = gainDb (filter, 100.0);
        // Four one-poles, each 3 dB down at the cutoff.
        EXPECT_NEAR (gainDb (filter, 1000.0) - pass, -12.0, 0.5) << "model " << model;
        // Three octaves up: at least 24 dB per octave (the bilinear zero at Nyquist only adds).
        EXPECT_LT (gainDb (filter, 8000.0) - pass, -65.0) << "model " << model;
    }
}

TEST (VoiceFilter, ResonancePeaksNearTheCutoff)
{
    struct Case { int model; float resonance; double minimumPeakDb; };
    const Case cases[] = {
        { ladder, 0.9f, 12.0 },
        { diode, 0.9f, 12.0 },
    };

    for (const auto& c : cases)
    {
        const auto filter = makeFilter (c.model, 1000.0f, c.resonance);
        const auto dc = gainDb (filter, 40.0);

        auto peakHz = 0.0, peakDb = -1000.0;
        for (double hz = 500.0; hz < 2000.0; hz *= 1.02)
        {
            const auto db = gainDb (filter, hz);
            if (db > peakDb)
            {
                peakDb = db;
                peakHz = hz;
            }
        }

        EXPECT_GT (peakHz, 800.0) << "model " << c.model;
        EXPECT_LT (peakHz, 1250.0) << "model " << c.model;
        EXPECT_GT (peakDb - dc, c.minimumPeakDb) << "model " << c.model;
    }
}

TEST (VoiceFilter, PhaseModelCutsNotchesWhileMixedWithItsInput)
{
    auto filter = makeFilter (phase, 1000.0f, 0.0f);
    filter.setPhaseMix (1.0f);
    filter.setPhaseNotch (0.5f);

    EXPECT_NEAR (gainDb (filter, 10.0), 0.0, 0.1);

    auto deepest = 0.0;
    for (double hz = 200.0; hz < 5000.0; hz *= 1.01)
        deepest = std::min (deepest, gainDb (filter, hz));
    EXPECT_LT (deepest, -30.0);

    // Mix 0 returns the input exactly, while the allpass chain keeps running underneath.
    auto dry = makeFilter (phase, 1000.0f, 0.6f);
    auto wet = makeFilter (phase, 1000.0f, 0.6f);
    dry.setPhaseMix (0.0f);
    wet.setPhaseMix (1.0f);
    for (int n = 0; n < 3000; ++n)
    {
        const auto x = (float) std::sin (n * 0.07);
        ASSERT_EQ (dry.process (x), x);
        wet.process (x);
    }
    dry.setPhaseMix (1.0f);
    for (int n = 3000; n < 3100; ++n)
    {
        const auto x = (float) std::sin (n * 0.07);
        ASSERT_EQ (dry.process (x), wet.process (x)) << n;
    }
}

TEST (VoiceFilter, ModelChangeCrossfadesWithoutAClick)
{
    // An 80-sample period, switched at a peak: well above the ladder's cutoff the two models
    // differ by most of the input's level there.
    constexpr double hz = filterTwoX / 80.0;
    const auto input = [] (int n) { return 0.5f * (float) std::sin (2.0 * filterPi * hz * n / filterTwoX); };
    constexpr int start = 20020;

    auto filter = makeFilter (ladder, 400.0f, 0.3f);
    filter.setPhaseNotch (0.5f);
    for (int n = 0; n < start; ++n)
        filter.process (input (n));

    const auto largestStep = [&] (VoiceFilter f, int from, int to)
    {
        auto step = 0.0f, previous = f.process (input (from));
        for (int n = from + 1; n < to; ++n)
        {
            const auto y = f.process (input (n));
            step = std::max (step, std::abs (y - previous));
            previous = y;
        }
        return step;
    };

    // The steady steps of the two models, and the jump of a hard switch from the same state (the
    // phase model starting cold).
    auto ladderOnly = filter;
    auto phaseOnly = filter;
    phaseOnly.requestModel (phase);
    phaseOnly.finishCrossfade();
    auto warmPhase = phaseOnly;
    for (int n = start; n < start + 5000; ++n)
        warmPhase.process (input (n));
    const auto steadyStep = std::max (largestStep (ladderOnly, start, start + 1000),
                                      largestStep (warmPhase, start + 5000, start + 6000));

    auto ladderCopy = ladderOnly;
    const auto hardJump = std::abs (phaseOnly.process (input (start)) - ladderCopy.process (input (start)));
    ASSERT_GT (hardJump, 4.0f * steadyStep);

    filter.requestModel (phase);
    auto previous = 0.0f;
    auto worstStep = 0.0f;
    for (int n = start; n < start + 2 * filter.getFadeLength(); ++n)
    {
        const auto y = filter.process (input (n));
        const auto old = ladderOnly.process (input (n));
        if (n == start)
        {
            EXPECT_EQ (y, old); // the first crossfade sample is entirely the old model
        }
        else
        {
            worstStep = std::max (worstStep, std::abs (y - previous));
        }
        previous = y;
    }

    EXPECT_LT (worstStep, 1.3f * steadyStep);
    EXPECT_FALSE (filter.isCrossfading());
}

TEST (VoiceFilter, ASecondRequestWaitsForTheRunningCrossfade)
{
    const auto input = [] (int n) { return 0.3f * (float) std::sin (n * 0.03) + 0.1f * (float) std::sin (n * 0.31); };

    auto filter = makeFilter (ladder, 1500.0f, 0.6f);
    filter.setPhaseMix (1.0f);
    for (int n = 0; n < 5000; ++n)
        filter.process (input (n));

    auto ladderOnly = filter;
    auto phaseOnly = filter;
    phaseOnly.requestModel (phase);
    phaseOnly.finishCrossfade();

    // Ladder to phase and straight back: the way back waits for the first crossfade, and the
    // ladder, sounding throughout, keeps a continuous state.
    filter.requestModel (phase);
    filter.requestModel (ladder);
    EXPECT_EQ (filter.getModel(), phase);
    ASSERT_TRUE (filter.hasPendingModel());
    EXPECT_EQ (filter.getPendingModel(), ladder);

    // Only the latest request survives; asking for the model fading in drops it.
    filter.requestModel (diode);
    filter.requestModel (phase);
    EXPECT_FALSE (filter.hasPendingModel());
    filter.requestModel (state);
    filter.requestModel (ladder);
    EXPECT_EQ (filter.getPendingModel(), ladder);

    const auto length = filter.getFadeLength();
    for (int n = 5000; n < 5000 + 3 * length; ++n)
    {
        const auto y = filter.process (input (n));
        const auto yLadder = ladderOnly.process (input (n));
        const auto yPhase = phaseOnly.process (input (n));

        if (n == 5000 + length)
        {
            EXPECT_EQ (filter.getModel(), ladder);
            EXPECT_EQ (y, yPhase); // the second crossfade starts entirely on phase
        }
        if (n >= 5000 + 2 * length)
        {
            ASSERT_EQ (y, yLadder) << n;
        }
    }
    EXPECT_FALSE (filter.isCrossfading());
}

TEST (VoiceFilter, SharedCoefficientsMatchEachFiltersOwnSetters)
{
    // The voice keeps one coefficient set per phase offset and hands it to every filter that uses
    // that offset; the result must not differ by a single bit from each filter computing its own.
    // While the offset holds, a filter may take the cutoff part alone, from the set or from a copy
    // that took it (the right side's set of a centred voice).
    for (int model = 0; model < numModels; ++model)
    {
        auto own = makeFilter (model, 20000.0f, 0.8f);
        auto shared = own, cutoffOnly = own, fromCopy = own;
        VoiceFilter::Coefficients coefficients, copy;
        coefficients.prepare (filterTwoX);

        for (int n = 0; n < 20000; ++n)
        {
            // Tiny moves (which the setters ignore) and an offset that holds, then moves every sample.
            const auto cutoff = 20.0f * std::pow (1000.0f, 0.5f + 0.5f * (float) std::sin (n * 0.0007)) + (n % 7 == 0 ? 0.0004f : 0.0f);
            const auto offset = n < 10000 ? -0.3f : 0.3f + 0.1f * (float) std::sin (n * 0.01);

            own.setCutoff (cutoff);
            own.setOctaveOffset (offset);
            const auto offsetBefore = coefficients.getOctaveOffset();
            coefficients.setCutoff (cutoff);
            coefficients.setOctaveOffset (offset);
            shared.setCoefficients (coefficients);

            if (n == 0 || coefficients.getOctaveOffset() != offsetBefore)
            {
                copy = coefficients;
                cutoffOnly.setCoefficients (coefficients);
            }
            else
            {
                copy.takeCutoffPart (coefficients.getCutoffPart());
                cutoffOnly.setCutoffCoefficients (coefficients.getCutoffPart());
            }
            fromCopy.setCoefficients (copy);

            const auto x = 0.4f * (float) std::sin (n * 0.05) + 0.2f * (float) std::sin (n * 0.9);
            const auto expected = own.process (x);
            ASSERT_EQ (expected, shared.process (x)) << "model " << model << " sample " << n;
            ASSERT_EQ (expected, cutoffOnly.process (x)) << "model " << model << " sample " << n;
            ASSERT_EQ (expected, fromCopy.process (x)) << "model " << model << " sample " << n;
        }
    }
}

TEST (VoiceFilter, CutoffPartsWorkedOutAheadMatchSetCutoffSampleBySample)
{
    // Runs of four cutoffs are worked out together ahead of time and then taken one by one; each
    // set must hold, bit for bit, what setCutoff on every cutoff gives, including the cutoffs it
    // ignores (a move below 0.001 Hz from the last one taken, a value that is not finite).
    using Part = VoiceFilter::Coefficients::CutoffPart;
    const auto sweep = [] (int n) { return 20.0f * std::pow (1000.0f, 0.5f + 0.5f * (float) std::sin (n * 0.003)); };
    struct Case
    {
        const char* name;
        std::function<float (int)> cutoff;
    };
    const Case cases[] = {
        { "sweep", sweep },
        { "hold, then a jump", [] (int n) { return n < 2000 ? 440.0f : 6000.0f; } },
        // Each step alone is below the threshold; the last taken one decides.
        { "creeping", [] (int n) { return 1000.0f + 0.0004f * (float) n; } },
        { "tiny moves on a sweep", [sweep] (int n) { return sweep (n / 3) + (n % 3 == 1 ? 0.0009f : 0.0f); } },
        { "beyond both ends", [] (int n) { return 0.5f * std::pow (10.0f, 6.0f * (float) (n % 997) / 997.0f); } },
        { "ratio changing", [] (int n) { return 200.0f * std::exp2 (4.0f * (float) std::sin (1.0e-6 * n * n)); } },
        { "not finite", [sweep] (int n) { return n % 5 == 2 ? std::nanf ("") : n % 7 == 3 ? INFINITY : sweep (n); } },
    };

    for (const auto rate : { filterTwoX, 96000.0, 192000.0, 40000.0, 30.0 })
    {
        for (const auto& c : cases)
        {
            VoiceFilter::Coefficients each, ahead;
            each.prepare (rate);
            ahead.prepare (rate);
            for (int n = 0; n < 8000; n += 4)
            {
                const float hz[4] { c.cutoff (n), c.cutoff (n + 1), c.cutoff (n + 2), c.cutoff (n + 3) };
                Part parts[4];
                ahead.workOutCutoffParts (hz, parts);
                for (int k = 0; k < 4; ++k)
                {
                    each.setCutoff (hz[k]);
                    ahead.setCutoff (parts[k]);
                    const auto expected = each.getCutoffPart(), got = ahead.getCutoffPart();
                    ASSERT_EQ (std::memcmp (&expected, &got, sizeof (Part)), 0)
                        << c.name << " at " << rate << " Hz, cutoff " << n + k << ": " << hz[k] << " g " << expected.g << " vs " << got.g;
                }
            }
        }
    }
}

TEST (VoiceFilter, OutputStaysFiniteUnderExtremeSettings)
{
    for (double rate : { 22050.0, 44100.0, 88200.0, 96000.0, 192000.0, 10.0, 0.0, -1.0 })
    {
        for (int model = 0; model < numModels; ++model)
        {
            auto filter = makeFilter (model, 20000.0f, 1.0f, rate);
            filter.setPhaseMix (1.0f);
            filter.setPhaseNotch (1.0f);
            std::uint32_t seed = 7u;
            auto peak = 0.0f;
            for (int n = 0; n < 20000; ++n)
            {
                seed = seed * 1664525u + 1013904223u;
                const auto noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
                const auto square = (n / 50) % 2 == 0 ? 4.0f : -4.0f;
                filter.setCutoff (20.0f * std::pow (1000.0f, (float) (n % 4000) / 4000.0f));
                filter.setOctaveOffset ((n / 4000) % 2 == 0 ? -1.0f : 1.0f);
                if (n % 5000 == 0)
                    filter.requestModel ((model + n / 5000) % numModels);

                const auto y = filter.process (n < 10000 ? 4.0f * noise : square);
                ASSERT_TRUE (std::isfinite (y)) << "rate " << rate << " model " << model << " sample " << n;
                peak = std::max (peak, std::abs (y));
            }
            EXPECT_LT (peak, 100.0f) << "rate " << rate << " model " << model;
        }
    }
}

TEST (VoiceFilter, ProcessingAllocatesNothing)
{
    auto filter = makeFilter (diode, 800.0f, 0.7f);
    VoiceFilter::Coefficients shared;
    shared.prepare (filterTwoX);

    lantern::test::AllocationGuard guard;
    for (int n = 0; n < 8192; ++n)
    {
        if (n % 1024 == 0)
            filter.requestModel ((n / 1024) % numModels);
        shared.setCutoff (200.0f + (float) (n % 5000));
        shared.setOctaveOffset ((float) (n % 3) * 0.25f);
        filter.setCoefficients (shared);
        filter.setResonance ((float) (n % 100) / 100.0f);
        filter.setPhaseMix (0.5f);
        filter.process (0.5f * (float) std::sin (n * 0.05));
    }
    EXPECT_EQ (guard.allocations(), 0u);
}

TEST (VoiceFilter, PairGivesWhatEachFilterGivesAlone)
{
    // The voice runs its left and right filter together. Lanes serve two filters on the same
    // four-pole model; everything else (a crossfade, the phase model, models apart) falls back.
    // Each output sample and the state left behind must match process() on each filter.
    struct Side
    {
        int model;
        float cutoff, resonance;
    };
    struct Case
    {
        const char* name;
        Side first, second;
        int switchTo;   // a model both are asked for mid-way, or -1
    };
    const Case cases[] = {
        { "ladder", { ladder, 800.0f, 0.7f }, { ladder, 800.0f, 0.7f }, -1 },
        { "diode, resonances apart", { diode, 1200.0f, 0.9f }, { diode, 1200.0f, 0.0f }, -1 },
        { "state, cutoffs apart", { state, 300.0f, 1.0f }, { state, 5000.0f, 0.4f }, -1 },
        { "diode then ladder", { diode, 1500.0f, 0.6f }, { diode, 1500.0f, 0.6f }, ladder },
        { "phase", { phase, 1000.0f, 0.5f }, { phase, 1000.0f, 0.5f }, -1 },
        { "models apart", { ladder, 1000.0f, 0.5f }, { state, 1000.0f, 0.5f }, diode },
    };

    for (const auto& c : cases)
    {
        auto aloneFirst = makeFilter (c.first.model, c.first.cutoff, c.first.resonance);
        auto aloneSecond = makeFilter (c.second.model, c.second.cutoff, c.second.resonance);
        auto pairFirst = aloneFirst, pairSecond = aloneSecond;

        for (int n = 0; n < 3000; ++n)
        {
            if (n == 1000 && c.switchTo >= 0)
                for (auto* filter : { &aloneFirst, &aloneSecond, &pairFirst, &pairSecond })
                    filter->requestModel (c.switchTo);

            // A swept cutoff, as the voice hands it over every sample.
            const auto sweep = 1.0f + 0.5f * (float) std::sin (n * 0.002);
            for (auto* filter : { &aloneFirst, &pairFirst })
                filter->setCutoff (c.first.cutoff * sweep);
            for (auto* filter : { &aloneSecond, &pairSecond })
                filter->setCutoff (c.second.cutoff * sweep);

            const auto inFirst = 2.0f * (float) std::sin (2.0 * filterPi * 110.0 * n / filterTwoX) + (n % 97 == 0 ? 1.0f : 0.0f);
            const auto inSecond = 1.5f * (float) std::sin (2.0 * filterPi * 171.0 * n / filterTwoX + 0.5);
            auto first = inFirst, second = inSecond;
            VoiceFilter::processPair (pairFirst, pairSecond, &first, &second, 1);
            ASSERT_EQ (first, aloneFirst.process (inFirst)) << c.name << " first, sample " << n;
            ASSERT_EQ (second, aloneSecond.process (inSecond)) << c.name << " second, sample " << n;
        }
    }
}

TEST (VoiceFilter, RunsGiveWhatSampleBySampleGives)
{
    // The voice runs a side's filter over a run of samples when nothing is handed over between
    // them; every model, with and without resonance and across a crossfade, must give what
    // process() gives sample by sample, state included.
    struct Case
    {
        int model;
        float cutoff, resonance;
        int switchTo;   // a model asked for mid-way, or -1
    };
    const Case cases[] = {
        { ladder, 800.0f, 0.7f, -1 }, { ladder, 20000.0f, 0.0f, -1 }, { diode, 1200.0f, 0.9f, -1 },
        { diode, 1200.0f, 0.0f, -1 }, { state, 300.0f, 1.0f, -1 }, { state, 5000.0f, 0.0f, -1 },
        { phase, 1000.0f, 0.5f, -1 }, { diode, 1500.0f, 0.6f, ladder },
    };
    const int runLengths[] = { 8, 1, 5, 13, 2 };

    for (const auto& c : cases)
    {
        auto alone = makeFilter (c.model, c.cutoff, c.resonance);
        auto runs = alone;
        for (int n = 0, run = 0; n < 3000; ++run)
        {
            if (n >= 1000 && n < 1013 && c.switchTo >= 0)
                for (auto* filter : { &alone, &runs })
                    filter->requestModel (c.switchTo);

            const auto sweep = 1.0f + 0.5f * (float) std::sin (n * 0.002);
            for (auto* filter : { &alone, &runs })
                filter->setCutoff (c.cutoff * sweep);

            const auto length = runLengths[run % 5];
            std::vector<float> samples;
            for (int i = n; i < n + length; ++i)
                samples.push_back (2.0f * (float) std::sin (2.0 * filterPi * 110.0 * i / filterTwoX) + (i % 97 == 0 ? 1.0f : 0.0f));
            auto ran = samples;
            runs.processEach (length, [&ran] (int i, auto filter) { ran[(size_t) i] = filter (ran[(size_t) i]); });

            for (int i = 0; i < length; ++i, ++n)
                ASSERT_EQ (ran[(size_t) i], alone.process (samples[(size_t) i])) << "model " << c.model << ", sample " << n;
        }
    }
}

TEST (VoiceFilter, PairRunsGiveWhatEachFilterGivesSampleBySample)
{
    // The voice runs both sides' filters over the two samples of a base sample; the lanes keep the
    // states over the run. Each output and the state left behind must match process() on each.
    struct Case
    {
        int model;
        float resonanceFirst, resonanceSecond;
        int switchTo;
    };
    const Case cases[] = {
        { ladder, 0.0f, 0.0f, -1 }, { ladder, 0.7f, 0.0f, -1 }, { diode, 0.9f, 0.9f, -1 },
        { state, 0.0f, 1.0f, -1 }, { diode, 0.6f, 0.6f, ladder }, { phase, 0.5f, 0.5f, -1 },
    };
    const int runLengths[] = { 2, 1, 7, 2, 16 };

    for (const auto& c : cases)
    {
        auto aloneFirst = makeFilter (c.model, 900.0f, c.resonanceFirst);
        auto aloneSecond = makeFilter (c.model, 1400.0f, c.resonanceSecond);
        auto pairFirst = aloneFirst, pairSecond = aloneSecond;
        for (int n = 0, run = 0; n < 3000; ++run)
        {
            if (n >= 1000 && n < 1016 && c.switchTo >= 0)
                for (auto* filter : { &aloneFirst, &aloneSecond, &pairFirst, &pairSecond })
                    filter->requestModel (c.switchTo);

            const auto sweep = 1.0f + 0.5f * (float) std::sin (n * 0.002);
            for (auto* filter : { &aloneFirst, &pairFirst })
                filter->setCutoff (900.0f * sweep);
            for (auto* filter : { &aloneSecond, &pairSecond })
                filter->setCutoff (1400.0f * sweep);

            const auto length = runLengths[run % 5];
            std::vector<float> first, second;
            for (int i = n; i < n + length; ++i)
            {
                first.push_back (2.0f * (float) std::sin (2.0 * filterPi * 110.0 * i / filterTwoX) + (i % 97 == 0 ? 1.0f : 0.0f));
                second.push_back (1.5f * (float) std::sin (2.0 * filterPi * 171.0 * i / filterTwoX + 0.5));
            }
            auto ranFirst = first, ranSecond = second;
            VoiceFilter::processPair (pairFirst, pairSecond, ranFirst.data(), ranSecond.data(), length);

            for (int i = 0; i < length; ++i, ++n)
            {
                ASSERT_EQ (ranFirst[(size_t) i], aloneFirst.process (first[(size_t) i])) << "model " << c.model << ", sample " << n;
                ASSERT_EQ (ranSecond[(size_t) i], aloneSecond.process (second[(size_t) i])) << "model " << c.model << ", sample " << n;
            }
        }
    }
}

TEST (VoiceFilter, PairRunGivesWhatEachFilterGivesAcrossNewCoefficients)
{
    // The voice's feedback loop runs both filters one sample at a time with the states held in
    // lanes, handing over a new cutoff and resonance every second sample. Each output, and the
    // states the filters are left with at the end of every run, must match process() on each.
    // Taken in two steps (next, take), output and states may differ in their last digits only:
    // rounding must not build up over the run.
    struct Case
    {
        int model;
        float resonanceFirst, resonanceSecond;
    };
    const Case cases[] = {
        { ladder, 0.7f, 0.0f }, { diode, 0.9f, 0.9f }, { diode, 0.0f, 0.6f }, { state, 1.0f, 0.4f }, { ladder, 0.0f, 0.0f },
    };
    const int runLengths[] = { 1, 2, 7, 16, 3 };

    for (const auto& c : cases)
    {
        auto aloneFirst = makeFilter (c.model, 900.0f, c.resonanceFirst);
        auto aloneSecond = makeFilter (c.model, 1400.0f, c.resonanceSecond);
        auto pairFirst = aloneFirst, pairSecond = aloneSecond;
        auto stepsFirst = aloneFirst, stepsSecond = aloneSecond;
        ASSERT_TRUE (VoiceFilter::PairRun::serves (pairFirst, pairSecond));

        for (int n = 0, run = 0; n < 3000; ++run)
        {
            VoiceFilter::PairRun lanes (pairFirst, pairSecond), steps (stepsFirst, stepsSecond);
            const auto length = runLengths[run % 5];
            for (int i = 0; i < length; ++i, ++n)
            {
                if (n % 2 == 0)
                {
                    const auto sweep = 1.0f + 0.5f * (float) std::sin (n * 0.002);
                    const auto resonanceSweep = 0.8f + 0.2f * (float) std::sin (n * 0.0031);
                    for (auto* filter : { &aloneFirst, &pairFirst, &stepsFirst })
                    {
                        filter->setCutoff (900.0f * sweep);
                        filter->setResonance (c.resonanceFirst * resonanceSweep);
                    }
                    for (auto* filter : { &aloneSecond, &pairSecond, &stepsSecond })
                    {
                        filter->setCutoff (1400.0f * sweep);
                        filter->setResonance (c.resonanceSecond * resonanceSweep);
                    }
                    lanes.refreshCoefficients();
                    steps.refreshCoefficients();
                }

                const auto inFirst = 2.0f * (float) std::sin (2.0 * filterPi * 110.0 * n / filterTwoX) + (n % 97 == 0 ? 1.0f : 0.0f);
                const auto inSecond = 1.5f * (float) std::sin (2.0 * filterPi * 171.0 * n / filterTwoX + 0.5);
                const auto in = lantern::dsp::Float4::pair (inFirst, inSecond);
                const auto out = lanes.process (in);
                const auto step = steps.next();
                steps.take (step, in);
                const auto stepped = in * steps.through() + step.offset;
                ASSERT_EQ (out.lane0(), aloneFirst.process (inFirst)) << "model " << c.model << ", sample " << n;
                ASSERT_EQ (out.lane1(), aloneSecond.process (inSecond)) << "model " << c.model << ", sample " << n;
                ASSERT_NEAR (stepped.lane0(), out.lane0(), 1.0e-5f) << "model " << c.model << ", sample " << n;
                ASSERT_NEAR (stepped.lane1(), out.lane1(), 1.0e-5f) << "model " << c.model << ", sample " << n;
            }
            lanes.store();
            steps.store();
            // The filters go on alone from the states the steps left.
            const auto probe = [] (VoiceFilter filter) { return filter.process (0.3f); };
            ASSERT_NEAR (probe (stepsFirst), probe (pairFirst), 1.0e-5f) << "model " << c.model << ", sample " << n;
            ASSERT_NEAR (probe (stepsSecond), probe (pairSecond), 1.0e-5f) << "model " << c.model << ", sample " << n;
        }
    }
}
