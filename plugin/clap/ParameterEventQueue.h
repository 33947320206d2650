#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lantern::clap
{
// One parameter change made inside the plug-in (editor, MIDI learn, preset loads), on its way to
// the host as an output event.
struct ParameterEvent
{
    enum class Kind : std::uint8_t { value, gestureBegin, gestureEnd };

    Kind kind = Kind::value;
    std::uint32_t index = 0;
    double plainValue = 0.0;
};

// Bounded lock-free queue after Dmitry Vyukov's bounded MPMC design: a sequence number per cell
// lets any thread that changes a parameter push, while the audio thread (or the main thread in
// flush) pops without waiting. Capacity must be a power of two. Nothing allocates after
// construction; a push into a full queue fails and leaves the queue as it was.
template <std::size_t Capacity>
class ParameterEventQueue
{
    static_assert (Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    ParameterEventQueue() noexcept
    {
        for (std::size_t i = 0; i < Capacity; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    bool push (const ParameterEvent& event) noexcept
    {
        auto position = enqueuePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;

            if (difference == 0)
            {
                if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.event = event;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = enqueuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    bool pop (ParameterEvent& event) noexcept
    {
        auto position = dequeuePosition.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t) sequence - (std::intptr_t) (position + 1);

            if (difference == 0)
            {
                if (dequeuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    event = cell.event;
                    cell.sequence.store (position + mask + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = dequeuePosition.load (std::memory_order_relaxed);
            }
        }
    }

private:
    static constexpr std::size_t mask = Capacity - 1;

    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        ParameterEvent event;
    };

    std::array<Cell, Capacity> cells;
    alignas (64) std::atomic<std::size_t> enqueuePosition { 0 };
    alignas (64) std::atomic<std::size_t> dequeuePosition { 0 };
};
} // namespace lantern::clap
