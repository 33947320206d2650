#pragma once

#include "dsp/DriveStage.h"
#include "dsp/LinkwitzRileyCrossover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

    // Whether pairs of plain diodes may run in Float8 (prepare allows it wherever the CPU can)
    // rather than in Float4x2; both widths give the same bits.
    void allowWideLanes (bool shouldAllow) noexcept { wideLanes = shouldAllow && hasFloat8(); }
    bool runsWideLanes() const noexcept { return wideLanes; }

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
            if (first.wideLanes && second.wideLanes)
                processPairOfPlainDiodesWide (first, second, samplesFirst, samplesSecond, count);
            else
                processPairOfPlainDiodesNarrow (first, second, samplesFirst, samplesSecond, count);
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
    // samples: both splits chained in eight lanes, the high one a sample behind; the diodes two
    // samples' upper bands or four samples' low bands at a time, a turn behind the splits, in their
    // loop; the band sums four samples at a time. The same operations per lane as process() on
    // every sample of each instance, so the results are equal bit for bit. Eight is Float8 or
    // Float4x2: the same code at either width.
    template <typename Eight>
    static void processPairOfPlainDiodes (MultibandDrive& first, MultibandDrive& second, float* samplesFirst,
                                          float* samplesSecond, int count) noexcept;
    // The two widths, out of line for the wide one's target.
    static void processPairOfPlainDiodesWide (MultibandDrive& first, MultibandDrive& second, float* samplesFirst,
                                              float* samplesSecond, int count) noexcept;
    static void processPairOfPlainDiodesNarrow (MultibandDrive& first, MultibandDrive& second, float* samplesFirst,
                                                float* samplesSecond, int count) noexcept;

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
