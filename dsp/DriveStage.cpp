/*
 * Holds the saturator's out-of-line work: turning a dB drive into the gains the shapes use,
 * running the crossfade between two shapes, and the antiderivative quotient for the soft and fold
 * curves. The template is defined here, so its two curves are instantiated explicitly below.
 */
#include "dsp/DriveStage.h"

namespace lantern::dsp
{
void DriveStage::applyDriveDb (float clamped) noexcept
{
    driveDb = clamped;
    // Example at 24 dB: drive ≈ 15.85, halfDrive ≈ 7.92, diodeOutputScale ≈ 0.126; at 0 dB they
    // are 1, 0.5 and 2.
    drive = std::pow (10.0f, clamped / 20.0f);
    halfDrive = 0.5f * drive;
    diodeOutputScale = 2.0f / std::max (drive, 1.0f);
}

float DriveStage::processFading (float x) noexcept
{
    const auto incoming = shape (shapes.current, x);
    const auto outgoing = shape (shapes.previous, x);
    // Updated only after both shapes ran, as each is anti-aliased against the same previous input.
    previousInput = x;

    const auto r = shapes.progress();
    const auto mixed = (1.0f - r) * outgoing + r * incoming;
    // The output moves at most 0.3 per sample: from 0.0 toward a mix of 0.8 it gives 0.3.
    const auto y = std::min (previousOutput + maxFadeStep, std::max (previousOutput - maxFadeStep, mixed));
    previousOutput = y;
    shapes.step();
    return y;
}

template <typename Curve>
float DriveStage::antiAliased (float x, double gain, AntiderivativeMemo& memo) noexcept
{
    const auto u = gain * x;
    const auto u1 = gain * previousInput;
    const auto norm = Curve::norm (gain);
    // A step shorter than this would divide by a near-zero difference, so the curve itself is
    // used; the memo stays as it is.
    if (std::abs (u - u1) < Curve::shortStep)
        return (float) (Curve::curve (u) / norm * Curve::level);

    // Taken before next() overwrites the memo with u.
    const auto before = memo.previous (u1, Curve::antiderivative);
    return (float) ((memo.next (u, Curve::antiderivative) - before) / (norm * (u - u1)) * Curve::level);
}

template float DriveStage::antiAliased<DriveStage::SoftCurve> (float, double, AntiderivativeMemo&) noexcept;
template float DriveStage::antiAliased<DriveStage::FoldCurve> (float, double, AntiderivativeMemo&) noexcept;
} // namespace lantern::dsp
