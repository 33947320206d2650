#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lantern::dsp
{
// First-order high-pass y = c·(x - x₁ + y₁), c = exp(-2π·fc/fs): a zero at DC and a pole at c.
// Used as DC blocker and as the side-signal high-pass of the mono-low stage.
struct OnePole
{
    double sampleRate = 44100.0;
    float cutoff = 10.0f;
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

    void setCutoff (float hz) noexcept
    {
        const auto limit = sampleRate > 0.0 ? (float) (0.45 * sampleRate) : 20000.0f;
        cutoff = std::clamp (hz, 0.0f, limit);
        updateCoefficient();
    }

    void updateCoefficient() noexcept
    {
        coefficient = sampleRate > 0.0
                          ? (float) std::exp (-2.0 * 3.14159265358979323846 * (double) cutoff / sampleRate)
                          : 0.0f;
    }

    float process (float x) noexcept { return step (x, previousInput, previousOutput, coefficient); }

    // A run in place, each sample as process makes it; the state stays in registers.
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

    // The same coefficient and, to the bit, the same state: the same input gives the same output.
    bool matches (const OnePole& other) const noexcept
    {
        const float mine[] { coefficient, previousInput, previousOutput };
        const float theirs[] { other.coefficient, other.previousInput, other.previousOutput };
        return std::memcmp (mine, theirs, sizeof (mine)) == 0;
    }
};
} // namespace lantern::dsp
