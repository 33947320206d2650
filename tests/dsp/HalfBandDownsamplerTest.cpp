#include "dsp/HalfBandDownsampler.h"

#include "support/AllocationGuard.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using lantern::dsp::HalfBandDownsampler;

namespace
{
constexpr int maxBlock = 2048;
constexpr double halfBandPi = 3.141592653589793;

// JUCE's oversampler as the voice drove it: the up filter is given no channels and the 2x signal is
// written into the buffer it hands back, then processSamplesDown decimates it.
struct JuceDownsampler
{
    juce::dsp::Oversampling<float> oversampler { 2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false };
    juce::AudioBuffer<float> output { 2, maxBlock };

    JuceDownsampler() { oversampler.initProcessing ((size_t) maxBlock); }

    void process (const float* left, const float* right, float* outLeft, float* outRight, int numSamples)
    {
        auto block = juce::dsp::AudioBlock<float> (output).getSubBlock (0, (size_t) numSamples);
        auto up = oversampler.processSamplesUp (block.getSubsetChannelBlock (0, 0));
        std::copy (left, left + 2 * numSamples, up.getChannelPointer (0));
        std::copy (right, right + 2 * numSamples, up.getChannelPointer (1));
        oversampler.processSamplesDown (block);
        std::copy (output.getReadPointer (0), output.getReadPointer (0) + numSamples, outLeft);
        std::copy (output.getReadPointer (1), output.getReadPointer (1) + numSamples, outRight);
    }
};

enum class Signal { noise, sines };

// Two channels at 96 kHz of numSamples output samples each: noise, or a sine in the pass band
// plus one in the stop band, different per channel.
std::vector<float> makeInput (Signal kind, int channel, int numSamples)
{
    std::vector<float> x ((size_t) (2 * numSamples));
    std::mt19937 random (1234u + (unsigned) channel);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const auto low = channel == 0 ? 997.0 : 3100.0;
    const auto high = channel == 0 ? 31000.0 : 44000.0;

    for (size_t n = 0; n < x.size(); ++n)
        x[n] = kind == Signal::noise ? uniform (random)
                                     : (float) (0.6 * std::sin (2.0 * halfBandPi * low * (double) n / 96000.0)
                                                + 0.3 * std::sin (2.0 * halfBandPi * high * (double) n / 96000.0));
    return x;
}

struct StereoRender
{
    std::vector<float> left, right;
};

// Runs numSamples output samples through process, in blocks taking the sizes in turn.
template <typename Process>
StereoRender render (Process&& process, const std::vector<float>& left, const std::vector<float>& right,
               const std::vector<int>& blockSizes, int numSamples)
{
    StereoRender out { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };

    for (int start = 0, b = 0; start < numSamples; ++b)
    {
        const auto n = std::min (blockSizes[(size_t) b % blockSizes.size()], numSamples - start);
        process (left.data() + 2 * start, right.data() + 2 * start, out.left.data() + start, out.right.data() + start, n);
        start += n;
    }

    return out;
}

// Fills the downsampler's own buffer, as the voice does, then decimates it.
auto throughOwnBuffer (HalfBandDownsampler& down)
{
    return [&down] (const float* left, const float* right, float* outLeft, float* outRight, int n)
    {
        std::copy (left, left + 2 * n, down.getOversampledChannel (0));
        std::copy (right, right + 2 * n, down.getOversampledChannel (1));
        down.process (outLeft, outRight, n);
    };
}

auto throughJuce (JuceDownsampler& juceDown)
{
    return [&juceDown] (const float* left, const float* right, float* outLeft, float* outRight, int n)
    { juceDown.process (left, right, outLeft, outRight, n); };
}

// Zero from this index to the end.
size_t silentFrom (const std::vector<float>& x)
{
    auto n = x.size();
    while (n > 0 && x[n - 1] == 0.0f)
        --n;
    return n;
}
} // namespace

