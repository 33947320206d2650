#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::apvts
{
// Adds one item per choice of a choice parameter (the labels when given, which must then match the
// choices in number), ticks the current one, and sets the parameter inside one host gesture when an
// item other than the current one is chosen. Anything that is not a choice parameter adds nothing.
void populateChoiceMenu (juce::PopupMenu& menu, juce::AudioProcessorValueTreeState& state,
                         const juce::String& parameterId, juce::StringArray labels);
} // namespace wicker::apvts
