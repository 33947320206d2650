#pragma once

#include "wicker/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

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
    // An explicit colour, fixed until the next setValueColour or setValueRole.
    void setValueColour (juce::Colour colour);
    // A theme role, read at every paint so that it follows theme changes; replaces an explicit colour.
    void setValueRole (theme::ColourRole role);
    void setValueStyle (int textStyle);

    void paint (juce::Graphics& g) override;

private:
    juce::String label;
    juce::String valueText;
    juce::Colour valueColour;
    bool hasValueColour = false;
    std::optional<theme::ColourRole> valueRole;
    int valueStyle = 6;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineChipReadout)
};
} // namespace wicker::widgets
