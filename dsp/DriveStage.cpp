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

float DriveStage::processFading (float x) noexcept
{
    const auto incoming = shape (mode, x);
    auto outgoing = 0.0f;
    for (std::int32_t i = 0; i < numWeights; ++i)
        if (fromWeights[i] > 0.0f)
            outgoing += shape (i, x) * fromWeights[i];

    previousInput = x;

    const auto r = 1.0f - (float) fadeRemaining / (float) fadeLength;
    const auto mixed = (1.0f - r) * outgoing + r * incoming;
    const auto y = std::min (previousOutput + maxFadeStep, std::max (previousOutput - maxFadeStep, mixed));
    previousOutput = y;

    if (--fadeRemaining == 0 && hasPending)
    {
        hasPending = false;
        if (pendingMode != mode)
            startCrossfadeTo (pendingMode);
    }

    return y;
}

template <typename Curve>
float DriveStage::antiAliased (float x, double gain, double norm, double level, AntiderivativeMemo& memo) noexcept
{
    const auto u = gain * x;
    const auto u1 = gain * previousInput;
    if (std::abs (u - u1) < Curve::shortStep)
        return (float) (Curve::curve (u) / norm * level);

    const auto before = memo.previous (u1, Curve::antiderivative);
    return (float) ((memo.next (u, Curve::antiderivative) - before) / (norm * (u - u1)) * level);
}

template float DriveStage::antiAliased<DriveStage::SoftCurve> (float, double, double, double, AntiderivativeMemo&) noexcept;
template float DriveStage::antiAliased<DriveStage::FoldCurve> (float, double, double, double, AntiderivativeMemo&) noexcept;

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
