/*
 * Tests a three-band drive built on Linkwitz-Riley crossovers, plus the crossover on its own.
 * gainDb measures a processor's gain at one frequency by correlating its settled output with the
 * input sine. makeMultiband gives a prepared, enabled drive that the tests feed one sample at a
 * time through sampleThrough. The checks cover flat band sums, each band's drive acting on its own
 * band, bypass and mix, clamping and refitting of the splits, state cleared on re-enable, finite
 * output and no allocation. The last tests require that runs, pairs and lane-based splitting give
 * bit-identical output to per-sample processing.
 */
#include "dsp/LinkwitzRileyCrossover.h"
#include "dsp/MultibandDrive.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

using lantern::dsp::DriveStage;
using lantern::dsp::LinkwitzRileyCrossover;
using lantern::dsp::MultibandDrive;
using lantern::dsp::numDriveModes;

namespace
{
// Default sample rate of the helpers, the tests and the signals built here.
constexpr double bandTwoX = 88200.0;
constexpr double bandPi = 3.14159265358979323846;

// Gain in dB of a unit sine at hz through a processor, from the fundamental's DFT bin over whole
// periods after a settling time long enough for the lowest crossover.
double gainDb (const std::function<float (float)>& process, double hz, double rate = bandTwoX)
{
    // A quarter second of settling: 22050 samples at the default rate, so even a 60 Hz split's
    // filters have decayed before measuring.
    const auto settle = (int) (rate * 0.25);
    // About a tenth of a second of whole periods, at least one: 30 Hz gives 3 periods and 15000 Hz
    // gives 1500.
    const auto periods = std::max (1, (int) std::ceil (hz * 0.1));
    // Rounding to a whole number of periods keeps the single-bin DFT free of leakage: 3 periods of
    // 30 Hz at 88200 Hz is 8820 samples.
    const auto length = (int) std::round (periods * rate / hz);

    for (int n = 0; n < settle; ++n)
        process ((float) std::sin (2.0 * bandPi * hz * n / rate));

    // Correlating the output with cos and sin at the input phase picks out the fundamental,
    // whatever its phase shift and whatever harmonics the processor adds.
    double re = 0.0, im = 0.0;
    for (int n = settle; n < settle + length; ++n)
    {
        const auto phase = 2.0 * bandPi * hz * n / rate;
        const auto y = process ((float) std::sin (phase));
        re += y * std::cos (phase);
        im += y * std::sin (phase);
    }

    // Twice the correlation magnitude over the length is the output amplitude, so an untouched
    // unit sine reads 0 dB and half amplitude reads 20 log10 0.5 = -6.02 dB.
    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / length);
}

// One sample through the drive: a run of one.
float sampleThrough (MultibandDrive& drive, float x)
{
    // process works in place on a buffer, so x is both input and output.
    drive.process (&x, 1);
    return x;
}

// Returned already prepared and enabled, so each test only sets what it checks.
MultibandDrive makeMultiband (double rate = bandTwoX)
{
    MultibandDrive drive;
    drive.prepare (rate);
    drive.setEnabled (true);
    return drive;
}
} // namespace

// A Linkwitz-Riley split sums to an allpass, and each band alone is at half amplitude (-6.02 dB)
// at the split frequency.
TEST (LinkwitzRileyCrossover, BandsSumFlatAndMeetSixDbDownAtTheSplit)
{
    for (float split : { 60.0f, 200.0f, 2200.0f, 8000.0f })
    {
        LinkwitzRileyCrossover crossover (split);
        crossover.prepare (bandTwoX);

        for (double hz : { 30.0, 100.0, 0.5 * split, (double) split, 2.0 * split, 5000.0, 15000.0 })
        {
            // Reset before each measurement so that no filter state carries over from the previous
            // frequency.
            crossover.reset();
            const auto sum = gainDb ([&] (float x) { float l, h; crossover.split (x, l, h); return l + h; }, hz);
            // Allpass in theory; single-precision coefficients of a low split leave a few thousandths.
            EXPECT_NEAR (sum, 0.0, 0.03) << "split " << split << " at " << hz << " Hz";
        }

        crossover.reset();
        const auto low = gainDb ([&] (float x) { float l, h; crossover.split (x, l, h); return l; }, split);
        crossover.reset();
        const auto high = gainDb ([&] (float x) { float l, h; crossover.split (x, l, h); return h; }, split);
        EXPECT_NEAR (low, -6.02, 0.05) << "split " << split;
        EXPECT_NEAR (high, -6.02, 0.05) << "split " << split;
    }
}

