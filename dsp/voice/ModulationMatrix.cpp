/*
 * Turns the modulation parameters into routes and applies them. bind looks up each slot's
 * parameter pointers once. refresh rebuilds, per chunk, a compact list of the slots whose source,
 * destination and depth can act, with each slot's routes stored contiguously. run shapes each kept
 * slot's source value and adds or sets its routes in the targets. Calls go bind, then refresh per
 * chunk, then run per evaluation, with copyFollowRoutes after run because run clears the targets.
 */
#include "dsp/voice/ModulationMatrix.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
namespace
{
// A null pointer reads as 0, so a slot or route left unbound is dropped by addSlot as having no
// source, destination or depth.
float loadValue (const std::atomic<float>* value) noexcept { return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f; }
} // namespace

void ModulationMatrix::bind (const VoiceParameterSource* source)
{
    const auto find = [source] (const juce::String& id) { return source != nullptr ? source->getRawParameterValue (id) : nullptr; };
    for (int i = 0; i < numMatrixSlots + numMacroSlots; ++i)
    {
        auto& binding = bindings[(size_t) i];
        const auto macro = i >= numMatrixSlots;
        // IDs count from 1 for both kinds: binding 0 reads mod1Source, and binding 9 is the second
        // macro, reading macro2Target1Dest and so on.
        const auto slot = juce::String (macro ? i - numMatrixSlots + 1 : i + 1);
        if (! macro)
        {
            binding.source = find ("mod" + slot + "Source");
            binding.mode = find ("matrix" + slot + "Mode");
            binding.curve = find ("matrix" + slot + "Curve");
        }

        const auto stem = (macro ? "macro" : "mod") + slot + "Target";
        for (int j = 1; j <= routesPerSlot; ++j)
        {
            binding.destinations[(size_t) j - 1] = find (stem + juce::String (j) + "Dest");
            binding.depths[(size_t) j - 1] = find (stem + juce::String (j) + "Depth");
        }
    }
}

void ModulationMatrix::refresh (const std::array<float, 4>& macroValues) noexcept
{
    // Counts and route bits start from zero each chunk, so a slot whose parameters went to 0 since
    // the last chunk disappears.
    slotCount = routeCount = 0;
    routedDestinations = 0;
    for (int i = 0; i < numMatrixSlots; ++i)
    {
        const auto& binding = bindings[(size_t) i];
        addSlot (i, binding, (int) loadValue (binding.source), (int) loadValue (binding.mode), (int) loadValue (binding.curve));
    }

    // A macro at rest adds nothing for the whole chunk: its value is handed over per block.
    for (int k = 0; k < numMacroSlots; ++k)
        if (macroValues[(size_t) k] != 0.0f)
            addSlot (-1, bindings[(size_t) (numMatrixSlots + k)], toInt (ModSource::macro1) + k, (int) MatrixMode::up, (int) MatrixCurve::linear);
}

void ModulationMatrix::addSlot (int slotIndex, const SlotBinding& binding, int source, int mode, int curve) noexcept
{
    if (source == 0)
        return;

    // The slot's routes are appended from here; if none qualify, nothing is appended and the slot
    // is not kept.
    const auto first = routeCount;
    for (size_t j = 0; j < routesPerSlot; ++j)
    {
        const auto destination = (int) loadValue (binding.destinations[j]);
        // A stored depth of 1.5 routes as 1.
        const auto depth = std::clamp (loadValue (binding.depths[j]), -1.0f, 1.0f);
        // A down slot's amount is the negated product; negating the depth first gives the same bits.
        if (destination == 0 || depth == 0.0f)
            continue;
        routes[(size_t) routeCount++] = { destination, mode == (int) MatrixMode::down ? -depth : depth };
        // Both the destination's bit and its sum entry's bit are set; a negative sum index sets
        // bit 0.
        if (destination > 0 && destination < numModDestinations)
            routedDestinations |= std::uint64_t { 1 } << destination | std::uint64_t { 1 } << std::max (ModulationTargets::sumIndex (destination), 0);
    }

    // These sources swing -1..1; every other source is taken as 0..1 by shapedValue.
    const auto bipolar = source == toInt (ModSource::lfo1) || source == toInt (ModSource::noteRandom)
                      || source == toInt (ModSource::smoothRandom) || source == toInt (ModSource::beatPhase);
    if (routeCount > first)
        slots[(size_t) slotCount++] = { slotIndex, source, mode, curve, first, routeCount - first, bipolar };
}

