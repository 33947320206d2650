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

// Whether both sides are one signal: equal samples, blockers in the same state and a resting low
// cut (so the side stays zero and the share does not matter). Where they are, the stage runs and
// returns true; otherwise it touches nothing and returns false.
inline bool addLinkedSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, const float* left, const float* right,
                            float* outLeft, float* outRight, int numSamples) noexcept
{
    if (! sideLowCut.isAtRest() || ! dcBlockers[1].matches (dcBlockers[0])
        || std::memcmp (left, right, sizeof (float) * (size_t) numSamples) != 0)
        return false;

    addSides (dcBlockers, sideLowCut, 0.0f, left, right, outLeft, outRight, numSamples);
    return true;
}
} // namespace lantern::dsp