TEST (MultibandDrive, ThreeUndrivenBandsSumNearlyFlat)
{
    // The low band is not phase-compensated for the second split; with the splits a decade apart
    // the sum stays within 0.1 dB (computed from the biquads' transfer functions).
    auto drive = makeMultiband();
    for (double hz : { 30.0, 120.0, 200.0, 600.0, 1000.0, 2200.0, 6000.0, 18000.0 })
    {
        drive.reset();
        EXPECT_NEAR (gainDb ([&] (float x) { return sampleThrough (drive, x); }, hz), 0.0, 0.12) << hz << " Hz";
    }
}

// Drives one band hard and checks that a tone in it is squashed while a tone in another band
// passes at 0 dB.
TEST (MultibandDrive, EachBandDriveActsOnItsOwnBandOnly)
{
    // 24 dB of soft drive on one band squashes a loud sine in that band (tanh(a x)/a stays below
    // 1/a = -24 dB) and leaves a sine in another band alone.
    struct Case { const char* band; float low, mid, high; double drivenHz, cleanHz; };
    const Case cases[] = {
        { "low", 24.0f, 0.0f, 0.0f, 50.0, 6000.0 },
        { "mid", 0.0f, 24.0f, 0.0f, 700.0, 12000.0 },
        { "high", 0.0f, 0.0f, 24.0f, 9000.0, 50.0 },
    };

    for (const auto& c : cases)
    {
        auto drive = makeMultiband();
        drive.setBandDrives (c.low, c.mid, c.high);
        // Scaling the input by 0.8 and the output back by 1/0.8 makes a clean path read 0 dB while
        // the driven band sees a loud signal.
        const auto loud = [&] (float x) { return sampleThrough (drive, 0.8f * x) / 0.8f; };

        // Below -15 dB, well past what a clean band would give yet short of the -24 dB bound in
        // the comment above, so settling and crossover leakage still pass.
        EXPECT_LT (gainDb (loud, c.drivenHz), -15.0) << c.band;
        // Reset so the second tone starts from silence and not from the driven tone's state.
        drive.reset();
        EXPECT_NEAR (gainDb (loud, c.cleanHz), 0.0, 0.5) << c.band;
    }
}

// Mix 0 and disabled must both pass the input through bit for bit, even with full drive on every
// band.
TEST (MultibandDrive, DisabledOrDryLeavesTheSignalUntouched)
{
    auto drive = makeMultiband();
    drive.setBandDrives (24.0f, 24.0f, 24.0f);

    drive.setMix (0.0f);
    for (int n = 0; n < 200; ++n)
    {
        const auto x = 0.7f * (float) std::sin (n * 0.05);
        ASSERT_EQ (sampleThrough (drive, x), x);
    }

    drive.setMix (1.0f);
    drive.setEnabled (false);
    for (int n = 0; n < 200; ++n)
    {
        const auto x = 0.7f * (float) std::sin (n * 0.05);
        ASSERT_EQ (sampleThrough (drive, x), x);
    }

    // Mix 0.5 lies halfway between the dry signal and the band sum.
    auto half = makeMultiband();
    auto full = makeMultiband();
    half.setBandDrives (12.0f, 12.0f, 12.0f);
    full.setBandDrives (12.0f, 12.0f, 12.0f);
    half.setMix (0.5f);
    for (int n = 0; n < 200; ++n)
    {
        const auto x = 0.7f * (float) std::sin (n * 0.05);
        // The two instances see the same input and settings, so the full instance's output is the
        // wet signal the half instance blends against the dry.
        ASSERT_NEAR (sampleThrough (half, x), 0.5f * (x + sampleThrough (full, x)), 1.0e-6f);
    }
}

