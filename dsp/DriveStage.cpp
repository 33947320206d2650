#include "dsp/DriveStage.h"

namespace lantern::dsp
{
void DriveStage::prepare (double sampleRate) noexcept
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    fadeLength = std::max (1, (int) (rate * 0.005 + 0.5));
    // A request waiting for a fade that prepare stops would otherwise fire at the end of some
    // later, unrelated fade.
    reset();
}

void DriveStage::reset() noexcept
{
    clearSignalState();
    finishCrossfade();
}

void DriveStage::finishCrossfade() noexcept
{
    fadeRemaining = 0;
    hasPending = false;
    setWeightsOneHot (mode);
}

void DriveStage::applyDriveDb (float clamped) noexcept
{
    driveDb = clamped;
    drive = std::pow (10.0f, clamped / 20.0f);
    halfDrive = 0.5f * drive;
    diodeOutputScale = 2.0f / std::max (drive, 1.0f);
}

void DriveStage::requestMode (std::int32_t newMode) noexcept
{
    if (newMode == mode)
        hasPending = false;
    else if (fadeRemaining > 0)
    {
        pendingMode = newMode;
        hasPending = true;
    }
    else
        startCrossfadeTo (newMode);
}
} // namespace lantern::dsp
