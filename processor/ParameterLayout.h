#pragma once

#include "processor/ParameterClasses.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The 361 parameters in host order. The ID strings and their order are the identity of every
// stored state and preset: never rename, reorder or remove; new parameters go at the end.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The same parameters as a list, for code that inspects the layout without building a tree.
ParameterList createParameterList();

inline constexpr int numParameters = 361;
