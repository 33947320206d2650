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
// a loop gain above 1 (0.35 per 2x sample times the make-up) and the voice grows without bound.
TEST (RunawayFeedback, StaysFiniteAndRecoversWithAndWithoutTheLimiter)
{
    struct Case { float makeupDb; bool limiter; bool effects; int position; };
    const Case cases[] = {
        { 12.0f, true, true, 0 }, { 24.0f, false, true, 0 }, { 9.5f, false, false, 0 },
        { 24.0f, true, false, 1 }, { 18.0f, false, true, 1 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host (48000.0, 480);
        host.setParameter ("feedbackAmount", 1.0f);
        host.setParameter ("feedbackPosition", (float) c.position);
        host.setParameter ("drive", 0.0f);
        host.setParameter ("driveGain", c.makeupDb);
        host.setParameter ("limiterEnable", c.limiter ? 1.0f : 0.0f);
        host.setParameter ("delayEnable", c.effects ? 1.0f : 0.0f);
        host.setParameter ("reverbEnable", c.effects ? 1.0f : 0.0f);
        host.setParameter ("modFxEnable", c.effects ? 1.0f : 0.0f);
        host.processor.queueNoteOn (45, 1.0f);

        const auto runaway = renderBlocks (host, 100);
        EXPECT_TRUE (runaway.finite) << c.makeupDb << " dB, limiter " << c.limiter;
        EXPECT_TRUE (std::isfinite (host.processor.getEngine().getOutputLevelDb()));

        // Once the loop is tamed the voice and the effect lines play a normal level again.
        host.setParameter ("feedbackAmount", 0.0f);
        host.setParameter ("driveGain", 0.0f);
        renderBlocks (host, 100);
        const auto after = renderBlocks (host, 50);
        EXPECT_TRUE (after.finite) << c.makeupDb << " dB, limiter " << c.limiter;
        EXPECT_GT (after.peak, 0.2f) << c.makeupDb << " dB, limiter " << c.limiter;
        EXPECT_LT (after.peak, 2.0f) << c.makeupDb << " dB, limiter " << c.limiter;
    }
}
