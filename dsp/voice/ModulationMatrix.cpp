#include "dsp/voice/ModulationMatrix.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
void ModulationMatrix::bind (const VoiceParameterSource* source)
{
    const auto find = [source] (const juce::String& id) { return source != nullptr ? source->getRawParameterValue (id) : nullptr; };
    const auto bindTargets = [&find] (ModulationSlotBinding& binding, const juce::String& stem)
    {
        for (int j = 1; j <= 8; ++j)
        {
            binding.destinations[(size_t) j - 1] = find (stem + juce::String (j) + "Dest");
            binding.depths[(size_t) j - 1] = find (stem + juce::String (j) + "Depth");
        }
    };

    for (int i = 1; i <= 8; ++i)
    {
        auto& binding = matrixSlotBindings[(size_t) i - 1];
        const auto slot = juce::String (i);
        binding.source = find ("mod" + slot + "Source");
        binding.mode = find ("matrix" + slot + "Mode");
        binding.curve = find ("matrix" + slot + "Curve");
        bindTargets (binding, "mod" + slot + "Target");
    }

    // A macro slot routes its macro upwards along a straight line.
    for (int k = 1; k <= 4; ++k)
        bindTargets (macroSlotBindings[(size_t) k - 1], "macro" + juce::String (k) + "Target");
}

void ModulationMatrix::refresh (const std::array<float, 4>& macroValues) noexcept
{
    const auto load = [] (std::atomic<float>* value) { return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f; };
    const auto take = [&load] (ModulationSlot& slot, const ModulationSlotBinding& binding, int source, int mode, int curve)
    {
        slot.source = binding.source != nullptr ? (int) load (binding.source) : source;
        slot.mode = binding.mode != nullptr ? (int) load (binding.mode) : mode;
        slot.curve = binding.curve != nullptr ? (int) load (binding.curve) : curve;
        for (size_t j = 0; j < slot.targets.size(); ++j)
        {
            slot.targets[j].destination = (int) load (binding.destinations[j]);
            slot.targets[j].depth = std::clamp (load (binding.depths[j]), -1.0f, 1.0f);
        }
    };

    for (size_t i = 0; i < matrixSlots.size(); ++i)
        take (matrixSlots[i], matrixSlotBindings[i], 0, 0, 0);
    for (size_t k = 0; k < macroSlots.size(); ++k)
        take (macroSlots[k], macroSlotBindings[k], toInt (ModSource::macro1) + (int) k, (int) MatrixMode::up, (int) MatrixCurve::linear);

    compactRoutes (macroValues);
}

void ModulationMatrix::compactRoutes (const std::array<float, 4>& macroValues) noexcept
{
    activeSlotCount = routeCount = 0;
    routedDestinations = 0;

    for (size_t i = 0; i < matrixSlots.size(); ++i)
        addSlot ((int) i, matrixSlots[i]);
    for (const auto& slot : macroSlots)
        // A macro at rest adds nothing for the whole chunk: its value is handed over per block.
        if (macroValues[(size_t) (slot.source - toInt (ModSource::macro1))] != 0.0f)
            addSlot (-1, slot);
}

void ModulationMatrix::addSlot (int slotIndex, const ModulationSlot& slot) noexcept
{
    if (slot.source == 0)
        return;

    const auto first = routeCount;
    for (const auto& target : slot.targets)
        if (target.destination != 0 && target.depth != 0.0f)
            addRoute (slot, target);

    const auto bipolar = slot.source == toInt (ModSource::lfo1) || slot.source == toInt (ModSource::noteRandom)
                      || slot.source == toInt (ModSource::smoothRandom) || slot.source == toInt (ModSource::beatPhase);
    if (routeCount > first)
        activeSlots[(size_t) activeSlotCount++] = { slotIndex, slot.source, slot.mode, slot.curve, first, routeCount - first, bipolar };
}

