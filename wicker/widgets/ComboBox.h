#pragma once

#include "wicker/widgets/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace wicker::widgets
{
// A plain themed combo box that its owner fills, one item per choice in the parameter's order,
// and may bind to a parameter. Only the surface is painted here; the label child draws the text.
class ComboBox : public juce::ComboBox
{
public:
    ComboBox();
    ~ComboBox() override;

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<wicker::widgets::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBox)
};
} // namespace wicker::widgets