// Settings are clamped to the setters' ranges; the split actually used is also capped at 0.45 of
// the rate.
TEST (MultibandDrive, CrossoverSettingsAreClampedToTheSetterAndTheRate)
{
    struct Case { double rate; float lowIn, highIn; float lowSetting, highSetting, lowSplit, highSplit; };
    // Worked cases: at 40000 Hz, 30000 clamps to 20000 but the split is 0.45 * 40000 = 18000. Low
    // 3000 clamps to 2000 and high 100 to 200. At rate 0, 0.45 * 44100 = 19845.
    const Case cases[] = {
        { 96000.0, 20.0f, 30000.0f, 20.0f, 20000.0f, 20.0f, 20000.0f },
        { 40000.0, 5.0f, 30000.0f, 20.0f, 20000.0f, 20.0f, 18000.0f },
        { bandTwoX, 3000.0f, 100.0f, 2000.0f, 200.0f, 2000.0f, 200.0f },
        { 0.0, 200.0f, 20000.0f, 200.0f, 20000.0f, 200.0f, 19845.0f }, // rate falls back to 44100
    };

    for (const auto& c : cases)
    {
        auto drive = makeMultiband (c.rate);
        drive.setCrossovers (c.lowIn, c.highIn);
        EXPECT_FLOAT_EQ (drive.getLowCrossover(), c.lowSetting) << "rate " << c.rate;
        EXPECT_FLOAT_EQ (drive.getHighCrossover(), c.highSetting) << "rate " << c.rate;
        EXPECT_FLOAT_EQ (drive.getLowSplit().getFrequency(), c.lowSplit) << "rate " << c.rate;
        EXPECT_FLOAT_EQ (drive.getHighSplit().getFrequency(), c.highSplit) << "rate " << c.rate;
    }
}

TEST (MultibandDrive, PreparingAtALowerRateRefitsTheSplits)
{
    // A 20 kHz split kept from a 96 kHz session lies above Nyquist at 22.05 kHz, where the
    // sections would be unstable; prepare fits it to the new rate and restores it afterwards.
    auto drive = makeMultiband (96000.0);
    drive.setCrossovers (200.0f, 20000.0f);

    drive.prepare (22050.0);
    // 0.45 * 22050 = 9922.5 Hz, below Nyquist.
    EXPECT_FLOAT_EQ (drive.getHighSplit().getFrequency(), (float) (0.45 * 22050.0));
    // A sawtooth from -1 up towards 1 in steps of 1/18, repeating every 37 samples, runs for one
    // second at the new rate.
    for (int n = 0; n < 22050; ++n)
        ASSERT_TRUE (std::isfinite (sampleThrough (drive, (float) (n % 37) / 18.0f - 1.0f))) << n;

    // The stored setting is still 20000, so preparing at 96000 Hz uses it unchanged again.
    drive.prepare (96000.0);
    EXPECT_FLOAT_EQ (drive.getHighSplit().getFrequency(), 20000.0f);
}

// Disabling and re-enabling must clear the filters and stages, so a used drive's impulse response
// matches a fresh one's exactly.
TEST (MultibandDrive, SwitchingOffAndOnRestartsFromSilence)
{
    auto used = makeMultiband();
    used.setBandDrives (6.0f, 12.0f, 18.0f);
    used.setBandModes (DriveStage::diodeShape, DriveStage::foldShape, DriveStage::softShape);
    for (int n = 0; n < 1000; ++n)
        sampleThrough (used, 0.5f * (float) std::sin (n * 0.1));

    used.setEnabled (false);
    used.setEnabled (true);

    auto fresh = makeMultiband();
    fresh.setBandDrives (6.0f, 12.0f, 18.0f);
    fresh.setBandModes (DriveStage::diodeShape, DriveStage::foldShape, DriveStage::softShape);
    fresh.reset();

    for (int n = 0; n < 500; ++n)
    {
        const auto x = n == 0 ? 1.0f : 0.0f;
        // A unit impulse followed by silence compares the two impulse responses over 500 samples.
        ASSERT_EQ (sampleThrough (used, x), sampleThrough (fresh, x)) << n;
    }
}

// A mode is requested from a stage only when it differs from the current one; the mid stage is
// already on the soft shape, so it starts no fade.
TEST (MultibandDrive, BandModesAreRequestedOnTheirStagesOnlyWhenChanged)
{
    auto drive = makeMultiband();
    drive.setBandModes (DriveStage::diodeShape, DriveStage::softShape, DriveStage::foldShape);
    EXPECT_EQ (drive.getLowStage().getMode(), DriveStage::diodeShape);
    EXPECT_TRUE (drive.getLowStage().isCrossfading());
    EXPECT_FALSE (drive.getMidStage().isCrossfading());
    EXPECT_EQ (drive.getHighStage().getMode(), DriveStage::foldShape);

    // Drive is clamped to 0..24 dB: 30 becomes 24 and -3 becomes 0.
    drive.setBandDrives (30.0f, -3.0f, 12.0f);
    EXPECT_FLOAT_EQ (drive.getLowStage().getDriveDb(), 24.0f);
    EXPECT_FLOAT_EQ (drive.getMidStage().getDriveDb(), 0.0f);
    EXPECT_FLOAT_EQ (drive.getHighStage().getDriveDb(), 12.0f);
}

