#pragma once

#include "dsp/FastMath.h"
#include "dsp/OnePole.h"

#include <array>
#include <cstring>

namespace lantern::dsp
{
// Bitwise equal runs; NaNs with the same bits count as equal.
inline bool sameSamples (const float* a, const float* b, int numSamples) noexcept
{
    int k = 0;
    Int4 differ (0);
    for (; k + 4 <= numSamples; k += 4)
        differ = differ | (Int4::bitsOf (a + k) ^ Int4::bitsOf (b + k));
    if (! differ.isZero())
        return false;
    return std::memcmp (a + k, b + k, sizeof (float) * (size_t) (numSamples - k)) == 0;
}

// The voice's last stage over a chunk with the low cut's share and frequency holding: per side a
// DC blocker, then mid and side, the side's low cut faded in by share, and the sum added into the
// host's channels (outRight null: one channel at -3 dB per side). Each output sample is what the
// stage makes one sample at a time; left and right may be used as scratch. Out of line, so that
// its lanes leave the voice's inlining alone.
void addSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float share, float* left, float* right,
               float* outLeft, float* outRight, int numSamples) noexcept;

// The same for two equal sides: per side a DC blocker, then mid and side, the side's
// low cut faded in, and the sum added into the host's channels (outRight null: one channel at
// -3 dB per side). Equal sides through blockers in the same state stay equal, so the side signal
// is zero and leaves a resting low cut at rest: one blocker's work gives every output sample, to
// the bit what the two sides would give. Returns false and touches nothing where that does not
// hold; otherwise it leaves both blockers and the low cut as the full stage would, and left holds
// the blocked signal.
inline bool addLinkedSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float* left, const float* right,
                            float* outLeft, float* outRight, int numSamples) noexcept
{
    if (! sideLowCut.isAtRest() || ! dcBlockers[1].matches (dcBlockers[0]) || ! sameSamples (left, right, numSamples))
        return false;

    // The recursive blocker alone first, then the sums, which the vector unit takes.
    dcBlockers[0].process (left, numSamples);
    dcBlockers[1] = dcBlockers[0];
    sideLowCut.reset();

    constexpr auto side = 0.0f;
    for (int k = 0; k < numSamples; ++k)
    {
        const auto mid = (left[k] + left[k]) * 0.5f;

        if (outRight != nullptr)
        {
            outLeft[k] += mid + side;
            outRight[k] += mid - side;
        }
        else
        {
            outLeft[k] += 0.7071068f * ((mid - side) + (mid + side));
        }
    }

    return true;
}
} // namespace lantern::dsp
