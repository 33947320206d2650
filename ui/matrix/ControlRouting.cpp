/*
 * Connects knobs and scrub fields to the modulation matrix. Wiring registers the control in the
 * RoutingRegistry with its destination and section, then installs callbacks that capture the
 * processor pointer and the destination. Source drops and menus assign routes, depth accessors
 * edit the routed depth parameter, and summaries, colours and overlays are read from the slot,
 * target and macro parameters each time they are asked for. The callbacks hold raw pointers, so
 * the processor and registry must outlive the controls.
 */
#include "ui/matrix/ControlRouting.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/matrix/RoutingRegistry.h"

#include <algorithm>
#include <cmath>

namespace lantern::ui::matrix
{
namespace
{
// Slots, targets and macros are numbered from 1 in parameter IDs; a source or destination index of
// 0 means none.
constexpr int numSlots = 8;
constexpr int numTargets = 8;
constexpr int numMacros = 4;
// The sources a control can be modulated from: drops and its "Modulate from" menu.
constexpr int lastControlSource = 7;

juce::String macroTargetParamId (int macro, int target, const char* field)
{
    // For example, macro 2, target 3 and field "Depth" give "macro2Target3Depth".
    return "macro" + juce::String (macro) + "Target" + juce::String (target) + field;
}

juce::StringArray controlSourceNames()
{
    juce::StringArray names;

    for (int source = 1; source <= lastControlSource; ++source)
        names.add (modulationSources[(size_t) source].displayName);

    return names;
}

float realValue (const juce::RangedAudioParameter& parameter)
{
    // Parameters hold normalised values; this returns the value in the parameter's own range,
    // which for depths can be negative.
    return parameter.convertFrom0to1 (parameter.getValue());
}

void registerControl (std::vector<RoutingRegistry::Entry>& entries, juce::Component& control, int destination,
                      const juce::String& section)
{
    // Re-wiring a component that is already registered updates its entry in place instead of
    // adding it a second time.
    const auto existing = std::find_if (entries.begin(), entries.end(),
                                        [&] (const RoutingRegistry::Entry& e) { return e.component.get() == &control; });

    if (existing != entries.end())
    {
        existing->destination = destination;
        existing->section = section;
    }
    else
    {
        entries.push_back ({ &control, destination, section });
    }
}

// The hooks a knob and a scrub field share; only the drop hook's result differs.
template <typename Control>
void installSharedHooks (RoutingRegistry& registry, Control& control, LanternAudioProcessor& processor,
                         const juce::String& parameterId, int destination)
{
    auto* p = &processor;

    control.setSourceMenu (controlSourceNames(),
                           [p, destination] (int source) { assignModulationRoute (*p, source, destination); });

    // The summary and the clear action look routes up each time they run, so they follow matrix
    // edits made elsewhere.
    control.setModulationSummary ([p, destination] { return describeDestinationModulation (*p, destination); },
                                  [p, destination] { clearDestinationRoutes (*p, destination); });

    // Depth edits from a control write the magnitude; signed depths come only from routing mode.
    control.setDepthAccessors (
        [p, destination]
        {
            // With no route to this destination the read shows 0, and the gesture and write hooks
            // below do nothing.
            auto* depth = findDepthParameterForDestination (*p, destination);
            return depth != nullptr ? std::abs (realValue (*depth)) : 0.0f;
        },
        [p, destination]
        {
            if (auto* depth = findDepthParameterForDestination (*p, destination))
                depth->beginChangeGesture();
        },
        [p, destination] (float value)
        {
            // The magnitude is clamped to 0..1 before normalising, so a depth set negative in
            // routing mode turns positive once it is edited here; dragging to 0.4 writes +0.4.
            if (auto* depth = findDepthParameterForDestination (*p, destination))
                depth->setValueNotifyingHost (depth->convertTo0to1 (juce::jlimit (0.0f, 1.0f, std::abs (value))));
        },
        [p, destination]
        {
            if (auto* depth = findDepthParameterForDestination (*p, destination))
                depth->endChangeGesture();
        });

    control.setModulationColourProvider ([p, destination] { return destinationSourceColour (*p, destination); });

    // The lambda toggles between arming learn for this parameter and cancelling it, and mirrors
    // the new state on the control captured by address.
    control.setOnMidiLearn ([p, parameterId, c = &control]
    {
        if (p->isMidiLearnArmedFor (parameterId))
        {
            p->cancelMidiLearn();
            c->setMidiLearnActive (false);
        }
        else
        {
            p->armMidiLearn (parameterId);
            c->setMidiLearnActive (true);
        }
    });

    control.setOnRevealInMatrix ([r = &registry, destination] { r->revealDestination (destination); });
}
} // namespace

void wireKnob (RoutingRegistry& registry, wicker::widgets::Knob& knob, LanternAudioProcessor& processor,
               const juce::String& parameterId, int destination, const juce::String& section)
{
    registry.pruneKnobs();
    registerControl (registry.knobs, knob, destination, section);

    knob.setModulatable (true);
    // The knob is marked modulated when a slot routes to this destination; findSlotForDestination
    // returns 0 when none does.
    knob.setModulated (findSlotForDestination (processor, destination) > 0);

    auto* p = &processor;
    // Knob drops hand the route result back to the knob; scrub field drops discard it.
    knob.setOnSourceDropped ([p, destination] (int source) { return assignModulationRoute (*p, source, destination); });
    installSharedHooks (registry, knob, processor, parameterId, destination);
    knob.setOverlayProvider ([p, destination] { return collectModulationOverlays (*p, destination); });
}

void wireScrubField (RoutingRegistry& registry, wicker::widgets::ScrubField& field, LanternAudioProcessor& processor,
                     const juce::String& parameterId, int destination, const juce::String& section)
{
    registry.pruneScrubFields();
    registerControl (registry.scrubFields, field, destination, section);

    field.setModulatable (true);

    auto* p = &processor;
    field.setOnSourceDropped ([p, destination] (int source) { assignModulationRoute (*p, source, destination); });
    installSharedHooks (registry, field, processor, parameterId, destination);
}

juce::RangedAudioParameter* findDepthParameterForDestination (LanternAudioProcessor& processor, int destination)
{
    const auto slot = findSlotForDestination (processor, destination);

    // The depth comes from the slot found for the destination and that slot's target pointing
    // here; either lookup returning 0 means there is no depth.
    if (slot == 0)
        return nullptr;

    const auto target = findTargetForDestination (processor, slot, destination);

    if (target == 0)
        return nullptr;

    return processor.getValueTreeState().getParameter (targetDepthParamId (slot, target));
}

juce::String describeDestinationModulation (LanternAudioProcessor& processor, int destination)
{
    auto& state = processor.getValueTreeState();

    for (int s = 1; s <= numSlots; ++s)
    {
        const auto source = choiceParameterIndex (state, slotSourceParamId (s));

        // Slots whose source is none or outside the control sources are skipped; the first
        // remaining slot with a target here supplies the whole summary.
        if (source < 1 || source > lastControlSource)
            continue;

        const auto t = findTargetForDestination (processor, s, destination);

        if (t == 0)
            continue;

        const auto* depth = state.getParameter (targetDepthParamId (s, t));
        // Shown as a whole-number magnitude, so a depth of -0.42 reads "+42 %"; a missing depth
        // parameter reads 0 %.
        const auto percent = depth != nullptr ? juce::roundToInt (std::abs (realValue (*depth)) * 100.0f) : 0;

        return "Modulating: " + juce::String (modulationSources[(size_t) source].displayName)
             + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 +")) + juce::String (percent) + " %";
    }

    return {};
}

void clearDestinationRoutes (LanternAudioProcessor& processor, int destination)
{
    // Destination 0 marks an unrouted target, so clearing it would reset every empty target.
    if (destination < 1)
        return;

    auto& state = processor.getValueTreeState();

    for (int s = 1; s <= numSlots; ++s)
    {
        for (int t = 1; t <= numTargets; ++t)
        {
            if (choiceParameterIndex (state, targetDestParamId (s, t)) != destination)
                continue;

            // Each matching target, in every slot, is reset to no destination and zero depth, so
            // all routes to this control are removed.
            setChoiceParameterIndex (state, targetDestParamId (s, t), 0);
            setParameterValue (state, targetDepthParamId (s, t), 0.0f);
        }
    }
}

std::vector<wicker::widgets::Knob::ModulationOverlay> collectModulationOverlays (LanternAudioProcessor& processor,
                                                                                int destination)
{
    std::vector<wicker::widgets::Knob::ModulationOverlay> overlays;

    if (destination < 1)
        return overlays;

    auto& state = processor.getValueTreeState();

    // Matrix routes on the inner rings, at most one per slot; silent ones too, the knob skips them.
    for (int s = 1; s <= numSlots; ++s)
    {
        const auto source = choiceParameterIndex (state, slotSourceParamId (s));

        // Unlike the summary, any assigned source counts here, not only those a control can pick.
        if (source < 1)
            continue;

        const auto t = findTargetForDestination (processor, s, destination);

        if (t == 0)
            continue;

        if (const auto* depth = state.getParameter (targetDepthParamId (s, t)))
            overlays.push_back ({ sourceColour (source), std::abs (realValue (*depth)), 0, 0 });
    }

    // Macro targets on the outer ring, scaled by where the macro stands now.
    for (int m = 1; m <= numMacros; ++m)
    {
        for (int t = 1; t <= numTargets; ++t)
        {
            if (choiceParameterIndex (state, macroTargetParamId (m, t, "Dest")) != destination)
                continue;

            // Unlike matrix depths, the macro depth keeps its sign and is scaled by the macro's
            // current value, read with a 0-based index; a depth of -0.5 with the macro at 0.6
            // gives -0.3.
            if (const auto* depth = state.getParameter (macroTargetParamId (m, t, "Depth")))
                overlays.push_back ({ sourceColour (12 + m), realValue (*depth) * processor.getMacroValue (m - 1), 0, 1 });
        }
    }

    return overlays;
}

juce::Colour destinationSourceColour (LanternAudioProcessor& processor, int destination)
{
    const auto slot = findSlotForDestination (processor, destination);

    if (slot > 0)
    {
        const auto source = choiceParameterIndex (processor.getValueTreeState(), slotSourceParamId (slot));

        // A negative source index, like a destination that no slot routes to, falls through to
        // transparent black.
        if (source >= 0)
            return sourceColour (source);
    }

    return juce::Colours::transparentBlack;
}
} // namespace lantern::ui::matrix
