#include "dsp/ScopeRingBuffer.h"

#include <algorithm>

namespace lantern::dsp
{
void ScopeRingBuffer::push (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();

    if (n < 1 || buffer.getNumChannels() < 1)
        return;

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;

    const auto stored = std::min (n, capacity);
    const auto skipped = n - stored;
    const auto base = writeCount.load (std::memory_order_relaxed) + (std::uint64_t) skipped;

    for (int i = 0; i < stored; ++i)
    {
        const auto sequence = base + (std::uint64_t) i;
        const auto slot = (size_t) (sequence & mask);
        const auto mono = (left[skipped + i] + right[skipped + i]) * 0.5f;

        // The zero stamp must be visible before the new sample, and the sample before the final
        // stamp: a release fence orders the first pair, the release store the second.
        stamps[slot].store (0, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        samples[slot].store (mono, std::memory_order_relaxed);
        stamps[slot].store (sequence + 1, std::memory_order_release);
    }

    writeCount.store (base + (std::uint64_t) stored, std::memory_order_release);
}

int ScopeRingBuffer::read (float* destination, int maxSamples) noexcept
{
    if (destination == nullptr || maxSamples <= 0)
        return 0;

    const auto written = writeCount.load (std::memory_order_acquire);
    const auto oldest = written > (std::uint64_t) capacity ? written - (std::uint64_t) capacity : 0;
    const auto start = std::max (readCursor.load (std::memory_order_relaxed), oldest);

    if (start >= written)
    {
        readCursor.store (written, std::memory_order_relaxed);
        return 0;
    }

    const auto count = (int) std::min<std::uint64_t> ({ written - start, (std::uint64_t) capacity, (std::uint64_t) maxSamples });
    int copied = 0;

    for (; copied < count; ++copied)
    {
        const auto sequence = start + (std::uint64_t) copied;
        const auto slot = (size_t) (sequence & mask);

        const auto stamp = stamps[slot].load (std::memory_order_acquire);
        if (stamp != sequence + 1)
            break;

        const auto sample = samples[slot].load (std::memory_order_relaxed);

        // Keeps the sample load ahead of the second stamp load (seqlock reader).
        std::atomic_thread_fence (std::memory_order_acquire);
        if (stamps[slot].load (std::memory_order_relaxed) != stamp)
            break;

        destination[copied] = sample;
    }

    if (copied > 0)
    {
        readCursor.store (start + (std::uint64_t) copied, std::memory_order_relaxed);
        return copied;
    }

    const auto now = writeCount.load (std::memory_order_acquire);
    readCursor.store (now > (std::uint64_t) capacity ? now - (std::uint64_t) capacity : 0, std::memory_order_relaxed);
    return 0;
}

void ScopeRingBuffer::reset() noexcept
{
    writeCount.store (0, std::memory_order_release);
    readCursor.store (0, std::memory_order_relaxed);

    // A zero stamp marks a slot as never written, so the samples themselves need no clearing.
    for (auto& stamp : stamps)
        stamp.store (0, std::memory_order_release);
}
} // namespace lantern::dsp
