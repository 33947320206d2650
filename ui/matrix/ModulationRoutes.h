#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;
}

// Modulation routes exist only as the processor's matrix parameters: eight slots, each with a
// source ("mod<s>Source", 0 = off) and eight targets of destination ("mod<s>Target<t>Dest",
// 0 = none) and depth ("mod<s>Target<t>Depth"), slots and targets counted from 1. Every
// route-making path of the editor goes through these functions. Message thread only.
//
// A choice parameter's index is its value to the nearest whole index. A parameter that is missing
// or is no choice has no index and matches nothing, so it is never taken for a free slot or target.
// Destination 0 is "none": the lookups by destination find no route for it, since every free
// target would otherwise answer for it.
namespace lantern::ui
{
// Plain depth of a new route.
constexpr float defaultRouteDepth = 0.35f;
// Depths of smaller magnitude are silent.
constexpr float silentDepth = 0.001f;

juce::String slotSourceParamId (int slot);
juce::String targetDepthParamId (int slot, int target);
juce::String targetDestParamId (int slot, int target);

// The choice index of a parameter, -1 when it is missing or no choice.
int choiceParameterIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id);

// First slot 1..8 with this source and a target on the destination; 0 when none.
int findRouteSlot (LanternAudioProcessor& processor, int source, int destination);
// First slot 1..8 with any source and a target on the destination, whatever its depth; 0 when none.
int findSlotForDestination (LanternAudioProcessor& processor, int destination);
// First target 1..8 of the slot on the destination; 0 when none.
int findTargetForDestination (LanternAudioProcessor& processor, int slot, int destination);
// First target 1..8 of the slot with no destination; 0 when none.
int firstFreeTarget (LanternAudioProcessor& processor, int slot);

// The parameter's plain value; 0 when it is missing.
float parameterPlainValue (LanternAudioProcessor& processor, const juce::String& id);

// Sets a choice parameter inside its own gesture; an index that is already set sends nothing.
void setChoiceParameterIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id, int index);
// Sets a parameter from a plain value snapped to its range, inside its own gesture, even when the
// value does not change.
void setParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue);

// Routes the source to the destination at the default depth: revives a silent route that exists,
// fills a free target of a slot with this source, or takes the first free slot. Each parameter is
// written in a gesture of its own. False when the matrix is full, or when source or destination
// is not one the matrix can hold; nothing is written then.
bool assignModulationRoute (LanternAudioProcessor& processor, int source, int destination);

// Takes every knob and scrub field of the registry out of its routing-target highlight.
void clearRoutingDisplays (matrix::RoutingRegistry& registry);
// Leaves the registry's routing mode: no active source, and none of its knobs in routing mode.
void exitRoutingMode (matrix::RoutingRegistry& registry);
} // namespace lantern::ui
