/*
 * Reads and writes the modulation matrix only through the processor's parameter state. The id
 * builders name each slot and target parameter. The lookups scan slots 1..8 and targets 1..8 in
 * order and return the first match or 0. The setters wrap each write in its own change gesture.
 * assignModulationRoute combines these to place a route, while the two registry functions at the
 * end change widget display state only.
 */
#include "ui/matrix/ModulationRoutes.h"

#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/matrix/RoutingRegistry.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ScrubField.h"

#include <cmath>

namespace lantern::ui
{
namespace
{
constexpr int numRouteSlots = 8;
constexpr int numRouteTargets = 8;

// A missing or non-choice source parameter reads -1, which equals neither 0 (off) nor any real
// source, so such a slot is never treated as free or as a match.
int slotSource (juce::AudioProcessorValueTreeState& state, int slot)
{
    return choiceParameterIndex (state, slotSourceParamId (slot));
}

int targetDestination (juce::AudioProcessorValueTreeState& state, int slot, int target)
{
    return choiceParameterIndex (state, targetDestParamId (slot, target));
}

// Returns the first target whose destination equals the argument; with destination 0 it finds the
// first free target, which is how firstFreeTarget and assignModulationRoute find room.
int findTarget (juce::AudioProcessorValueTreeState& state, int slot, int destination)
{
    for (int t = 1; t <= numRouteTargets; ++t)
        if (targetDestination (state, slot, t) == destination)
            return t;

    return 0;
}

// Visits only entries whose component still exists, is a Knob and has a destination of at least 1;
// other entries are skipped but not removed.
template <typename Visit>
void forEachLiveKnob (const matrix::RoutingRegistry& registry, Visit&& visit)
{
    for (const auto& entry : registry.knobs)
        if (auto* knob = dynamic_cast<wicker::widgets::Knob*> (entry.component.get()); knob != nullptr && entry.isLive())
            visit (*knob);
}
} // namespace

juce::String slotSourceParamId (int slot)
{
    return "mod" + juce::String (slot) + "Source";
}

juce::String targetDepthParamId (int slot, int target)
{
    return "mod" + juce::String (slot) + "Target" + juce::String (target) + "Depth";
}

juce::String targetDestParamId (int slot, int target)
{
    return "mod" + juce::String (slot) + "Target" + juce::String (target) + "Dest";
}

int choiceParameterIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id)))
        return choice->getIndex();

    return -1;
}

int findRouteSlot (LanternAudioProcessor& processor, int source, int destination)
{
    auto& state = processor.getValueTreeState();

    if (destination < 1)
        return 0;

    for (int s = 1; s <= numRouteSlots; ++s)
        if (slotSource (state, s) == source && findTarget (state, s, destination) > 0)
            return s;

    return 0;
}

int findSlotForDestination (LanternAudioProcessor& processor, int destination)
{
    auto& state = processor.getValueTreeState();

    if (destination < 1)
        return 0;

    // Requiring a source above 0 skips off slots (0) and unreadable ones (-1), even when one of
    // their targets still names the destination.
    for (int s = 1; s <= numRouteSlots; ++s)
        if (slotSource (state, s) > 0 && findTarget (state, s, destination) > 0)
            return s;

    return 0;
}

int findTargetForDestination (LanternAudioProcessor& processor, int slot, int destination)
{
    if (destination < 1)
        return 0;

    return findTarget (processor.getValueTreeState(), slot, destination);
}

int firstFreeTarget (LanternAudioProcessor& processor, int slot)
{
    return findTarget (processor.getValueTreeState(), slot, 0);
}

float parameterPlainValue (LanternAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);

    if (parameter == nullptr)
        return 0.0f;

    return parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
}

void setChoiceParameterIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id, int index)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id));

    if (choice == nullptr || choice->choices.size() < 2)
        return;

    if (choice->getIndex() == index)
        return;

    // Maps the index evenly onto 0..1: with five choices, index 2 becomes 2 / 4 = 0.5; an index
    // past either end clamps to the first or last choice.
    const auto normalised = juce::jlimit (0.0f, 1.0f, (float) index / (float) (choice->choices.size() - 1));
    choice->beginChangeGesture();
    choice->setValueNotifyingHost (normalised);
    choice->endChangeGesture();
}

void setParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue)
{
    auto* parameter = state.getParameter (id);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // Snapping first keeps stepped parameters on a legal step; the clamp catches plain values
    // beyond the range ends.
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

bool assignModulationRoute (LanternAudioProcessor& processor, int source, int destination)
{
    // The choice writes below clamp their index, so a number outside the lists would quietly
    // route something else (or, for destination 0, claim a free target as an existing route).
    if (source < 1 || source >= modSourceNames.size() || destination < 1 || destination >= modDestinationNames.size())
        return false;

    auto& state = processor.getValueTreeState();

    // First pass, in slot order over slots already carrying this source: the first such slot
    // either revives a route it already holds or fills its first free target.
    for (int s = 1; s <= numRouteSlots; ++s)
    {
        if (slotSource (state, s) != source)
            continue;

        if (const auto t = findTarget (state, s, destination); t > 0)
        {
            // An existing route is revived, never doubled; a sounding one is left as it is.
            const auto depthId = targetDepthParamId (s, t);

            // A magnitude below silentDepth counts as no route, so a stored -0.0005 is reset to
            // 0.35, while -0.2 stays as it is.
            if (std::abs (parameterPlainValue (processor, depthId)) < silentDepth)
                setParameterValue (state, depthId, defaultRouteDepth);

            return true;
        }

        if (const auto t = findTarget (state, s, 0); t > 0)
        {
            setChoiceParameterIndex (state, targetDestParamId (s, t), destination);
            setParameterValue (state, targetDepthParamId (s, t), defaultRouteDepth);
            return true;
        }
    }

    // Reached only when no slot with this source held the destination or had room: the first slot
    // whose source reads exactly 0 takes the source and uses its target 1.
    for (int s = 1; s <= numRouteSlots; ++s)
    {
        if (slotSource (state, s) != 0)
            continue;

        setChoiceParameterIndex (state, slotSourceParamId (s), source);
        setChoiceParameterIndex (state, targetDestParamId (s, 1), destination);
        setParameterValue (state, targetDepthParamId (s, 1), defaultRouteDepth);
        return true;
    }

    // Every slot holds another source or is unreadable, and no slot with this source had room.
    return false;
}

void clearRoutingDisplays (matrix::RoutingRegistry& registry)
{
    // Dead entries are skipped but stay in the lists, since this does not prune.
    forEachLiveKnob (registry, [] (wicker::widgets::Knob& knob) { knob.setRoutingHighlight (false, juce::Colours::transparentBlack); });

    for (const auto& entry : registry.scrubFields)
        if (auto* field = dynamic_cast<wicker::widgets::ScrubField*> (entry.component.get()); field != nullptr && entry.isLive())
            field->setRoutingHighlight (false, juce::Colours::transparentBlack);
}

void exitRoutingMode (matrix::RoutingRegistry& registry)
{
    // The source is cleared and the list pruned before the knobs are told, so only surviving knobs
    // are visited.
    registry.activeSource = 0;
    registry.pruneKnobs();
    forEachLiveKnob (registry, [] (wicker::widgets::Knob& knob) { knob.exitRoutingMode(); });
}
} // namespace lantern::ui
