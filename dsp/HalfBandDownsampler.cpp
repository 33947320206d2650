#include "dsp/HalfBandDownsampler.h"

#include "dsp/Lanes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace lantern::dsp
{
namespace
{
using Design = juce::dsp::FilterDesign<float>;
using Structure = Design::IIRPolyphaseAllpassStructure;

// The figures JUCE's Oversampling gives the first (here the only) stage of a maximum-quality
// half-band polyphase IIR oversampler.
constexpr auto transitionWidthUp = 0.10f * 0.5f;
constexpr auto stopbandDbUp = -90.0f;
constexpr auto transitionWidthDown = 0.12f * 0.5f;
constexpr auto stopbandDbDown = -75.0f;

// The structure's two branches as one transfer function, H = (N1 D2 + N2 D1) / (D1 D2), and its
// phase delay near DC: the latency JUCE reports, worked out the way it does it, in float.
float phaseDelayAtDc (const Structure& structure)
{
    using Poly = juce::dsp::Polynomial<float>;
    constexpr auto one = 1.0f;

    const auto product = [&] (const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& path,
                              Poly& numerator, Poly& denominator)
    {
        for (auto* section : path)
        {
            const auto* c = section->getRawCoefficients();

            if (section->getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Poly ({ c[0], c[1] }));
                denominator = denominator.getProductWith (Poly ({ one, c[2] }));
            }
            else
            {
                numerator = numerator.getProductWith (Poly ({ c[0], c[1], c[2] }));
                denominator = denominator.getProductWith (Poly ({ one, c[3], c[4] }));
            }
        }
    };

    Poly numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });
    product (structure.directPath, numerator1, denominator1);
    product (structure.delayedPath, numerator2, denominator2);

    auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<float> equivalent;
    equivalent.coefficients.clear();
    const auto inversion = one / denominator[0];

    for (int i = 0; i <= numerator.getOrder(); ++i)
        equivalent.coefficients.add (numerator[i] * inversion);

    for (int i = 1; i <= denominator.getOrder(); ++i)
        equivalent.coefficients.add (denominator[i] * inversion);

    return static_cast<float> (-(equivalent.getPhaseForFrequency (0.0001, 1.0)) / (0.0001 * juce::MathConstants<double>::twoPi));
}
} // namespace

HalfBandDownsampler::HalfBandDownsampler()
{
    const auto up = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthUp, stopbandDbUp);
    const auto down = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthDown, stopbandDbDown);

    // The delayed branch's first section is its plain z^-1, which process() holds apart.
    jassert (down.directPath.size() == stagesPerBranch && down.delayedPath.size() == stagesPerBranch + 1);

    for (int n = 0; n < stagesPerBranch; ++n)
    {
        const auto direct = down.directPath.getObjectPointer (n)->coefficients[0];
        const auto delayed = down.delayedPath.getObjectPointer (n + 1)->coefficients[0];
        coefficients[n][0] = coefficients[n][1] = direct;
        coefficients[n][2] = coefficients[n][3] = delayed;
    }

    // Oversampling sums both filters' delays at the high rate, then halves the sum.
    auto stageLatency = phaseDelayAtDc (up);
    stageLatency += phaseDelayAtDc (down);
    latency = stageLatency / 2.0f;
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

void HalfBandDownsampler::process (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept
{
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
