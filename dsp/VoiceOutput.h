#pragma once

#include "dsp/OnePole.h"

#include <array>

namespace lantern::dsp
{
// The voice's last stage over a chunk with the low cut's share and frequency holding: per side a
// DC blocker, then mid and side, the side's low cut faded in by share, and the sum added into the
// host's channels (outRight null: one channel at -3 dB per side).
void addSides (std::array<OnePole, 2>& dcBlockers, OnePole& sideLowCut, float share, const float* left,
               const float* right, float* outLeft, float* outRight, int numSamples) noexcept;
} // namespace lantern::dsp
