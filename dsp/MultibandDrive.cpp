#include "dsp/MultibandDrive.h"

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
