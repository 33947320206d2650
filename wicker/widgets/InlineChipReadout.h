#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
// A one-line label and value shown without a control surface; it takes no clicks.
class InlineChipReadout : public juce::Component
{
public:
    explicit InlineChipReadout (juce::String label);
    ~InlineChipReadout() override;

    void setLabel (const juce::String& text);
    void setValueText (const juce::String& text);
    void setValueColour (juce::Colour colour);
    void setValueStyle (int textStyle);

    void paint (juce::Graphics& g) override;

private:
    juce::String label;
    juce::String valueText;
    juce::Colour valueColour;
    bool hasValueColour = false;
    int valueStyle = 6;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineChipReadout)
};
} // namespace wicker::widgets
