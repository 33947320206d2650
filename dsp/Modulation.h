#pragma once

#include "dsp/DspTypes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace lantern::dsp
{
// What the matrix collects in one sample: an additive sum per destination in the destination's
// own unit (semitones, dB, cents, ...), the multiplicative amp factor, and an absolute value 0..1
// (or -1 when none) for the destinations that take one.
struct ModulationTargets
{
    static constexpr int lastAbsoluteDestination = toInt (ModDestination::eqNotchHz);

    std::array<float, numModDestinations> sums {};
    std::array<float, lastAbsoluteDestination + 1> absolutes {};
    float ampFactor = 1.0f;

    void clear() noexcept
    {
        sums.fill (0.0f);
        absolutes.fill (-1.0f);
        ampFactor = 1.0f;
    }

    static constexpr bool takesAbsolute (int destination) noexcept
    {
        return (destination >= 1 && destination <= 6) || (destination >= 8 && destination <= 11)
            || (destination >= 13 && destination <= lastAbsoluteDestination);
    }

    bool setAbsolute (int destination, float x) noexcept
    {
        if (! takesAbsolute (destination))
            return false;

        absolutes[(size_t) destination] = std::clamp (x, 0.0f, 1.0f);
        return true;
    }

    // The sum a destination's routes add to, -1 for none (the amp multiplies instead). Fine
    // transpositions share the semitone sums.
    static constexpr int sumIndex (int destination) noexcept
    {
        if (destination <= 0 || destination >= numModDestinations || destination == toInt (ModDestination::amp))
            return -1;
        const auto fine = destination == toInt (ModDestination::osc1Fine) || destination == toInt (ModDestination::osc2Fine);
        return fine ? destination - 1 : destination;
    }

    void add (int destination, float amount, float sourceValue) noexcept
    {
        if (destination == toInt (ModDestination::amp))
        {
            const auto m = std::min (std::abs (amount), 1.0f);
            ampFactor *= (1.0f - m) + m * (amount >= 0.0f ? sourceValue : 1.0f - sourceValue);
        }
        else if (const auto sum = sumIndex (destination); sum >= 0)
        {
            sums[(size_t) sum] += addScale[(size_t) destination] * amount;
        }
    }

    bool hasAbsolute (ModDestination d) const noexcept { return absolutes[(size_t) toInt (d)] >= 0.0f; }
    float absolute (ModDestination d) const noexcept { return absolutes[(size_t) toInt (d)]; }
    float sum (ModDestination d) const noexcept { return sums[(size_t) toInt (d)]; }

    // Units per unit of route amount, by destination.
    static constexpr std::array<float, numModDestinations> addScale {
        0.0f, 48.0f, 24.0f, 0.0f, 1.0f, 1.0f, 60.0f, 48.0f, 60.0f, 60.0f,
        100.0f, 20.0f, 180.0f, 1.0f, 1.0f, 48.0f, 1.0f, 20.0f, 1.0f, 24.0f,
        60.0f, 0.45f, 0.45f, 1.0f, 20.0f, 1.0f, 1.0f, 1.0f, 1.0f, 24.0f,
        24.0f, 24.0f, 8.0f, 1.0f, 48.0f,
        4.0f, 4.0f, 1.0f, 4.0f,  4.0f, 4.0f, 1.0f, 4.0f,
        4.0f, 4.0f, 1.0f, 4.0f,  4.0f, 4.0f, 1.0f, 4.0f,
        0.0f, 0.0f, 0.0f, 0.0f,
        12.0f, 0.5f, 12.0f, 0.5f
    };
};

// Source values and slot amounts of each chunk's last sample, for the editor's modulation rings,
// which read them at 20 Hz. Written by the audio thread and read by the message thread; relaxed
// atomics make that well defined without costing anything on x86-64. A reader may see values of
// two neighbouring samples mixed, which only affects the display.
struct LiveModulation
{
    std::array<std::atomic<float>, numModSources> sourceValues {};
    std::array<std::atomic<float>, 8> slotAmounts {};

    float source (int index) const noexcept
    {
        return index >= 0 && index < numModSources ? sourceValues[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }

    void clear() noexcept
    {
        for (auto& v : sourceValues)
            v.store (0.0f, std::memory_order_relaxed);
        for (auto& v : slotAmounts)
            v.store (0.0f, std::memory_order_relaxed);
    }
};
} // namespace lantern::dsp
