#pragma once

#include "dsp/Modulation.h"
#include "dsp/VoiceParameterSource.h"

#include <array>
#include <atomic>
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

// The eight matrix slots and the four macro slots: their routes that can act are taken from the
// parameters once per chunk, then run once per control evaluation into the targets.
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
    static constexpr int numMatrixSlots = 8, numMacroSlots = 4, routesPerSlot = 8;

    // Parameter pointers of one slot; a macro slot has none for its source, mode and curve, which
    // are fixed (its macro, upwards, along a straight line).
    struct SlotBinding
    {
        std::atomic<float>* source = nullptr;
        std::atomic<float>* mode = nullptr;
        std::atomic<float>* curve = nullptr;
        std::array<std::atomic<float>*, routesPerSlot> destinations {}, depths {};
    };
    struct Route
    {
        std::int32_t destination;
        float depth;                            // negated for a down slot
    };
    // A slot with at least one route that can act (source, destination and depth not 0); macro
    // slots carry slot -1.
    struct Slot
    {
        std::int32_t slot, source, mode, curve, firstRoute, routeCount;
        bool bipolar;                           // its source swings -1..1
    };

    void addSlot (int slotIndex, const SlotBinding& binding, int source, int mode, int curve) noexcept;
    static float shapedValue (const Slot& slot, const std::array<float, numModSources>& values) noexcept;
    float runSlot (const Slot& slot, float v) noexcept;

    // The matrix slots, then the macro slots.
    std::array<SlotBinding, numMatrixSlots + numMacroSlots> bindings {};
    std::array<Route, (numMatrixSlots + numMacroSlots) * routesPerSlot> routes {};
    std::array<Slot, numMatrixSlots + numMacroSlots> slots {};
    int slotCount = 0, routeCount = 0;
    // One bit per destination (and sum entry) a route can write this chunk, follow copies included.
    std::uint64_t routedDestinations = 0;
    static_assert (numModDestinations <= 64, "one bit per destination");
    ModulationTargets targets;
    std::array<float, numMatrixSlots> slotAmounts {};
};
} // namespace lantern::dsp
