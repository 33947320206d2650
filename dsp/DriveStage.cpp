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

float DriveStage::softSample (float x) noexcept
{
    const auto a = (double) drive;
    const auto u = a * x;
    const auto u1 = a * previousInput;

    if (std::abs (u - u1) < 0.001)
        return (float) (std::tanh (u) / a);

    const auto before = softAntiderivative.previous (u1, logCosh);
    return (float) ((softAntiderivative.next (u, logCosh) - before) / (a * (u - u1)));
}

float DriveStage::foldSample (float x) noexcept
{
    const auto g = ((double) drive - 1.0) * foldGainPerDrive + 1.0;
    const auto u = g * x;
    const auto u1 = g * previousInput;

    if (std::abs (u - u1) < 1.0e-4)
        return (float) (std::sin (u) * foldOutputLevel);

    const auto cosine = [] (double v) { return fastCos (v); };
    const auto before = foldAntiderivative.previous (u1, cosine);
    return (float) ((before - foldAntiderivative.next (u, cosine)) / (u - u1) * foldOutputLevel);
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
