#pragma once

#include "wicker/theme/Theme.h"
#include "wicker/widgets/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace wicker::widgets
{
// A one-line on/off switch: label left, state text and switch right.
class InlineChipToggle : public juce::Button
{
public:
    explicit InlineChipToggle (juce::String label);
    ~InlineChipToggle() override;

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);
    void setValueStyle (int textStyle);
    // The theme role the value text is drawn in while the chip is enabled (a disabled chip keeps
    // text.disabled); without one the chip picks its colour by state.
    void setValueRole (theme::ColourRole role);

    // Text of each state; "ON" and "OFF" until the owner gives its own.
    void setStateText (std::function<juce::String (bool)> newStateText);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String label;
    std::function<juce::String (bool)> stateText;
    int valueStyle = 6;
    std::optional<theme::ColourRole> valueRole;
    std::unique_ptr<wicker::widgets::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineChipToggle)
};
} // namespace wicker::widgets
