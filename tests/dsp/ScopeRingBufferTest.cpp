/*
 * Checks the scope ring buffer from both sides: blocks are pushed in as a mono mix, and reads
 * return the oldest unread samples in order. The expected values show that it holds the newest
 * 4096 samples, hands each sample out at most once, and moves a lagging reader up to the oldest
 * sample it still holds. Each test creates its own buffer, and the last one runs a writer and a
 * reader on separate threads.
 */
#include "dsp/ScopeRingBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using lantern::dsp::ScopeRingBuffer;

namespace
{
// A stereo block whose left channel counts up from first and right channel is its negative plus
// twice the value, so the mono mix is the count itself.
juce::AudioBuffer<float> countingBlock (int length, float first)
{
    // Averaging the two channels gives first + i. For example, with first = 512 and i = 3, the
    // channels hold 514 and 516, and the mix is 515.
    juce::AudioBuffer<float> block (2, length);
    for (int i = 0; i < length; ++i)
    {
        block.setSample (0, i, first + (float) i - 1.0f);
        block.setSample (1, i, first + (float) i + 1.0f);
    }
    return block;
}
} // namespace

TEST (ScopeRingBuffer, ReadsOldestFirstInPiecesAndEachSampleOnce)
{
    auto scope = std::make_unique<ScopeRingBuffer>();
    for (int b = 0; b < 3; ++b)
        scope->push (countingBlock (512, (float) (b * 512)));

    std::vector<float> out (1024);
    // 1536 samples are waiting, so a read of 1024 is filled completely with 0..1023.
    ASSERT_EQ (scope->read (out.data(), 1024), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (out[(size_t) i], (float) i);

    // Only the 512 unread samples remain, so read returns that count instead of the requested
    // 1024.
    ASSERT_EQ (scope->read (out.data(), 1024), 512);
    EXPECT_EQ (out[0], 1024.0f);
    EXPECT_EQ (out[511], 1535.0f);
    EXPECT_EQ (scope->read (out.data(), 1024), 0);
}

TEST (ScopeRingBuffer, KeepsTheNewest4096OfALongBlock)
{
    auto scope = std::make_unique<ScopeRingBuffer>();
    scope->push (countingBlock (8192, 0.0f));
    // The write count includes samples that were overwritten: all 8192 are counted, although only
    // 4096 are kept.
    EXPECT_EQ (scope->getWriteCount(), 8192u);

    std::vector<float> out (4096);
    ASSERT_EQ (scope->read (out.data(), 4096), 4096);
    EXPECT_EQ (out.front(), 4096.0f);
    EXPECT_EQ (out.back(), 8191.0f);
}

TEST (ScopeRingBuffer, AReaderFarBehindSkipsToTheOldestHeldSample)
{
    auto scope = std::make_unique<ScopeRingBuffer>();
    std::vector<float> out (1024);
    scope->push (countingBlock (512, 0.0f));
    ASSERT_EQ (scope->read (out.data(), 100), 100);

    for (int b = 1; b <= 10; ++b)
        scope->push (countingBlock (512, (float) (b * 512)));

    ASSERT_EQ (scope->read (out.data(), 1024), 1024);
    // 5632 samples have been written and 4096 are kept, so the oldest held is 1536. The reader's
    // position at 100 is skipped forward to that value.
    EXPECT_EQ (out[0], (float) (11 * 512 - 4096));
}

TEST (ScopeRingBuffer, MonoBlocksAndResets)
{
    auto scope = std::make_unique<ScopeRingBuffer>();
    juce::AudioBuffer<float> mono (1, 4);
    for (int i = 0; i < 4; ++i)
        mono.setSample (0, i, 0.25f * (float) i);
    // A one-channel block goes in unchanged, giving 0, 0.25, 0.5 and 0.75.
    scope->push (mono);

    float out[8] {};
    ASSERT_EQ (scope->read (out, 8), 4);
    EXPECT_EQ (out[3], 0.75f);
    EXPECT_EQ (scope->read (out, 8), 0);
    // A null destination or a zero count returns 0 and reads nothing.
    EXPECT_EQ (scope->read (nullptr, 8), 0);
    EXPECT_EQ (scope->read (out, 0), 0);

    scope->push (mono);
    scope->reset();
    // reset throws away the samples that were not read, while a later push is delivered as usual.
    EXPECT_EQ (scope->read (out, 8), 0);
    scope->push (mono);
    EXPECT_EQ (scope->read (out, 8), 4);

    juce::AudioBuffer<float> empty (2, 0);
    scope->push (empty);
    EXPECT_EQ (scope->read (out, 8), 0);
}

TEST (ScopeRingBuffer, ConcurrentReaderSeesOnlyWholeInOrderSamples)
{
    // The writer pushes a strictly increasing sequence; whatever the reader gets must be increasing
    // by exactly one within each read and never go backwards across reads.
    auto scope = std::make_unique<ScopeRingBuffer>();
    std::atomic<bool> done { false };
    float lastSeen = -1.0f;
    bool ordered = true;

    std::thread reader ([&]
    {
        std::vector<float> out (1024);
        for (;;)
        {
            // Reading done before the read means that once it is true, this read still collects
            // everything written. The loop stops only on an empty read after that point.
            const auto finished = done.load();
            const auto n = scope->read (out.data(), 1024);
            if (finished && n == 0)
                break;
            for (int i = 0; i < n; ++i)
            {
                // The reader may skip samples when it falls behind, so across reads the values
                // only need to increase. Within one read they must step by exactly one.
                if (out[(size_t) i] <= lastSeen || (i > 0 && out[(size_t) i] != out[(size_t) i - 1] + 1.0f))
                    ordered = false;
                lastSeen = out[(size_t) i];
            }
        }
    });

    for (int b = 0; b < 4000; ++b)
    {
        scope->push (countingBlock (256, (float) (b * 256)));
        if (b % 8 == 0)
            std::this_thread::yield();
    }

    done.store (true);
    reader.join();
    EXPECT_TRUE (ordered);
    // Every count stays below 2^24, so the float values are exact, and the last one is 4000 × 256
    // − 1 = 1023999.
    EXPECT_EQ (lastSeen, 4000.0f * 256.0f - 1.0f);
}
