#include "ui/Editor.h"

#include "processor/LanternAudioProcessor.h"

namespace lantern::ui
{
Editor::Editor (LanternAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (designWidth, designHeight);
}

Editor::~Editor() = default;

void Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101216));
}
} // namespace lantern::ui
