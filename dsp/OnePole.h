#pragma once

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
// First-order high-pass y = c·(x - x₁ + y₁), c = exp(-2π·fc/fs): a zero at DC and a pole at c.
// Used as DC blocker and as the side-signal high-pass of the mono-low stage.
struct OnePole
{
    double sampleRate = 44100.0;
    float coefficient = 0.995f;
    float previousInput = 0.0f;
    float previousOutput = 0.0f;

    void prepare (double rate, float hz) noexcept
    {
        sampleRate = rate;
        setCutoff (hz);
        reset();
    }

    void reset() noexcept
    {
        previousInput = 0.0f;
        previousOutput = 0.0f;
    }

    // The cutoff is held to 0.45 times the rate; a rate that is not positive passes nothing.
    void setCutoff (float hz) noexcept
    {
        if (! (sampleRate > 0.0))
        {
            coefficient = 0.0f;
            return;
        }

        const auto cutoff = std::clamp (hz, 0.0f, (float) (0.45 * sampleRate));
        coefficient = (float) std::exp (-2.0 * 3.14159265358979323846 * (double) cutoff / sampleRate);
    }

    float process (float x) noexcept { return step (x, previousInput, previousOutput, coefficient); }

    // A run in place, each sample as process makes it; the state stays in registers, and four
    // samples a turn cost fewer instructions than one.
    void process (float* samples, int numSamples) noexcept
    {
        auto x1 = previousInput, y1 = previousOutput;
        const auto c = coefficient;
        int i = 0;
        for (; i + 4 <= numSamples; i += 4)
            for (int j = 0; j < 4; ++j)
                samples[i + j] = step (samples[i + j], x1, y1, c);
        for (; i < numSamples; ++i)
            samples[i] = step (samples[i], x1, y1, c);
        previousInput = x1;
        previousOutput = y1;
    }

    static float step (float x, float& x1, float& y1, float c) noexcept
    {
        y1 = (x + y1 - x1) * c;
        x1 = x;
        return y1;
    }
};
} // namespace lantern::dsp
