#pragma once

#include "dsp/voice/ControlSegment.h"

#include <array>
#include <cstddef>

namespace lantern::dsp
{
// What the sources unit hands the core, per sample at twice the rate, for one control segment.
struct SegmentSignals
{
    static constexpr std::size_t size = 2 * ControlSegment::length;
    std::array<std::array<float, size>, 2> osc1 {}, osc2 {}, noise {}, mixed {};
    std::array<float, size> subSignal {}, sendSub {}, cleanSub {}, postShare {};
    // The noise each base sample adds to the core's output ahead of the VCA, per side, before its
    // level.
    std::array<std::array<float, ControlSegment::length>, 2> postNoise {};
    // While the sides are linked (identical input into identical states since the last reset) they
    // are one up to this sample, where they part: until then only the left side is run.
    int firstParted = 0;
};
} // namespace lantern::dsp