TEST (MultibandDrive, OutputStaysFiniteUnderExtremeSettingsAndInput)
{
    // Rates 0 and -1 exercise the rate fallback alongside ordinary rates.
    for (double rate : { 22050.0, 44100.0, 88200.0, 96000.0, 192000.0, 0.0, -1.0 })
    {
        auto drive = makeMultiband (rate);
        drive.setBandDrives (24.0f, 24.0f, 24.0f);
        drive.setCrossovers (20.0f, 20000.0f);
        std::uint32_t seed = 99u;
        for (int n = 0; n < 8000; ++n)
        {
            // A linear congruential generator gives a repeatable input for each rate.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits over 2^23 lie in [0, 2); shifted and scaled, the input spans about
            // ±100.
            const auto x = ((float) (seed >> 8) / 8388608.0f - 1.0f) * 100.0f;
            // Every 1000 samples the three bands rotate through the modes, starting fades while
            // the drive runs at full level.
            if (n % 1000 == 0)
                drive.setBandModes (n / 1000 % numDriveModes, (n / 1000 + 1) % numDriveModes, (n / 1000 + 2) % numDriveModes);
            ASSERT_TRUE (std::isfinite (sampleThrough (drive, x))) << "rate " << rate << " sample " << n;
        }
    }
}

TEST (MultibandDrive, ProcessingAllocatesNothing)
{
    auto drive = makeMultiband();
    lantern::test::AllocationGuard guard;
    for (int n = 0; n < 4096; ++n)
    {
        // All setters run on every sample, so crossover refits and mode requests fall inside the
        // guard as well as processing.
        drive.setCrossovers (60.0f + (float) (n % 500), 800.0f + (float) (n % 7000));
        drive.setBandDrives ((float) (n % 24), 12.0f, 6.0f);
        drive.setBandModes (n / 1000 % numDriveModes, 1, 2);
        drive.setMix (0.75f);
        sampleThrough (drive, 0.5f * (float) std::sin (n * 0.03));
    }
    EXPECT_EQ (guard.allocations(), 0u);
}

