// The voice's 2x decimation alone: JUCE's Oversampling::processSamplesDown against
// HalfBandDownsampler, on the same stereo noise in 512-sample output blocks.
#include "bench/ThreadTime.h"
#include "dsp/HalfBandDownsampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
// Output samples per block; each side reads 2 * blockSize oversampled input samples per channel.
constexpr int blockSize = 512;

using lantern::bench::threadSeconds;

void fillNoise (float* left, float* right, int numSamples)
{
    // The fixed seed gives the same noise on every call, so both decimators get identical input.
    // Left and right draw one after the other from one generator, so the two channels differ.
    std::mt19937 random (7u);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::generate (left, left + numSamples, [&] { return uniform (random); });
    std::generate (right, right + numSamples, [&] { return uniform (random); });
}

// Best of three runs of seconds of audio, in nanoseconds per output sample (both channels).
template <typename ProcessBlock>
double nanosecondsPerSample (ProcessBlock&& processBlock, double seconds)
{
    // Truncated: 10 s gives 937 blocks (468.75 / 0.5 per block, 937.5 rounded down).
    const auto blocks = (int) (seconds * sampleRate / blockSize);
    // Any real measurement is smaller, so the first run always replaces this value.
    auto best = 1.0e30;

    for (int run = 0; run < 3; ++run)
    {
        // Sixteen untimed blocks before every run, not only the first.
        for (int b = 0; b < 16; ++b)
            processBlock();

        const auto start = threadSeconds();
        for (int b = 0; b < blocks; ++b)
            processBlock();
        // Divided by output frames, so the time for both channels counts as one sample.
        best = std::min (best, (threadSeconds() - start) / ((double) blocks * blockSize) * 1.0e9);
    }

    return best;
}
} // namespace

int main()
{
    const auto seconds = juce::jmax (0.1, juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_SECONDS", "10").getDoubleValue());

    // Both read their oversampled input from their own buffer, filled once: neither modifies it.
    juce::dsp::Oversampling<float> oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    // Sized for the largest block that processSamplesUp and processSamplesDown will see.
    oversampler.initProcessing ((size_t) blockSize);
    juce::AudioBuffer<float> juceOut (2, blockSize);
    auto juceBlock = juce::dsp::AudioBlock<float> (juceOut);
    // An up pass over a block with no channels returns the oversampler's internal 2x buffer
    // without writing to it, and the noise is then written straight into that buffer.
    auto up = oversampler.processSamplesUp (juceBlock.getSubsetChannelBlock (0, 0));
    fillNoise (up.getChannelPointer (0), up.getChannelPointer (1), 2 * blockSize);

    lantern::dsp::HalfBandDownsampler downsampler;
    downsampler.prepare (blockSize);
    // Same seed and length as the JUCE buffer above, so the two process identical samples.
    fillNoise (downsampler.getOversampledChannel (0), downsampler.getOversampledChannel (1), 2 * blockSize);
    juce::AudioBuffer<float> ourOut (2, blockSize);

    const auto juceCost = nanosecondsPerSample ([&] { oversampler.processSamplesDown (juceBlock); }, seconds);
    const auto ourCost = nanosecondsPerSample ([&] { downsampler.process (ourOut.getWritePointer (0), ourOut.getWritePointer (1), blockSize); }, seconds);

    std::printf ("Stereo 2x decimation, %d-sample blocks (ns per output sample; %% of one core at %.0f Hz)\n", blockSize, sampleRate);
    // ns per sample times 48000 samples a second, divided by 1e9 and multiplied by 100, gives
    // percent of a core. For example, 10 ns gives 0.048 %.
    std::printf ("  %-48s %7.2f ns %7.3f %%\n", "juce::dsp::Oversampling::processSamplesDown", juceCost, juceCost * sampleRate * 1.0e-7);
    std::printf ("  %-48s %7.2f ns %7.3f %%\n", "HalfBandDownsampler::process", ourCost, ourCost * sampleRate * 1.0e-7);
    return 0;
}
