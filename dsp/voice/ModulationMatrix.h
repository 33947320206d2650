#pragma once

#include "dsp/Modulation.h"
#include "dsp/VoiceParameterSource.h"

#include <array>
#include <cstdint>

namespace lantern::dsp
{
// The eight matrix slots and the four macro slots: taken from their parameters once per chunk and
// compacted to the routes that can act, then run once per control evaluation into the targets.
class ModulationMatrix
{
public:
    ModulationMatrix() noexcept { targets.clear(); }

    void bind (const VoiceParameterSource* source);
    // Takes the slots afresh; macros at rest (macroValues 0) route nothing for the chunk.
    void refresh (const std::array<float, 4>& macroValues) noexcept;
    void run (const std::array<float, numModSources>& sources) noexcept;
    // With the second oscillator following the first, its destinations take the first one's sums.
    void copyFollowRoutes() noexcept;

    const ModulationTargets& getTargets() const noexcept { return targets; }
    const std::array<float, 8>& getSlotAmounts() const noexcept { return slotAmounts; }
    bool routed (ModDestination d) const noexcept { return (routedDestinations >> toInt (d) & 1u) != 0; }
    bool routesAny (std::uint64_t destinationBits) const noexcept { return (routedDestinations & destinationBits) != 0; }
    bool reads (ModSource s) const noexcept;
    bool readsLfo() const noexcept { return routesReadLfo; }
    bool readsBeat() const noexcept { return routesReadBeat; }

private:
    void compactRoutes (const std::array<float, 4>& macroValues) noexcept;

    std::array<ModulationSlot, 8> matrixSlots {};
    std::array<ModulationSlotBinding, 8> matrixSlotBindings {};
    struct MacroSlotBinding
    {
        std::array<std::atomic<float>*, 8> destinations {};
        std::array<std::atomic<float>*, 8> depths {};
    };
    std::array<MacroSlotBinding, 4> macroSlotBindings {};
    std::array<ModulationSlot, 4> macroSlots {};
    // The routes of the slots above that can act (source, destination and depth not 0), compacted
    // once per chunk so the per-sample matrix touches only those; macro slots carry slot -1.
    struct ActiveRoute
    {
        std::int32_t destination;
        float depth;                            // negated for a down slot
        std::int32_t sumIndex, absoluteIndex;   // the entries the route can write, -1 for none
        float scale;                            // the destination's units per unit of amount
    };
    struct ActiveSlot
    {
        std::int32_t slot, source, mode, curve, firstRoute, routeCount;
        bool bipolar;                           // its source swings -1..1
    };
    std::array<ActiveRoute, 96> activeRoutes {};
    std::array<ActiveSlot, 12> activeSlots {};
    int activeSlotCount = 0;
    // One bit per destination (and sum entry) a route can write this chunk, follow copies included.
    std::uint64_t routedDestinations = 0;
    static_assert (numModDestinations <= 64, "one bit per destination");
    // The sum and absolute entries the routes write, cleared before every run of the matrix.
    std::array<std::int32_t, 96> writtenSums {}, writtenAbsolutes {};
    int writtenSumCount = 0, writtenAbsoluteCount = 0;
    // Whether a route reads the LFO or the beat (their sines are needed at every evaluation then).
    bool routesReadLfo = false, routesReadBeat = false;
    ModulationTargets targets;
    std::array<float, 8> slotAmounts {};
};
} // namespace lantern::dsp