TEST (MultibandDrive, RunsAndPairsGiveWhatEachInstanceGivesSampleBySample)
{
    // The voice runs its left and right instance together, over runs of samples; every output
    // sample and the state left behind must be what process() on each sample gives, for runs that
    // fill the drive's lanes, leave some over, or span more than one pass. Settings change mid-way,
    // so that crossovers refit and stages fade while the pair runs.
    struct Side
    {
        bool enabled;
        float mix, lowHz, highHz, lowDb, midDb, highDb;
        int modes[3];
    };
    struct Case
    {
        const char* name;
        Side first, second;
    };
    const Case cases[] = {
        { "diode bands alike", { true, 1.0f, 200.0f, 2200.0f, 6.0f, 10.0f, 4.0f, { 1, 1, 1 } },
                               { true, 1.0f, 200.0f, 2200.0f, 6.0f, 10.0f, 4.0f, { 1, 1, 1 } } },
        { "sides apart", { true, 0.6f, 60.0f, 800.0f, 24.0f, 3.0f, 12.0f, { 1, 0, 2 } },
                         { true, 0.9f, 600.0f, 8000.0f, 0.0f, 18.0f, 9.0f, { 2, 1, 0 } } },
        { "one side off", { true, 1.0f, 150.0f, 3000.0f, 12.0f, 12.0f, 12.0f, { 1, 1, 1 } },
                          { false, 1.0f, 150.0f, 3000.0f, 12.0f, 12.0f, 12.0f, { 1, 1, 1 } } },
        { "one side dry", { true, 0.0f, 150.0f, 3000.0f, 12.0f, 12.0f, 12.0f, { 1, 1, 1 } },
                          { true, 0.5f, 150.0f, 3000.0f, 12.0f, 12.0f, 12.0f, { 0, 2, 1 } } },
    };

    // Step is 0, 1 or 2: the low crossover moves to 1, 1.5 and 2 times its base, the mid drive
    // rises by step dB, and the low mode cycles through the case's three modes.
    const auto apply = [] (MultibandDrive& drive, const Side& s, int step)
    {
        drive.setEnabled (s.enabled);
        drive.setMix (s.mix);
        drive.setCrossovers (s.lowHz * (1.0f + 0.5f * (float) step), s.highHz);
        drive.setBandDrives (s.lowDb, s.midDb + (float) step, s.highDb);
        drive.setBandModes (s.modes[(size_t) step % 3], s.modes[1], s.modes[2]);
    };

    // Both lane widths of the pair, where the CPU has the wide one.
    const int runLengths[] = { 8, 1, 3, 16, 37, 6, 4, 32, 70 };
    for (const auto wide : { false, true })
    for (const auto& c : cases)
    {
        // The alone instances give the reference per sample; the pair runs through processPair,
        // and runFirst runs the first side's settings through process over whole runs.
        auto aloneFirst = makeMultiband(), aloneSecond = makeMultiband();
        auto pairFirst = makeMultiband(), pairSecond = makeMultiband();
        auto runFirst = makeMultiband();
        pairFirst.allowWideLanes (wide);
        pairSecond.allowWideLanes (wide);
        // allowWideLanes only permits the wide lanes; runsWideLanes reports what is in use, since
        // the CPU may lack them.
        SCOPED_TRACE (pairFirst.runsWideLanes() ? "wide lanes" : "narrow lanes");
        for (int n = 0, run = 0; n < 3000; ++run)
        {
            // Runs are cut at each 1000-sample boundary so that settings change only between runs:
            // at n = 990 a 16-sample run shrinks to 10.
            const auto length = std::min (runLengths[(size_t) run % std::size (runLengths)], 1000 - n % 1000);
            if (n % 1000 == 0)
            {
                for (auto* drive : { &aloneFirst, &pairFirst, &runFirst })
                    apply (*drive, c.first, n / 1000);
                for (auto* drive : { &aloneSecond, &pairSecond })
                    apply (*drive, c.second, n / 1000);
            }

            std::vector<float> first, second;
            for (int i = n; i < n + length; ++i)
            {
                first.push_back (0.8f * (float) std::sin (2.0 * bandPi * 110.0 * i / bandTwoX) + 0.3f * (float) std::sin (2.0 * bandPi * 5100.0 * i / bandTwoX));
                second.push_back (1.1f * (float) std::sin (2.0 * bandPi * 97.0 * i / bandTwoX + 1.0));
            }
            // Copies, since the pair and the run overwrite their buffers in place and the
            // originals feed the reference.
            auto pairedFirst = first, pairedSecond = second, single = first;
            MultibandDrive::processPair (pairFirst, pairSecond, pairedFirst.data(), pairedSecond.data(), length);
            runFirst.process (single.data(), length);

            for (int i = 0; i < length; ++i, ++n)
            {
                const auto expectedFirst = sampleThrough (aloneFirst, first[(size_t) i]);
                // Exact equality, not a tolerance: the lane paths must give the per-sample result
                // to the bit.
                ASSERT_EQ (pairedFirst[(size_t) i], expectedFirst) << c.name << " first, sample " << n;
                ASSERT_EQ (single[(size_t) i], expectedFirst) << c.name << " run, sample " << n;
                ASSERT_EQ (pairedSecond[(size_t) i], sampleThrough (aloneSecond, second[(size_t) i])) << c.name << " second, sample " << n;
            }
        }
    }
}

