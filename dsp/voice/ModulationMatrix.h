#pragma once

#include "dsp/Modulation.h"
#include "dsp/VoiceParameterSource.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace lantern::dsp
{
// One bit per destination.
constexpr std::uint64_t destinationBits (std::initializer_list<ModDestination> destinations) noexcept
{
    std::uint64_t bits = 0;
    for (auto d : destinations)
        bits |= std::uint64_t { 1 } << toInt (d);
    return bits;
}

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
    bool routesAny (std::uint64_t destinations) const noexcept { return (routedDestinations & destinations) != 0; }
    bool reads (ModSource s) const noexcept;

private:
    // The routes of the slots above that can act (source, destination and depth not 0), compacted
    // once per chunk so that each run of the matrix touches only those; macro slots carry slot -1.
    struct ActiveRoute
    {
        std::int32_t destination;
        float depth;                            // negated for a down slot
        std::int32_t sumIndex;                  // the sum the route adds to, -1 for none
        float scale;                            // the destination's units per unit of amount
    };
    struct ActiveSlot
    {
        std::int32_t slot, source, mode, curve, firstRoute, routeCount;
        bool bipolar;                           // its source swings -1..1
    };

    void compactRoutes (const std::array<float, 4>& macroValues) noexcept;
    void addSlot (int slotIndex, const ModulationSlot& slot) noexcept;
    void addRoute (const ModulationSlot& slot, const ModulationSlot::Target& target) noexcept;
    static float shapedValue (const ActiveSlot& slot, const std::array<float, numModSources>& values) noexcept;
    float runSlot (const ActiveSlot& slot, float v) noexcept;

    std::array<ModulationSlot, 8> matrixSlots {};
    std::array<ModulationSlotBinding, 8> matrixSlotBindings {};
    // A macro slot's source, mode and curve are fixed: its binding holds its targets alone.
    std::array<ModulationSlotBinding, 4> macroSlotBindings {};
    std::array<ModulationSlot, 4> macroSlots {};
    std::array<ActiveRoute, 96> activeRoutes {};
    std::array<ActiveSlot, 12> activeSlots {};
    int activeSlotCount = 0, routeCount = 0;
    // One bit per destination (and sum entry) a route can write this chunk, follow copies included.
    std::uint64_t routedDestinations = 0;
    static_assert (numModDestinations <= 64, "one bit per destination");
    ModulationTargets targets;
    std::array<float, 8> slotAmounts {};
};
} // namespace lantern::dsp
