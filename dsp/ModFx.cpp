#include "dsp/ModFx.h"

#include "dsp/DspUtilities.h"

namespace lantern::dsp
{
void ModFx::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    delayRate = sampleRate;

    // 40 ms covers the chorus's 26 ms peak delay with room for the interpolation's second tap.
    const auto size = nextPowerOfTwo ((int) std::ceil (sampleRate * 0.04) + 4);
    ring.assign ((size_t) size, 0.0f);
    mask = size - 1;
    longestDelay = (float) size - 1.0f;
    msToSamples = (float) (0.001 * sampleRate);
    updateLfoIncrement();

    phaserMaxHz = std::max (20.0f, (float) (0.45 * sampleRate));
    phaserRadiansPerHz = (float) (3.141592653589793 / sampleRate);

    chorusSmoothCoefficient = (float) (1.0 - std::exp (-2.0 * 3.141592653589793 * 4000.0 / sampleRate));
    reset();
}

void ModFx::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    running = {};
}

void ModFx::setEnabled (bool shouldBeEnabled) noexcept
{
    if (enabled && ! shouldBeEnabled)
        reset();

    enabled = shouldBeEnabled;
}
} // namespace lantern::dsp
