#pragma once

#include "wicker/theme/Theme.h"
#include "wicker/widgets/InlineValueEditor.h"
#include "wicker/widgets/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace wicker::widgets
{
// A one-line number: label left, value right, changed by vertical dragging, the wheel, keys or a
// typed value (double-click).
class InlineChipSlider : public juce::Slider
{
public:
    explicit InlineChipSlider (juce::String label);
    ~InlineChipSlider() override;

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);
    void setLabel (const juce::String& text);
    void setValueFormatter (std::function<juce::String (double)> formatter);
    void setValueStyle (int textStyle);
    void setDisplayMode (int mode);
    // The theme role the value text is drawn in while the chip is enabled (a disabled chip keeps
    // text.disabled); without one the chip picks its colour by state.
    void setValueRole (theme::ColourRole role);

    // Typed values are read with this parser; without one, with the library's installed parser.
    void setValueParser (ValueTextParser parser);

    juce::TextEditor* getInlineEditor() const noexcept { return inlineEditor.get(); }
    juce::String getValueText() const { return formatter (getValue()); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void commitText (const juce::String& text);
    void closeEditor();

    juce::String label;
    std::function<juce::String (double)> formatter;
    ValueTextParser valueParser;
    int valueStyle = 6;
    std::optional<theme::ColourRole> valueRole;
    int displayMode = 0;
    bool hovered = false;
    bool pressed = false;
    std::unique_ptr<wicker::widgets::SliderAttachment> attachment;
    std::unique_ptr<juce::TextEditor> inlineEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineChipSlider)
};
} // namespace wicker::widgets