// The same coefficients and the same operations in the same order as JUCE's stage: the output is
// expected to match to the bit; 1e-6 (-120 dB) leaves room for a compiler that fuses the
// multiply-adds differently on either side.
TEST (HalfBandDownsampler, MatchesJuceOversamplingDown)
{
    struct Case { Signal signal; std::vector<int> blockSizes; };
    const Case cases[] = {
        { Signal::noise, { 1 } },
        { Signal::noise, { 17 } },
        { Signal::noise, { 512 } },
        { Signal::noise, { 2048 } },
        { Signal::noise, { 1, 17, 512, 2048, 17, 1, 511 } },
        { Signal::sines, { 17 } },
        { Signal::sines, { 2048, 512, 1, 17 } },
    };
    constexpr int length = 6000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("signal " + std::to_string ((int) c.signal) + ", first block " + std::to_string (c.blockSizes.front()));
        const auto left = makeInput (c.signal, 0, length);
        const auto right = makeInput (c.signal, 1, length);

        HalfBandDownsampler down;
        down.prepare (maxBlock);
        JuceDownsampler juceDown;

        const auto ours = render (throughOwnBuffer (down), left, right, c.blockSizes, length);
        const auto theirs = render (throughJuce (juceDown), left, right, c.blockSizes, length);

        float worst = 0.0f;
        for (size_t n = 0; n < (size_t) length; ++n)
            worst = std::max ({ worst, std::abs (ours.left[n] - theirs.left[n]), std::abs (ours.right[n] - theirs.right[n]) });

        EXPECT_LE (worst, 1.0e-6f);
    }
}

TEST (HalfBandDownsampler, ReportsJucesLatency)
{
    HalfBandDownsampler down;
    JuceDownsampler juceDown;
    EXPECT_EQ (down.getLatencyInSamples(), juceDown.oversampler.getLatencyInSamples());
}

// JUCE snaps the allpass states below 1e-8 to zero at the end of each call, which ends a decaying
// tail in exact silence at a point that depends on the block sizes; the copy ends it at the same
// sample.
TEST (HalfBandDownsampler, TailFallsSilentWhereJucesDoes)
{
    constexpr int burst = 700, length = 48000;
    auto left = makeInput (Signal::noise, 0, length);
    auto right = makeInput (Signal::noise, 1, length);
    std::fill (left.begin() + 2 * burst, left.end(), 0.0f);
    std::fill (right.begin() + 2 * burst, right.end(), 0.0f);

    for (const auto& blockSizes : { std::vector<int> { 64 }, std::vector<int> { 1, 17, 512 } })
    {
        HalfBandDownsampler down;
        down.prepare (maxBlock);
        JuceDownsampler juceDown;

        const auto ours = render (throughOwnBuffer (down), left, right, blockSizes, length);
        const auto theirs = render (throughJuce (juceDown), left, right, blockSizes, length);

        EXPECT_LT (silentFrom (theirs.left), (size_t) length);
        EXPECT_EQ (silentFrom (ours.left), silentFrom (theirs.left));
        EXPECT_EQ (silentFrom (ours.right), silentFrom (theirs.right));
    }
}

// After reset, the output is that of a fresh instance: neither the allpass states nor the held
// branch output survive.
TEST (HalfBandDownsampler, ResetClearsTheState)
{
    constexpr int length = 1500;
    const auto noiseLeft = makeInput (Signal::noise, 0, length);
    const auto noiseRight = makeInput (Signal::noise, 1, length);
    const auto sineLeft = makeInput (Signal::sines, 0, length);
    const auto sineRight = makeInput (Signal::sines, 1, length);
    const std::vector<int> blocks { 17, 512 };

    HalfBandDownsampler used, fresh;
    used.prepare (maxBlock);
    fresh.prepare (maxBlock);

    const auto processUsed = throughOwnBuffer (used);
    const auto processFresh = throughOwnBuffer (fresh);

    render (processUsed, noiseLeft, noiseRight, blocks, length);
    used.reset();

    const auto afterReset = render (processUsed, sineLeft, sineRight, blocks, length);
    const auto expected = render (processFresh, sineLeft, sineRight, blocks, length);
    EXPECT_EQ (afterReset.left, expected.left);
    EXPECT_EQ (afterReset.right, expected.right);
}

TEST (HalfBandDownsampler, ProcessesWithoutAllocatingOrLocking)
{
    constexpr int length = 3000;
    const auto left = makeInput (Signal::noise, 0, length);
    const auto right = makeInput (Signal::noise, 1, length);
    std::vector<float> outLeft ((size_t) maxBlock), outRight ((size_t) maxBlock);

    HalfBandDownsampler down;
    down.prepare (maxBlock);

    const lantern::test::AllocationGuard guard;
    for (const auto n : { 1, 17, 512, maxBlock })
    {
        std::copy (left.begin(), left.begin() + 2 * n, down.getOversampledChannel (0));
        std::copy (right.begin(), right.begin() + 2 * n, down.getOversampledChannel (1));
        down.process (outLeft.data(), outRight.data(), n);
    }
    down.reset();

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}
