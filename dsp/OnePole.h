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

    float process (float x) noexcept
    {
        const auto y = (x + previousOutput - previousInput) * coefficient;
        previousInput = x;
        previousOutput = y;
        return y;
    }
};
} // namespace lantern::dsp
