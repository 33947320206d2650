#pragma once

#include "dsp/DriveStage.h"
#include "dsp/LinkwitzRileyCrossover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The pair of plain diodes has a path for eight lanes (AVX), chosen at prepare time where the CPU
// has it. GCC only: its target attribute lets the SSE2 build inline the shared lane templates into
// an AVX function, where other compilers would leave calls or refuse.
#ifndef LANTERN_MULTIBAND_WIDE_LANES
 #if LANTERN_FAST_MATH_SSE2 && defined (__GNUC__) && ! defined (__clang__) && (defined (__x86_64__) || defined (__i386__))
  #define LANTERN_MULTIBAND_WIDE_LANES 1
 #else
  #define LANTERN_MULTIBAND_WIDE_LANES 0
 #endif
#endif

namespace lantern::dsp
{
// Three-band drive after the filter: two Linkwitz-Riley splits give low, mid and high, each band
// runs through its own drive stage, and the band sum is mixed with the dry signal.
class MultibandDrive
{
public:
    // A rate that is not positive counts as 44100 Hz.
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    // The setters are inline: the control stage calls them at every evaluation, and mostly nothing
    // moved.
    void setEnabled (bool shouldBeEnabled) noexcept
    {
        if (shouldBeEnabled == enabled)
            return;

        enabled = shouldBeEnabled;
        if (! enabled)
            reset();
    }

    void setMix (float newMix) noexcept
    {
        if (! std::isfinite (newMix))
            return;

        const auto clamped = std::clamp (newMix, 0.0f, 1.0f);
        if (std::abs (clamped - mix) >= 1.0e-6f)
            mix = clamped;
    }

    void setCrossovers (float lowHz, float highHz) noexcept
    {
        if (std::isfinite (lowHz))
        {
            const auto low = std::clamp (lowHz, 20.0f, 2000.0f);
            if (std::abs (low - lowCrossover) >= 1.0e-6f)
            {
                lowCrossover = low;
                lowSplit.setFrequency (low);
            }
        }

        if (std::isfinite (highHz))
        {
            const auto high = std::clamp (highHz, 200.0f, 20000.0f);
            if (std::abs (high - highCrossover) >= 1.0e-6f)
            {
                highCrossover = high;
                highSplit.setFrequency (high);
            }
        }
    }

    void setBandDrives (float lowDbIn, float midDbIn, float highDbIn) noexcept
    {
        const auto apply = [] (float dB, float& stored, DriveStage& stage)
        {
            if (! std::isfinite (dB))
                return;

            stored = std::clamp (dB, 0.0f, 24.0f);
            stage.setDriveDb (stored);
        };

        apply (lowDbIn, lowDb, lowStage);
        apply (midDbIn, midDb, midStage);
        apply (highDbIn, highDb, highStage);
    }

    void setBandModes (std::int32_t low, std::int32_t mid, std::int32_t high) noexcept
    {
        const auto apply = [] (std::int32_t requested, std::int32_t& stored, DriveStage& stage)
        {
            if (requested == stored)
                return;

            stored = requested;
            stage.requestMode (requested);
        };

        apply (low, lowMode, lowStage);
        apply (mid, midMode, midStage);
        apply (high, highMode, highStage);
    }

    // Whether pairs of plain diodes may run eight lanes wide (prepare allows it wherever the CPU
    // can); both widths give the same bits.
    void allowWideLanes (bool shouldAllow) noexcept { wideLanes = shouldAllow && cpuHasWideLanes(); }
    bool runsWideLanes() const noexcept { return wideLanes; }
    static bool cpuHasWideLanes() noexcept;

