#pragma once

#include "dsp/OnePole.h"

#include <array>
#include <cstring>

namespace lantern::dsp
{
// The voice's last stage over a chunk with the low cut's share and frequency holding: per side a
// DC blocker, then mid and side, the side's low cut faded in by share, and the sum added into the
// host's channels (outRight null: one channel at -3 dB per side).
void addSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float share, const float* left,
               const float* right, float* outLeft, float* outRight, int numSamples) noexcept;

// The same for two equal sides. Equal sides through blockers in the same state stay equal, so the
// side signal is zero and leaves a resting low cut at rest: one blocker's work gives every output
// sample, to the bit what the two sides would give. Returns false and touches nothing where that
// does not hold; otherwise it leaves both blockers and the low cut as the full stage would, and
// left holds the blocked signal.
inline bool addLinkedSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float* left, const float* right,
                            float* outLeft, float* outRight, int numSamples) noexcept
{
    if (! sideLowCut.isAtRest() || ! dcBlockers[1].matches (dcBlockers[0])
        || std::memcmp (left, right, sizeof (float) * (size_t) numSamples) != 0)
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
