#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace lantern::dsp
{
// The last 4096 output samples, carried from the audio thread to the editor's scope without a
// lock. One writer, one reader. Each slot carries a sequence stamp (0 while it is written, else
// its sequence number + 1), so the reader can reject a slot the writer is overwriting.
class ScopeRingBuffer
{
public:
    static constexpr int capacity = 4096;

    ScopeRingBuffer() noexcept { reset(); }

    // Writer: the processed block, mixed to mono. Only the last 4096 samples of a longer block are
    // stored, but all of them count, so a reader sees the rest as already overwritten.
    void push (const juce::AudioBuffer<float>& buffer) noexcept;

    // Reader: copies up to maxSamples of the oldest samples not yet read, oldest first; a reader
    // more than 4096 samples behind skips to the oldest sample still held.
    int read (float* destination, int maxSamples) noexcept;

    void reset() noexcept;

    std::uint64_t getWriteCount() const noexcept { return writeCount.load (std::memory_order_acquire); }

    ScopeRingBuffer (const ScopeRingBuffer&) = delete;
    ScopeRingBuffer& operator= (const ScopeRingBuffer&) = delete;

private:
    static constexpr std::uint64_t mask = capacity - 1;

    std::array<std::atomic<float>, capacity> samples;
    std::array<std::atomic<std::uint64_t>, capacity> stamps;
    std::atomic<std::uint64_t> writeCount { 0 };
    // Reader-owned, but reset on panic runs on the audio thread, hence atomic (relaxed).
    std::atomic<std::uint64_t> readCursor { 0 };
};
} // namespace lantern::dsp
