#pragma once

#include <juce_core/juce_core.h>

class LanternAudioProcessor;

namespace lantern::ui
{
// Edits of what the parameter tree does not hold, the pattern and the macro names, recorded in the
// processor's undo history the way the tree records parameter changes. Each joins the running undo
// step: the caller begins a step (UndoSteps::begin) where its user action starts. Message thread.
void setPatternStep (LanternAudioProcessor& processor, int index, int note, bool tie, bool accent, float velocity);
void setPatternLength (LanternAudioProcessor& processor, int stepCount);
void clearPatternSteps (LanternAudioProcessor& processor);
void renameMacro (LanternAudioProcessor& processor, int macro, const juce::String& name);
} // namespace lantern::ui
