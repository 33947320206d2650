#include "dsp/MultibandDrive.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
void MultibandDrive::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    // The splits restart from the stored settings, fitted to the new rate.
    lowSplit.prepare (sampleRate);
    lowSplit.setFrequency (lowCrossover);
    highSplit.prepare (sampleRate);
    highSplit.setFrequency (highCrossover);

    lowStage.prepare (sampleRate);
    midStage.prepare (sampleRate);
    highStage.prepare (sampleRate);
    reset();
}

void MultibandDrive::reset() noexcept
{
    lowSplit.reset();
    highSplit.reset();
    lowStage.reset();
    midStage.reset();
    highStage.reset();
}

void MultibandDrive::setEnabled (bool shouldBeEnabled) noexcept
{
    if (shouldBeEnabled == enabled)
        return;

    enabled = shouldBeEnabled;
    if (! enabled)
        reset();
}

void MultibandDrive::setMix (float newMix) noexcept
{
    if (! std::isfinite (newMix))
        return;

    const auto clamped = std::clamp (newMix, 0.0f, 1.0f);
    if (std::abs (clamped - mix) >= 1.0e-6f)
        mix = clamped;
}

void MultibandDrive::setCrossovers (float lowHz, float highHz) noexcept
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

void MultibandDrive::setBandDrives (float lowDbIn, float midDbIn, float highDbIn) noexcept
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

void MultibandDrive::setBandModes (std::int32_t low, std::int32_t mid, std::int32_t high) noexcept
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

bool MultibandDrive::hasUnstableState (float limit) const noexcept
{
    return lowSplit.hasUnstableState (limit) || highSplit.hasUnstableState (limit)
        || lowStage.hasUnstableState (limit) || midStage.hasUnstableState (limit)
        || highStage.hasUnstableState (limit);
}

bool MultibandDrive::clearIfUnstable (float limit) noexcept
{
    if (! hasUnstableState (limit))
        return false;

    lowSplit.reset();
    highSplit.reset();
    lowStage.clearSignalState();
    midStage.clearSignalState();
    highStage.clearSignalState();
    return true;
}
} // namespace lantern::dsp
