#include "support/ProcessorHarness.h"

#include <cmath>

using lantern::test::ProcessorHarness;

namespace
{
struct BlockStats
{
    bool finite = true;
    float peak = 0.0f;
};

BlockStats renderBlocks (ProcessorHarness& host, int numBlocks, int blockSize = 480)
{
    BlockStats stats;
    for (int b = 0; b < numBlocks; ++b)
    {
        const auto& out = host.process (blockSize);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = out.getSample (ch, i);
                stats.finite = stats.finite && std::isfinite (x);
                stats.peak = std::max (stats.peak, std::isfinite (x) ? std::abs (x) : 0.0f);
            }
    }
    return stats;
}
} // namespace

// Full feedback with 0 dB drive leaves the loop linear; a make-up gain above about 9 dB then gives
// a loop gain above 1 (0.35 per 2x sample times the make-up) and the voice grows without bound. The
// diode shape does not bound it either: once its exponent clamps it passes large signals at 0.9.
TEST (RunawayFeedback, StaysFiniteAndRecoversWithAndWithoutTheLimiter)
{
    // A stereo width with a detuned second oscillator parts the sides, which then run drive,
    // filter and feedback in lanes.
    struct Case { float makeupDb; bool limiter; bool effects; int position; float driveDb; int driveMode; int blockSize; float width = 0.0f; };
    const Case cases[] = {
        { 12.0f, true, true, 0, 0.0f, 0, 480 },  { 24.0f, false, true, 0, 0.0f, 0, 480 }, { 9.5f, false, false, 0, 0.0f, 0, 480 },
        { 24.0f, true, false, 1, 0.0f, 0, 480 }, { 18.0f, false, true, 1, 0.0f, 0, 480 }, { 24.0f, true, true, 0, 12.0f, 1, 480 },
        { 10.0f, false, true, 0, 0.0f, 0, 64 },  { 10.0f, true, true, 0, 0.0f, 0, 64 },
        { 24.0f, true, true, 0, 12.0f, 1, 480, 0.8f }, { 24.0f, false, false, 1, 12.0f, 1, 64, 0.8f },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.makeupDb) + " dB make-up, limiter " + juce::String ((int) c.limiter)
                        + ", drive " + juce::String (c.driveDb) + " dB mode " + juce::String (c.driveMode)
                        + ", block " + juce::String (c.blockSize) + ", width " + juce::String (c.width);

        ProcessorHarness host (48000.0, c.blockSize);
        host.setParameter ("feedbackAmount", 1.0f);
        host.setParameter ("feedbackPosition", (float) c.position);
        host.setParameter ("drive", c.driveDb);
        host.setParameter ("driveMode", (float) c.driveMode);
        host.setParameter ("driveGain", c.makeupDb);
        host.setParameter ("stereoWidth", c.width);
        host.setParameter ("osc2Level", c.width > 0.0f ? -4.0f : -90.0f);
        host.setParameter ("osc2Detune", 14.0f);
        host.setParameter ("limiterEnable", c.limiter ? 1.0f : 0.0f);
        host.setParameter ("delayEnable", c.effects ? 1.0f : 0.0f);
        host.setParameter ("reverbEnable", c.effects ? 1.0f : 0.0f);
        host.setParameter ("modFxEnable", c.effects ? 1.0f : 0.0f);
        host.processor.queueNoteOn (45, 1.0f);

        const auto blocksPerSecond = 48000 / c.blockSize;
        const auto runaway = renderBlocks (host, blocksPerSecond, c.blockSize);
        EXPECT_TRUE (runaway.finite) << name;
        if (c.limiter)
        {
            EXPECT_LE (runaway.peak, std::pow (10.0f, -0.3f / 20.0f)) << name;
        }
        EXPECT_TRUE (std::isfinite (host.processor.getEngine().getOutputLevelDb())) << name;

        // Once the loop is tamed the voice plays a normal level again, and the delay and reverb lines,
        // which may have taken loud bursts from a slowly growing loop, have decayed within 3 s.
        host.setParameter ("feedbackAmount", 0.0f);
        host.setParameter ("driveGain", 0.0f);
        host.setParameter ("drive", 0.0f);
        renderBlocks (host, 3 * blocksPerSecond, c.blockSize);
        const auto after = renderBlocks (host, blocksPerSecond / 2, c.blockSize);
        EXPECT_TRUE (after.finite) << name;
        EXPECT_GT (after.peak, 0.2f) << name;
        EXPECT_LT (after.peak, 2.0f) << name;
    }
}
