#pragma once

#include "wicker/widgets/Knob.h"
#include "wicker/widgets/ScrubField.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class LanternAudioProcessor;

// Makes a knob or scrub field routable: registers it in its editor's routing registry and installs
// the hooks through which its modulation affordances (source drops, "Modulate from", tooltip line,
// "Remove modulation", depth editing, rings, MIDI learn, "Reveal in matrix") act on the matrix
// parameters. Cards call it while they are built and again when they rebind a control; calling it
// again replaces the entry's destination, section and every hook. The section names the card the
// control sits on, for the source assignment menu. The registry must outlive the control's hooks.
// Message thread only.
namespace lantern::ui::matrix
{
class RoutingRegistry;

void wireKnob (RoutingRegistry& registry, wicker::widgets::Knob& knob, LanternAudioProcessor& processor,
               const juce::String& parameterId, int destination, const juce::String& section = {});
// The same for a scrub field, which has no rings and no modulated look of its own.
void wireScrubField (RoutingRegistry& registry, wicker::widgets::ScrubField& field, LanternAudioProcessor& processor,
                     const juce::String& parameterId, int destination, const juce::String& section = {});

// The depth parameter of the route a control edits: the first target on the destination in the
// first slot with a source that routes it; null when none.
juce::RangedAudioParameter* findDepthParameterForDestination (LanternAudioProcessor& processor, int destination);

// "Modulating: LFO 1 · +35 %" for the first slot with a control source (1..7) that routes the
// destination; empty when none.
juce::String describeDestinationModulation (LanternAudioProcessor& processor, int destination);

// Removes every matrix target on the destination (destination off, depth 0); slot sources and
// macro targets stay.
void clearDestinationRoutes (LanternAudioProcessor& processor, int destination);

// The rings of a destination: one per slot that routes it (depth magnitude), then one per macro
// target on it (signed depth times the macro's value, on the outer ring).
std::vector<wicker::widgets::Knob::ModulationOverlay> collectModulationOverlays (LanternAudioProcessor& processor,
                                                                                int destination);

// The colour of the source of the first slot routing the destination; transparent when none.
juce::Colour destinationSourceColour (LanternAudioProcessor& processor, int destination);
} // namespace lantern::ui::matrix
