#pragma once

// Rendering the whole processor as a host would and measuring what comes out: peak level and
// pitch by zero crossings.

#include "support/ProcessorHarness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lantern::test
{
// One channel of numSamples rendered in 512-sample host blocks, the first block carrying the
// given MIDI.
inline std::vector<float> renderChannel (ProcessorHarness& host, int numSamples, int channel = 0, juce::MidiBuffer first = {})
{
    std::vector<float> out;
    out.reserve ((size_t) juce::jmax (0, numSamples));

    for (int start = 0; start < numSamples; start += 512)
    {
        const auto length = std::min (512, numSamples - start);
        const auto& block = host.process (length, first);
        first.clear();

        for (int i = 0; i < length; ++i)
            out.push_back (block.getSample (channel, i));
    }

    return out;
}

inline float peak (const std::vector<float>& x, int start, int length)
{
    float result = 0.0f;

    for (int i = start; i < start + length; ++i)
        result = std::max (result, std::abs (x[(size_t) i]));

    return result;
}

// Frequency from the rising zero crossings in the span, each placed by linear interpolation; 0
// when there are fewer than two.
inline double frequencyOf (const std::vector<float>& x, int start, int length, double sampleRate = 48000.0)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = start + 1; i < start + length; ++i)
    {
        if (x[(size_t) i - 1] < 0.0f && x[(size_t) i] >= 0.0f)
        {
            const double a = x[(size_t) i - 1], b = x[(size_t) i];
            const auto position = (i - 1) + a / (a - b);

            if (first < 0.0)
                first = position;

            last = position;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}
} // namespace lantern::test
