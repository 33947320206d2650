#pragma once

#include <vector>

namespace lantern::dsp
{
// Halves the rate of a stereo signal through the half-band polyphase allpass filter that JUCE's
// Oversampling uses for one maximum-quality 2x IIR stage (Valenzuela and Constantinides, "Digital
// signal processing schemes for efficient interpolation and decimation", 1983), with the same
// coefficients, arithmetic and state snapping, so that its output is that of
// Oversampling::processSamplesDown. The left and right channels and the filter's two polyphase
// branches are the four lanes of one Float4, where JUCE runs the channels one after the other.
class HalfBandDownsampler
{
public:
    // The down filter's design gives six allpass coefficients: three per polyphase branch.
    static constexpr int stagesPerBranch = 3;

    // Designs the filter (allocates); the instance is ready to process once prepared.
    HalfBandDownsampler();

    // Sizes the oversampled buffer for up to maxSamples output samples and clears the state.
    void prepare (int maxSamples);
    // Clears the filter state only.
    void reset() noexcept;

    // In output samples, the figure JUCE's Oversampling reports for the same configuration: it
    // counts the up filter's delay as well as the down filter's.
    float getLatencyInSamples() const noexcept { return latency; }

    // The oversampled buffer of one channel (0 or 1): room for 2 * maxSamples samples, to be
    // written by the caller and consumed by process.
    float* getOversampledChannel (int channel) noexcept { return buffer.data() + (channel != 0 ? bufferLength + channelGap : 0); }

    // Decimates the first 2 * numSamples samples of each channel's buffer into numSamples samples
    // per output channel; numSamples up to the prepared maximum.
    void process (float* outLeft, float* outRight, int numSamples) noexcept;

private:
    // Lanes: left direct branch, right direct branch, left delayed branch, right delayed branch.
    alignas (16) float coefficients[stagesPerBranch][4] {};
    alignas (16) float state[stagesPerBranch][4] {};
    // The delayed branch's previous output per channel in lanes 0 and 1: the branch's z^-1.
    alignas (16) float heldDelayed[4] {};

    // Keeps the two channels from lying a multiple of 4 KiB apart, where the voice's alternating
    // writes to them would stall the processor on false address matches.
    static constexpr int channelGap = 16;

    float latency = 0.0f;
    std::vector<float> buffer;
    int bufferLength = 0;
};
} // namespace lantern::dsp
