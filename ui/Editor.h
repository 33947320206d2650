#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class LanternAudioProcessor;

namespace lantern::ui
{
// The plug-in window: a fixed 1332 x 926 design. It is also the drag-and-drop container that
// encloses every source chip.
class Editor : public juce::AudioProcessorEditor,
               public juce::DragAndDropContainer
{
public:
    static constexpr int designWidth = 1332;
    static constexpr int designHeight = 926;

    explicit Editor (LanternAudioProcessor& processor);
    ~Editor() override;

    void paint (juce::Graphics& g) override;

private:
    LanternAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace lantern::ui
