#include "dsp/HalfBandDownsampler.h"

#include "dsp/FastMath.h"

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

#if LANTERN_FAST_MATH_SSE2
void HalfBandDownsampler::process (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept
{
    static_assert (stagesPerBranch == 3);
    const auto a0 = _mm_load_ps (coefficients[0]);
    const auto a1 = _mm_load_ps (coefficients[1]);
    const auto a2 = _mm_load_ps (coefficients[2]);
    auto s0 = _mm_load_ps (state[0]);
    auto s1 = _mm_load_ps (state[1]);
    auto s2 = _mm_load_ps (state[2]);
    auto held = _mm_load_ps (heldDelayed);
    const auto half = _mm_set1_ps (0.5f);

    // Each first-order allpass as JUCE writes it: y = a x + s, s = x - a y.
    const auto cascade = [&] (__m128 x) noexcept
    {
        auto y = _mm_add_ps (_mm_mul_ps (a0, x), s0);
        s0 = _mm_sub_ps (x, _mm_mul_ps (a0, y));
        x = y;
        y = _mm_add_ps (_mm_mul_ps (a1, x), s1);
        s1 = _mm_sub_ps (x, _mm_mul_ps (a1, y));
        x = y;
        y = _mm_add_ps (_mm_mul_ps (a2, x), s2);
        s2 = _mm_sub_ps (x, _mm_mul_ps (a2, y));
        return y;
    };

    // From the lanes of the cascade's input, one output sample per channel in lanes 0 and 1: the
    // mean of the direct branch and the delayed branch's previous output.
    const auto output = [&] (__m128 lanes) noexcept
    {
        const auto y = cascade (lanes);
        const auto out = _mm_mul_ps (_mm_add_ps (held, y), half);
        held = _mm_movehl_ps (y, y);
        return out;
    };

    int i = 0;

    for (; i + 2 <= numSamples; i += 2)
    {
        const auto l = _mm_loadu_ps (left + 2 * i);
        const auto r = _mm_loadu_ps (right + 2 * i);
        const auto first = output (_mm_unpacklo_ps (l, r));
        const auto second = output (_mm_unpackhi_ps (l, r));
        const auto both = _mm_unpacklo_ps (first, second);
        _mm_storel_pi (reinterpret_cast<__m64*> (outLeft + i), both);
        _mm_storeh_pi (reinterpret_cast<__m64*> (outRight + i), both);
    }

    if (i < numSamples)
    {
        const auto l = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (left + 2 * i));
        const auto r = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (right + 2 * i));
        const auto out = output (_mm_unpacklo_ps (l, r));
        _mm_store_ss (outLeft + i, out);
        _mm_store_ss (outRight + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // JUCE snaps the allpass states (not the held outputs) to zero below 1e-8 after every call.
    // Copied so that the output stays JUCE's to the bit, whatever the block sizes.
    const auto snap = [] (__m128 s) noexcept
    {
        const auto big = _mm_or_ps (_mm_cmplt_ps (s, _mm_set1_ps (-1.0e-8f)), _mm_cmpgt_ps (s, _mm_set1_ps (1.0e-8f)));
        return _mm_and_ps (s, big);
    };

    _mm_store_ps (state[0], snap (s0));
    _mm_store_ps (state[1], snap (s1));
    _mm_store_ps (state[2], snap (s2));
    _mm_store_ps (heldDelayed, held);
}
#else
void HalfBandDownsampler::process (const float* left, const float* right, float* outLeft, float* outRight, int numSamples) noexcept
{
    const float* inputs[] = { left, right };
    float* outputs[] = { outLeft, outRight };

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* in = inputs[channel];
        auto* out = outputs[channel];
        auto held = heldDelayed[channel];

        for (int i = 0; i < numSamples; ++i)
        {
            float branch[2] = { in[2 * i], in[2 * i + 1] };

            for (int b = 0; b < 2; ++b)
            {
                for (int n = 0; n < stagesPerBranch; ++n)
                {
                    const auto a = coefficients[n][2 * b + channel];
                    auto& s = state[n][2 * b + channel];
                    const auto y = a * branch[b] + s;
                    s = branch[b] - a * y;
                    branch[b] = y;
                }
            }

            out[i] = (held + branch[0]) * 0.5f;
            held = branch[1];
        }

        heldDelayed[channel] = held;
    }

    for (auto& lanes : state)
        for (auto& s : lanes)
            JUCE_SNAP_TO_ZERO (s);
}
#endif
} // namespace lantern::dsp
