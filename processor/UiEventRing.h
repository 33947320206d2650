#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// One gesture of the editor on its way to the audio thread.
struct UiEvent
{
    enum class Kind : std::uint8_t
    {
        noteOn = 0,
        noteOff,
        previewNoteOn,
        previewRelease,
        pitchBend,
        modWheel,
        pressure,
        panic
    };

    Kind kind = Kind::panic;
    std::int32_t note = 0;
    float value = 0.0f;
};

// Single-producer (message thread) single-consumer (audio thread) ring. One slot stays free to
// tell full from empty, so it holds at most capacity - 1 events; a full ring drops the new event.
class UiEventRing
{
public:
    static constexpr int capacity = 256;

    // Message thread. Returns false when the ring was full and the event was dropped.
    bool push (const UiEvent& event) noexcept
    {
        const auto write = writeIndex.load (std::memory_order_relaxed);
        const auto next = (write + 1) % capacity;

        if (next == readIndex.load (std::memory_order_acquire))
            return false;

        slots[(size_t) write] = event;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    // Audio thread. Handles every event published before the call, in order, then frees their slots.
    template <typename Handler>
    void drain (Handler&& handle) noexcept
    {
        const auto end = writeIndex.load (std::memory_order_acquire);
        auto read = readIndex.load (std::memory_order_relaxed);

        while (read != end)
        {
            handle (slots[(size_t) read]);
            read = (read + 1) % capacity;
        }

        readIndex.store (read, std::memory_order_release);
    }

private:
    std::array<UiEvent, capacity> slots {};
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> readIndex { 0 };
};