void ModulationMatrix::run (const std::array<float, numModSources>& values) noexcept
{
    targets.clear();
    slotAmounts.fill (0.0f);

    for (int s = 0; s < slotCount; ++s)
    {
        const auto& slot = slots[(size_t) s];
        const auto amountSum = runSlot (slot, shapedValue (slot, values));
        // Macro slots carry -1: they still add to the targets but leave the editor's eight amounts
        // untouched.
        if (slot.slot >= 0)
            slotAmounts[(size_t) slot.slot] = amountSum;
    }
}

// The slot's source as its mode and curve shape it: bipolar for a two-way slot, else 0..1.
float ModulationMatrix::shapedValue (const Slot& slot, const std::array<float, numModSources>& values) noexcept
{
    auto v = slot.source > 0 && slot.source < numModSources ? values[(size_t) slot.source] : 0.0f;
    // A two-way slot maps a 0..1 source to -1..1 (0.25 gives -0.5). Any other mode maps a bipolar
    // source to 0..1 (-0.5 gives 0.25).
    if (slot.mode == (int) MatrixMode::bidir)
    {
        if (! slot.bipolar)
            v = 2.0f * v - 1.0f;
    }
    else if (slot.bipolar)
    {
        v = 0.5f * v + 0.5f;
    }

    // Squares the magnitude but keeps the sign: -0.5 becomes -0.25.
    if (slot.curve == (int) MatrixCurve::exponential)
        v *= std::abs (v);
    return v;
}

// Adds the slot's routes for its shaped value v; returns the slot's amount for the editor.
float ModulationMatrix::runSlot (const Slot& slot, float v) noexcept
{
    const auto* slotRoutes = routes.data() + slot.firstRoute;
    const auto absolute = slot.mode == (int) MatrixMode::absolute;
    auto amountSum = 0.0f;
    for (int r = 0; r < slot.routeCount; ++r)
    {
        const auto& route = slotRoutes[r];
        // An absolute slot sets the destinations that take a value and adds to the rest.
        if (absolute)
        {
            amountSum += v;
            // A destination that does not take an absolute value falls through to the additive
            // path below.
            if (targets.setAbsolute (route.destination, v))
                continue;
        }

        const auto amount = route.depth * v;
        amountSum += amount;
        targets.add (route.destination, amount, v);
    }
    return amountSum;
}

bool ModulationMatrix::reads (ModSource s) const noexcept
{
    // Only slots kept by refresh are scanned, so a source whose routes all have depth 0 reads as
    // unused.
    for (int i = 0; i < slotCount; ++i)
        if (slots[(size_t) i].source == toInt (s))
            return true;
    return false;
}

void ModulationMatrix::copyFollowRoutes() noexcept
{
    using D = ModDestination;
    const std::pair<D, D> copies[] = { { D::osc2Dcw, D::osc1Dcw }, { D::osc2Pw, D::osc1Pw },
                                       { D::osc2Level, D::osc1Level }, { D::osc2Semi, D::osc1Semi },
                                       { D::osc2DcwAttack, D::osc1DcwAttack }, { D::osc2DcwDecay, D::osc1DcwDecay },
                                       { D::osc2DcwSustain, D::osc1DcwSustain }, { D::osc2DcwRelease, D::osc1DcwRelease } };
    for (const auto& [to, from] : copies)
    {
        // Assignment replaces whatever the second oscillator's own routes summed, so this has to
        // follow run.
        targets.sums[(size_t) toInt (to)] = targets.sums[(size_t) toInt (from)];
        if (ModulationTargets::takesAbsolute (toInt (to)))
            targets.absolutes[(size_t) toInt (to)] = targets.absolutes[(size_t) toInt (from)];
        if (routesAny (destinationBits ({ from })))
            routedDestinations |= destinationBits ({ to });
    }
}
} // namespace lantern::dsp