// Checks that after paired runs on the diode shape, a later change of shape on every stage goes on
// as it would after per-sample processing.
TEST (MultibandDrive, PairOfPlainDiodesLeavesEveryStageAsProcessDoes)
{
    // While every band runs the plain diode the pair hands the stages their last output at the end
    // of a run; the slew limit of a later shape fade starts from it, so a switch after runs of
    // every length must go on exactly as process() would.
    struct Case
    {
        int runLength, laterMode;
    };
    const Case cases[] = { { 1, 0 }, { 3, 2 }, { 8, 0 }, { 16, 2 }, { 21, 0 }, { 35, 2 }, { 67, 0 } };

    for (const auto wide : { false, true })
    for (const auto& c : cases)
    {
        auto aloneFirst = makeMultiband(), aloneSecond = makeMultiband();
        auto pairFirst = makeMultiband(), pairSecond = makeMultiband();
        pairFirst.allowWideLanes (wide);
        pairSecond.allowWideLanes (wide);
        SCOPED_TRACE (pairFirst.runsWideLanes() ? "wide lanes" : "narrow lanes");
        for (auto* drive : { &aloneFirst, &aloneSecond, &pairFirst, &pairSecond })
        {
            drive->setEnabled (true);
            drive->setMix (0.8f);
            drive->setBandDrives (9.0f, 15.0f, 21.0f);
            drive->setBandModes (1, 1, 1);
        }
        // The stages start on the soft shape: let the fade to the diode end first.
        for (int n = 0; n < 2000; ++n)
            for (auto* drive : { &aloneFirst, &aloneSecond, &pairFirst, &pairSecond })
                sampleThrough (*drive, 0.0f);

        // n advances in whole runs, so exactly one run start falls in [600, 600 + runLength) and
        // the modes change once: with runs of 16 that is at 608.
        for (int n = 0; n < 1200;)
        {
            if (n >= 600 && n < 600 + c.runLength)
                for (auto* drive : { &aloneFirst, &aloneSecond, &pairFirst, &pairSecond })
                    drive->setBandModes (c.laterMode, c.laterMode, c.laterMode);

            std::vector<float> first, second;
            for (int i = n; i < n + c.runLength; ++i)
            {
                // A loud 330 Hz sine with a 0.9 spike every 50 samples gives the stages a varied
                // last output to hand back at each run's end.
                first.push_back (1.3f * (float) std::sin (2.0 * bandPi * 330.0 * i / bandTwoX) + (i % 50 == 0 ? 0.9f : 0.0f));
                second.push_back (0.7f * (float) std::sin (2.0 * bandPi * 2900.0 * i / bandTwoX + 2.0));
            }
            auto pairedFirst = first, pairedSecond = second;
            MultibandDrive::processPair (pairFirst, pairSecond, pairedFirst.data(), pairedSecond.data(), c.runLength);
            for (int i = 0; i < c.runLength; ++i, ++n)
            {
                ASSERT_EQ (pairedFirst[(size_t) i], sampleThrough (aloneFirst, first[(size_t) i])) << c.runLength << ", sample " << n;
                ASSERT_EQ (pairedSecond[(size_t) i], sampleThrough (aloneSecond, second[(size_t) i])) << c.runLength << ", sample " << n;
            }
        }
    }
}

// Runs of the pair in lanes, handed back in between, split as each crossover alone.
TEST (LinkwitzRileyCrossover, PairSplitsAsEachAlone)
{
    // The two crossovers differ, so a mix-up between lanes shows in the outputs.
    LinkwitzRileyCrossover aloneFirst (300.0f), aloneSecond (4000.0f), pairFirst (300.0f), pairSecond (4000.0f);
    for (auto* split : { &aloneFirst, &aloneSecond, &pairFirst, &pairSecond })
        split->prepare (bandTwoX);

    // Run lengths cycle 1, 2, ..., 37, 1, ..., so the lanes are built and stored after runs of
    // every length.
    for (int n = 0, run = 1; n < 2000; run = run % 37 + 1)
    {
        // PairLanes takes both crossovers' state for one run; store writes it back, and the next
        // run's lanes start from it.
        LinkwitzRileyCrossover::PairLanes lanes (pairFirst, pairSecond);
        for (const auto end = n + run; n < end; ++n)
        {
            const auto inFirst = (float) std::sin (0.01 * n), inSecond = (float) std::cos (0.37 * n);
            // Lanes 0 and 1 carry the first input, lanes 2 and 3 the second; the result holds low
            // and high of the first, then low and high of the second.
            const auto bands = lanes.split (lantern::dsp::Float4 (inFirst, inFirst, inSecond, inSecond));
            float low = 0.0f, high = 0.0f;
            aloneFirst.split (inFirst, low, high);
            ASSERT_EQ (bands.lane (0), low) << n;
            ASSERT_EQ (bands.lane (1), high) << n;
            aloneSecond.split (inSecond, low, high);
            ASSERT_EQ (bands.lane (2), low) << n;
            ASSERT_EQ (bands.lane (3), high) << n;
        }
        lanes.store();
    }
}