    bool isEnabled() const noexcept { return enabled; }
    float getMix() const noexcept { return mix; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getLowCrossover() const noexcept { return lowCrossover; }
    float getHighCrossover() const noexcept { return highCrossover; }
    const LinkwitzRileyCrossover& getLowSplit() const noexcept { return lowSplit; }
    const LinkwitzRileyCrossover& getHighSplit() const noexcept { return highSplit; }
    const DriveStage& getLowStage() const noexcept { return lowStage; }
    const DriveStage& getMidStage() const noexcept { return midStage; }
    const DriveStage& getHighStage() const noexcept { return highStage; }

    bool hasUnstableState (float limit = DriveStage::defaultStateLimit) const noexcept;

    // Resets the filters and stages when their state is unstable; returns whether it did.
    bool clearIfUnstable (float limit = DriveStage::defaultStateLimit) noexcept;

    // Whether process() changes the signal (and its state) at all.
    bool isActive() const noexcept { return enabled && mix > 0.0f; }

    float process (float x) noexcept
    {
        if (! isActive())
            return x;

        float low = 0.0f, rest = 0.0f, mid = 0.0f, high = 0.0f;
        lowSplit.split (x, low, rest);
        // The low band is not phase-compensated for the second split.
        highSplit.split (rest, mid, high);

        DriveStage* const stages[] = { &lowStage, &midStage, &highStage };
        float bands[] = { low, mid, high };
        DriveStage::processLanes (stages, bands, 3);
        const auto sum = bands[0] + bands[1] + bands[2];
        return mixBands (x, sum);
    }

    // count samples in place, as process() on each gives: the splits run sample by sample, then each
    // band's drive over the run.
    void process (float* samples, int count) noexcept
    {
        if (! isActive())
            return;

        for (int start = 0; start < count; start += DriveStage::maxRunLength)
        {
            const auto n = std::min (DriveStage::maxRunLength, count - start);
            auto* x = samples + start;
            float low[DriveStage::maxRunLength], mid[DriveStage::maxRunLength], high[DriveStage::maxRunLength];
            for (int i = 0; i < n; ++i)
            {
                float rest = 0.0f;
                lowSplit.split (x[i], low[i], rest);
                highSplit.split (rest, mid[i], high[i]);
            }

            DriveStage* const stages[] = { &lowStage, &midStage, &highStage };
            float* const runs[] = { low, mid, high };
            DriveStage::processRuns (stages, runs, 3, n);
            for (int i = 0; i < n; ++i)
                x[i] = mixBands (x[i], low[i] + mid[i] + high[i]);
        }
    }

    // Two instances over count samples each, as process() on each gives, state included: the four
    // crossovers of a sample share lanes, and the six band stages share the drive's run lanes.
    static void processPair (MultibandDrive& first, MultibandDrive& second, float* samplesFirst, float* samplesSecond,
                             int count) noexcept
    {
        if (! first.isActive() || ! second.isActive())
        {
            first.process (samplesFirst, count);
            second.process (samplesSecond, count);
            return;
        }

        if (first.bandsRunPlainDiode() && second.bandsRunPlainDiode())
        {
#if LANTERN_MULTIBAND_WIDE_LANES
            if (first.wideLanes && second.wideLanes)
            {
                processPairOfPlainDiodesWide (first, second, samplesFirst, samplesSecond, count);
                return;
            }
#endif
            processPairOfPlainDiodes (first, second, samplesFirst, samplesSecond, count);
            return;
        }

        constexpr auto maxRun = DriveStage::maxRunLength;
        for (int start = 0; start < count; start += maxRun)
        {
            const auto n = std::min (maxRun, count - start);
            auto* x = samplesFirst + start;
            auto* y = samplesSecond + start;
            float bands[6][maxRun];
            for (int i = 0; i < n; ++i)
            {
                float lowRestFirst[2], lowRestSecond[2], midHighFirst[2], midHighSecond[2];
                LinkwitzRileyCrossover::splitPair (first.lowSplit, second.lowSplit, x[i], y[i], lowRestFirst, lowRestSecond);
                LinkwitzRileyCrossover::splitPair (first.highSplit, second.highSplit, lowRestFirst[1], lowRestSecond[1],
                                                   midHighFirst, midHighSecond);
                bands[0][i] = lowRestFirst[0];
                bands[1][i] = midHighFirst[0];
                bands[2][i] = midHighFirst[1];
                bands[3][i] = lowRestSecond[0];
                bands[4][i] = midHighSecond[0];
                bands[5][i] = midHighSecond[1];
            }

            DriveStage* const stages[] = { &first.lowStage, &first.midStage, &first.highStage,
                                           &second.lowStage, &second.midStage, &second.highStage };
            float* const runs[] = { bands[0], bands[1], bands[2], bands[3], bands[4], bands[5] };
            DriveStage::processRuns (stages, runs, 6, n);
            for (int i = 0; i < n; ++i)
            {
                x[i] = first.mixBands (x[i], bands[0][i] + bands[1][i] + bands[2][i]);
                y[i] = second.mixBands (y[i], bands[3][i] + bands[4][i] + bands[5][i]);
            }
        }
    }

private:
    float mixBands (float dry, float bandSum) const noexcept { return dry + (bandSum - dry) * mix; }

    bool bandsRunPlainDiode() const noexcept
    {
        return lowStage.runsPlainDiode() && midStage.runsPlainDiode() && highStage.runsPlainDiode();
    }

    // processPair while all six band stages run the plain diode, which keeps no state between
    // samples. Each split runs over the run with its histories in registers, both sides in one
    // register (low-pass and high-pass of each); the second split's output is a sample's mid and
    // high bands of both sides, four diodes at once with fixed lane settings, and the low bands of
    // two samples fill the other four-lane evaluation. The same operations as process() on every
    // sample of each instance, so the results are equal bit for bit.
    static void processPairOfPlainDiodes (MultibandDrive& first, MultibandDrive& second, float* samplesFirst,
                                          float* samplesSecond, int count) noexcept
    {
        constexpr auto maxRun = DriveStage::maxRunLength;
        static_assert (maxRun % 2 == 0);

        const Float4 lowDrives (first.lowStage.getHalfDrive(), second.lowStage.getHalfDrive(),
                                first.lowStage.getHalfDrive(), second.lowStage.getHalfDrive());
        const Float4 lowScales (first.lowStage.getDiodeOutputScale(), second.lowStage.getDiodeOutputScale(),
                                first.lowStage.getDiodeOutputScale(), second.lowStage.getDiodeOutputScale());
        const Float4 upperDrives (first.midStage.getHalfDrive(), first.highStage.getHalfDrive(),
                                  second.midStage.getHalfDrive(), second.highStage.getHalfDrive());
        const Float4 upperScales (first.midStage.getDiodeOutputScale(), first.highStage.getDiodeOutputScale(),
                                  second.midStage.getDiodeOutputScale(), second.highStage.getDiodeOutputScale());

        // lowSplit[i]: first's low and rest, second's low and rest; upper[i]: first's mid and high,
        // second's mid and high; lowBandsOut: first's and second's low, sample by sample.
        alignas (16) float lowSplit[4 * (maxRun + 1)], upperIn[4 * maxRun], upperOut[4 * maxRun];
        alignas (16) float lowBandsOut[2 * maxRun + 2];
        LinkwitzRileyCrossover::PairLanes lows (first.lowSplit, second.lowSplit), highs (first.highSplit, second.highSplit);
        const auto mixFirst = first.mix, mixSecond = second.mix;
        auto n = 0;
        for (int start = 0; start < count; start += maxRun)
        {
            n = std::min (maxRun, count - start);
            auto* x = samplesFirst + start;
            auto* y = samplesSecond + start;

            for (int i = 0; i < n; ++i)
                lows.split (Float4 (x[i], x[i], y[i], y[i])).store (lowSplit + 4 * i);

            for (int i = 0; i < n; ++i)
            {
                const auto rest = Float4::load (lowSplit + 4 * i);
                const auto bands = highs.split (Float4::pick<1, 1, 3, 3> (rest, rest));
                bands.store (upperIn + 4 * i);
                DriveStage::plainDiode (bands, upperDrives, upperScales).store (upperOut + 4 * i);
            }

            // An odd run leaves the last evaluation's upper lanes over.
            if (n % 2 != 0)
                Float4 (0.0f).store (lowSplit + 4 * n);
            for (int i = 0; i < n; i += 2)
            {
                const auto lowBands = Float4::pick<0, 2, 0, 2> (Float4::load (lowSplit + 4 * i), Float4::load (lowSplit + 4 * i + 4));
                DriveStage::plainDiode (lowBands, lowDrives, lowScales).store (lowBandsOut + 2 * i);
            }

            for (int i = 0; i < n; ++i)
            {
                const auto sumFirst = lowBandsOut[2 * i] + upperOut[4 * i] + upperOut[4 * i + 1];
                const auto sumSecond = lowBandsOut[2 * i + 1] + upperOut[4 * i + 2] + upperOut[4 * i + 3];
                x[i] += (sumFirst - x[i]) * mixFirst;
                y[i] += (sumSecond - y[i]) * mixSecond;
            }
        }
        lows.store();
        highs.store();

        if (n == 0)
            return;

        const auto last = n - 1;
        first.lowStage.endPlainDiodeRun (lowSplit[4 * last], lowBandsOut[2 * last]);
        second.lowStage.endPlainDiodeRun (lowSplit[4 * last + 2], lowBandsOut[2 * last + 1]);
        first.midStage.endPlainDiodeRun (upperIn[4 * last], upperOut[4 * last]);
        first.highStage.endPlainDiodeRun (upperIn[4 * last + 1], upperOut[4 * last + 1]);
        second.midStage.endPlainDiodeRun (upperIn[4 * last + 2], upperOut[4 * last + 2]);
        second.highStage.endPlainDiodeRun (upperIn[4 * last + 3], upperOut[4 * last + 3]);
    }

#if LANTERN_MULTIBAND_WIDE_LANES
    // processPairOfPlainDiodes in eight lanes, out of line for its target attribute: both splits
    // chained in one register, the high one a sample behind; the diodes two samples' upper bands or
    // four samples' low bands at a time, a turn behind the splits, in their loop; the band sums four
    // samples at a time. The same operations per lane, so the results are equal bit for bit.
    static void processPairOfPlainDiodesWide (MultibandDrive& first, MultibandDrive& second, float* samplesFirst,
                                              float* samplesSecond, int count) noexcept;
#endif

    double sampleRate = 44100.0;
    bool enabled = false;
    bool wideLanes = false;
    float mix = 1.0f;
    float lowCrossover = 200.0f;
    float highCrossover = 2200.0f;
    float lowDb = 0.0f, midDb = 0.0f, highDb = 0.0f;
    std::int32_t lowMode = 0, midMode = 0, highMode = 0;
    LinkwitzRileyCrossover lowSplit { 200.0f };
    LinkwitzRileyCrossover highSplit { 2200.0f };
    DriveStage lowStage, midStage, highStage;
};
} // namespace lantern::dsp
