#include "dsp/NoiseGenerator.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace lantern::dsp
{
void NoiseGenerator::prepare (double newSampleRate, std::uint32_t seed) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    brownCoefficient = (float) std::clamp (2.0 * 3.14159265358979323846 * 16.0 / std::max (sampleRate, 1.0), 0.0, 1.0);
    state = seed != 0 ? seed : defaultSeed;
    reset();
}

void NoiseGenerator::reset() noexcept
{
    std::fill (std::begin (pinkState), std::end (pinkState), 0.0f);
    brownState = 0.0f;
}
} // namespace lantern::dsp