void ModulationMatrix::addRoute (const ModulationSlot& slot, const ModulationSlot::Target& target) noexcept
{
    const auto d = target.destination;
    const auto inRange = d > 0 && d < numModDestinations;
    const auto sumIndex = ModulationTargets::sumIndex (d);
    // A down slot's amount is the negated product; negating the depth first gives the same bits.
    const auto signedDepth = slot.mode == (int) MatrixMode::down ? -target.depth : target.depth;
    activeRoutes[(size_t) routeCount++] = { d, signedDepth, sumIndex, inRange ? ModulationTargets::addScale[(size_t) d] : 0.0f };
    if (inRange)
        routedDestinations |= std::uint64_t { 1 } << d | std::uint64_t { 1 } << std::max (sumIndex, 0);
}

void ModulationMatrix::run (const std::array<float, numModSources>& values) noexcept
{
    targets.clear();
    slotAmounts.fill (0.0f);

    for (int s = 0; s < activeSlotCount; ++s)
    {
        const auto& slot = activeSlots[(size_t) s];
        const auto amountSum = runSlot (slot, shapedValue (slot, values));
        if (slot.slot >= 0)
            slotAmounts[(size_t) slot.slot] = amountSum;
    }
}

// The slot's source as its mode and curve shape it: bipolar for a two-way slot, else 0..1.
float ModulationMatrix::shapedValue (const ActiveSlot& slot, const std::array<float, numModSources>& values) noexcept
{
    auto v = slot.source > 0 && slot.source < numModSources ? values[(size_t) slot.source] : 0.0f;
    if (slot.mode == (int) MatrixMode::bidir)
    {
        if (! slot.bipolar)
            v = 2.0f * v - 1.0f;
    }
    else if (slot.bipolar)
    {
        v = 0.5f * v + 0.5f;
    }

    if (slot.curve == (int) MatrixCurve::exponential)
        v *= std::abs (v);
    return v;
}

// Adds the slot's routes for its shaped value v; returns the slot's amount for the editor.
float ModulationMatrix::runSlot (const ActiveSlot& slot, float v) noexcept
{
    const auto* routes = activeRoutes.data() + slot.firstRoute;
    const auto absolute = slot.mode == (int) MatrixMode::absolute;
    auto amountSum = 0.0f;

    // Every amount would be zero (a macro at rest, a wheel at its stop): nothing to add.
    if (v == 0.0f && ! absolute)
        return amountSum;

    for (int r = 0; r < slot.routeCount; ++r)
    {
        const auto& route = routes[r];
        // An absolute slot sets the destinations that take a value and adds to the rest.
        if (absolute)
        {
            amountSum += v;
            if (targets.setAbsolute (route.destination, v))
                continue;
        }

        // A zero amount adds nothing and leaves the amp factor at 1.
        const auto amount = route.depth * v;
        if (amount == 0.0f)
            continue;
        amountSum += amount;
        if (route.sumIndex >= 0)
            targets.sums[(size_t) route.sumIndex] += route.scale * amount;
        else
            targets.add (route.destination, amount, v);
    }
    return amountSum;
}

bool ModulationMatrix::reads (ModSource s) const noexcept
{
    for (int i = 0; i < activeSlotCount; ++i)
        if (activeSlots[(size_t) i].source == toInt (s))
            return true;
    return false;
}

void ModulationMatrix::copyFollowRoutes() noexcept
{
    using D = ModDestination;
    auto& t = targets;
    const std::pair<D, D> copies[] = { { D::osc2Dcw, D::osc1Dcw }, { D::osc2Pw, D::osc1Pw },
                                       { D::osc2Level, D::osc1Level }, { D::osc2Semi, D::osc1Semi },
                                       { D::osc2DcwAttack, D::osc1DcwAttack }, { D::osc2DcwDecay, D::osc1DcwDecay },
                                       { D::osc2DcwSustain, D::osc1DcwSustain }, { D::osc2DcwRelease, D::osc1DcwRelease } };
    for (const auto& [to, from] : copies)
    {
        t.sums[(size_t) toInt (to)] = t.sums[(size_t) toInt (from)];
        if (routesAny (destinationBits ({ from })))
            routedDestinations |= destinationBits ({ to });
    }
    for (const auto& [to, from] : { std::pair<D, D> { D::osc2Dcw, D::osc1Dcw }, { D::osc2Pw, D::osc1Pw }, { D::osc2Level, D::osc1Level } })
        t.absolutes[(size_t) toInt (to)] = t.absolutes[(size_t) toInt (from)];
}
} // namespace lantern::dsp
