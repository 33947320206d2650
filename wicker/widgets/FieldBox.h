#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
// A caption above one hosted control, which the card owns. Unstacked, a 30 px band stays free
// above the caption and the control is inset by 12 px on both sides.
class FieldBox : public juce::Component
{
public:
    explicit FieldBox (juce::String caption);
    ~FieldBox() override;

    void setControl (juce::Component* newControl);
    void setStacked (bool shouldBeStacked);

    juce::Component* getControl() const noexcept { return control; }
    bool isStacked() const noexcept { return stacked; }
    juce::Rectangle<int> captionBounds() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String caption;
    juce::Justification captionJustification { juce::Justification::centredLeft };
    juce::Component* control = nullptr;
    bool stacked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FieldBox)
};
} // namespace wicker::widgets
