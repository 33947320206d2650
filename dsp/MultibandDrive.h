#pragma once

#include "dsp/DriveStage.h"
#include "dsp/DspUtilities.h"
#include "dsp/LinkwitzRileyCrossover.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace lantern::dsp
{
// Three-band drive after the filter: two Linkwitz-Riley splits give low, mid and high, each band
// runs through its own drive stage, and the band sum is mixed with the dry signal.
class MultibandDrive
{
public:
    // A rate that is not positive counts as 44100 Hz. Starts from silence.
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

    void setMix (float newMix) noexcept { storeIfMoved (mix, newMix, 0.0f, 1.0f); }

    void setCrossovers (float lowHz, float highHz) noexcept
    {
        if (storeIfMoved (lowCrossover, lowHz, 20.0f, 2000.0f))
            lowSplit.setFrequency (lowCrossover);
        if (storeIfMoved (highCrossover, highHz, 200.0f, 20000.0f))
            highSplit.setFrequency (highCrossover);
    }

    void setBandDrives (float lowDb, float midDb, float highDb) noexcept
    {
        lowStage.setDriveDb (lowDb);
        midStage.setDriveDb (midDb);
        highStage.setDriveDb (highDb);
    }

    void setBandModes (std::int32_t low, std::int32_t mid, std::int32_t high) noexcept
    {
        lowStage.requestMode (low);
        midStage.requestMode (mid);
        highStage.requestMode (high);
    }

    // Whether pairs of plain diodes may run in Float8 (prepare allows it wherever the CPU can)
    // rather than in Float4x2; both widths give the same bits.
    void allowWideLanes (bool shouldAllow) noexcept { wideLanes = shouldAllow && hasFloat8(); }
    bool runsWideLanes() const noexcept { return wideLanes; }

    bool isEnabled() const noexcept { return enabled; }
    float getLowCrossover() const noexcept { return lowCrossover; }
    float getHighCrossover() const noexcept { return highCrossover; }
    const LinkwitzRileyCrossover& getLowSplit() const noexcept { return lowSplit; }
    const LinkwitzRileyCrossover& getHighSplit() const noexcept { return highSplit; }
    const DriveStage& getLowStage() const noexcept { return lowStage; }
    const DriveStage& getMidStage() const noexcept { return midStage; }
    const DriveStage& getHighStage() const noexcept { return highStage; }

    // Whether process() changes the signal (and its state) at all.
    bool isActive() const noexcept { return enabled && mix > 0.0f; }

    // count samples in place.
    void process (float* samples, int count) noexcept;

    // Two instances over count samples each, as process() on each gives, state included. While
    // every band of both runs the plain diode, their splits and diodes share eight lanes.
    static void processPair (MultibandDrive& first, MultibandDrive& second, float* samplesFirst, float* samplesSecond,
                             int count) noexcept;

private:
    std::array<DriveStage*, 3> stages() noexcept { return { &lowStage, &midStage, &highStage }; }

    bool bandsRunPlainDiode() const noexcept
    {
        return lowStage.runsPlainDiode() && midStage.runsPlainDiode() && highStage.runsPlainDiode();
    }

    // processPair while all six band stages run the plain diode (MultibandDrive.cpp), at the width
    // of Eight: Float8 or Float4x2, out of line for the wide one's target.
    template <typename Eight>
    struct PlainDiodePair;
    static void processPlainDiodesWide (MultibandDrive& first, MultibandDrive& second, float* x, float* y, int count) noexcept;
    static void processPlainDiodesNarrow (MultibandDrive& first, MultibandDrive& second, float* x, float* y, int count) noexcept;

    bool enabled = false;
    bool wideLanes = false;
    float mix = 1.0f;
    float lowCrossover = 200.0f;
    float highCrossover = 2200.0f;
    LinkwitzRileyCrossover lowSplit { 200.0f };
    LinkwitzRileyCrossover highSplit { 2200.0f };
    DriveStage lowStage, midStage, highStage;
};
} // namespace lantern::dsp
