/*
 * Checks that the output stage's block code gives exactly the same float bits as plain
 * sample-by-sample code. OnePole's block process is compared with single calls, both in its output
 * and in the state it leaves behind. addSides is fed chunks of many lengths and compared with
 * OutputStageModel, which runs a DC blocker on each side, splits mid and side, and moves the side
 * toward a low cut by share.
 */
#include "dsp/VoiceOutput.h"
#include "dsp/OnePole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using lantern::dsp::OnePole;

namespace
{
// Compares raw bits, so 0.0 and -0.0 count as different and a NaN matches only a NaN with the same
// bits.
bool outputSameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// The output stage one sample at a time, for both sides.
struct OutputStageModel
{
    std::array<OnePole, 2> dcBlockers;
    OnePole sideLowCut;
    float share = 1.0f;

    // Adds into the outputs instead of overwriting them; a null outRight selects the mono sum.
    void add (const float* left, const float* right, float* outLeft, float* outRight, int n)
    {
        for (int k = 0; k < n; ++k)
        {
            const auto l = dcBlockers[0].process (left[k]);
            const auto r = dcBlockers[1].process (right[k]);
            const auto mid = (l + r) * 0.5f;
            auto side = (l - r) * 0.5f;
            // A share of 0 leaves side as it was, but the low cut still processes it, so the
            // filter's state keeps moving.
            side += (sideLowCut.process (side) - side) * share;

            if (outRight != nullptr)
            {
                outLeft[k] += mid + side;
                outRight[k] += mid - side;
            }
            else
            {
                // In exact arithmetic this is 2·mid times about 1/√2. Float rounding depends on
                // the order of operations, so this form is the one the stage's bits are compared
                // against.
                outLeft[k] += 0.7071068f * ((mid - side) + (mid + side));
            }
        }
    }
};
} // namespace

TEST (OutputStage, OnePoleRunsMatchTheSampleBySampleCallToTheBit)
{
    // Length 0 checks that an empty run changes nothing; the other lengths check runs of several
    // different sizes.
    for (const auto length : { 0, 1, 3, 4, 5, 17, 512 })
    {
        OnePole single, run;
        single.prepare (48000.0, 10.0f);
        run.prepare (48000.0, 10.0f);

        std::vector<float> samples ((size_t) length);
        for (int i = 0; i < length; ++i)
            samples[(size_t) i] = 0.3f + 0.5f * (float) std::sin (0.05 * i);

        auto expected = samples;
        for (auto& x : expected)
            x = single.process (x);
        run.process (samples.data(), length);

        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (outputSameBits (samples[(size_t) i], expected[(size_t) i])) << length << ", sample " << i;
        // The state is compared as well, so a call after the run starts from the same place in
        // both.
        EXPECT_TRUE (outputSameBits (run.previousInput, single.previousInput)
                     && outputSameBits (run.previousOutput, single.previousOutput)) << length;
    }
}

// Each chunk must carry on from exactly where the sample-by-sample stage would have left the
// blockers and the low cut, whatever the chunk's length.
TEST (OutputStage, ChunksGiveWhatTheStageMakesSampleBySampleToTheBit)
{
    // Equal sides, then sides that part, then equal again: the low cut then holds the side's tail.
    const bool equalChunks[] = { true, true, false, true, true };

    // Each chunk length is tried with stereo, with mono, and with stereo at share 0.
    for (const auto chunk : { 1, 3, 4, 8, 67, 512 })
    for (const auto& [stereo, share] : { std::pair (true, 0.75f), std::pair (false, 0.75f), std::pair (true, 0.0f) })
    {
        OutputStageModel model, stage;
        for (auto* m : { &model, &stage })
        {
            for (auto& blocker : m->dcBlockers)
                blocker.prepare (48000.0, 10.0f);
            m->sideLowCut.prepare (48000.0, 120.0f);
            m->share = share;
        }

        std::vector<float> expectedLeft, expectedRight, actualLeft, actualRight;

        for (size_t c = 0; c < std::size (equalChunks); ++c)
        {
            // A DC offset for the blockers to remove, and a tone.
            std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
            for (int k = 0; k < chunk; ++k)
            {
                const auto n = (int) c * chunk + k;
                left[(size_t) k] = 0.4f + 0.3f * (float) std::sin (0.07 * n);
                right[(size_t) k] = equalChunks[c] ? left[(size_t) k] : left[(size_t) k] * 0.5f - 0.1f;
            }

            // The outputs start at ±0.25, so a stage that overwrote them instead of adding would
            // fail.
            std::vector<float> outLeft ((size_t) chunk, 0.25f), outRight ((size_t) chunk, -0.25f);
            auto modelLeft = outLeft, modelRight = outRight;
            // In mono both right buffers stay at -0.25, so the right-side comparison still holds.
            model.add (left.data(), right.data(), modelLeft.data(), stereo ? modelRight.data() : nullptr, chunk);

            lantern::dsp::addSides (stage.dcBlockers, stage.sideLowCut, stage.share, left.data(), right.data(),
                                    outLeft.data(), stereo ? outRight.data() : nullptr, chunk);

            expectedLeft.insert (expectedLeft.end(), modelLeft.begin(), modelLeft.end());
            expectedRight.insert (expectedRight.end(), modelRight.begin(), modelRight.end());
            actualLeft.insert (actualLeft.end(), outLeft.begin(), outLeft.end());
            actualRight.insert (actualRight.end(), outRight.begin(), outRight.end());
        }

        // Checked only after every chunk has run, so any error carried from one chunk into the
        // next also shows.
        for (size_t i = 0; i < expectedLeft.size(); ++i)
        {
            ASSERT_TRUE (outputSameBits (actualLeft[i], expectedLeft[i])) << chunk << ", " << stereo << ", share " << share << ", sample " << i;
            ASSERT_TRUE (outputSameBits (actualRight[i], expectedRight[i])) << chunk << ", " << stereo << ", share " << share << ", sample " << i;
        }
    }
}
