#include "dsp/HalfBandDownsampler.h"

#include "dsp/Lanes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace lantern::dsp
{
HalfBandDownsampler::HalfBandDownsampler()
{
    // The first (here the only) stage of JUCE's maximum-quality half-band polyphase IIR
    // oversampler; its latency, which counts the up filter's delay as well, is read from JUCE's own.
    using Oversampling = juce::dsp::Oversampling<float>;
    const Oversampling reference (2, 1, Oversampling::filterHalfBandPolyphaseIIR, true, false);
    latency = reference.getLatencyInSamples();

    // The down filter's transition width and stop band as that oversampler gives them.
    constexpr auto transitionWidth = 0.12f * 0.5f;
    constexpr auto stopbandDb = -75.0f;
    const auto down = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);

    // The delayed branch's first section is its plain z^-1, which process() holds apart.
    jassert (down.directPath.size() == stagesPerBranch && down.delayedPath.size() == stagesPerBranch + 1);

    for (int n = 0; n < stagesPerBranch; ++n)
    {
        const auto direct = down.directPath.getObjectPointer (n)->coefficients[0];
        const auto delayed = down.delayedPath.getObjectPointer (n + 1)->coefficients[0];
        coefficients[n][0] = coefficients[n][1] = direct;
        coefficients[n][2] = coefficients[n][3] = delayed;
    }
}

void HalfBandDownsampler::prepare (int maxSamples)
{
    bufferLength = 2 * std::max (1, maxSamples);
    buffer.assign ((size_t) (2 * bufferLength + channelGap), 0.0f);
    reset();
}

void HalfBandDownsampler::reset() noexcept
{
    std::fill (&state[0][0], &state[0][0] + 4 * stagesPerBranch, 0.0f);
    std::fill (std::begin (heldDelayed), std::end (heldDelayed), 0.0f);
}

void HalfBandDownsampler::process (float* outLeft, float* outRight, int numSamples) noexcept
{
    const auto* left = getOversampledChannel (0);
    const auto* right = getOversampledChannel (1);
    const Float4 a[] { Float4::load (coefficients[0]), Float4::load (coefficients[1]), Float4::load (coefficients[2]) };
    Float4 s[] { Float4::load (state[0]), Float4::load (state[1]), Float4::load (state[2]) };
    auto held = Float4::load (heldDelayed);

    // Each first-order allpass as JUCE writes it: y = a x + s, s = x - a y.
    const auto cascade = [&a, &s] (Float4 x) noexcept
    {
        for (int n = 0; n < stagesPerBranch; ++n)
        {
            const auto y = a[n] * x + s[n];
            s[n] = x - a[n] * y;
            x = y;
        }
        return x;
    };

    // From the lanes of the cascade's input, one output sample per channel in lanes 0 and 1: the
    // mean of the direct branch and the delayed branch's previous output.
    const auto output = [&] (Float4 lanes) noexcept
    {
        const auto y = cascade (lanes);
        const auto out = (held + y) * Float4 (0.5f);
        held = Float4::pick<2, 3, 2, 3> (y, y);
        return out;
    };

    int i = 0;
    for (; i + 2 <= numSamples; i += 2)
    {
        const auto l = Float4::load (left + 2 * i), r = Float4::load (right + 2 * i);
        const auto first = output (interleaveLow (l, r));
        const auto second = output (interleaveHigh (l, r));
        interleaveLow (first, second).storePairs (outLeft + i, outRight + i);
    }

    if (i < numSamples)
    {
        const auto out = output (interleaveLow (Float4::loadLow (left + 2 * i), Float4::loadLow (right + 2 * i)));
        outLeft[i] = out.lane0();
        outRight[i] = out.lane1();
    }

    // JUCE snaps the allpass states (not the held outputs) to zero below 1e-8 after every call.
    // Copied so that the output stays JUCE's to the bit, whatever the block sizes.
    for (int n = 0; n < stagesPerBranch; ++n)
        laneKeep ((s[n] < Float4 (-1.0e-8f)) | (s[n] > Float4 (1.0e-8f)), s[n]).store (state[n]);
    held.store (heldDelayed);
}
} // namespace lantern::dsp
