#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// Square pad 0..1 taken from the vertical position (channel pressure); it springs back to 0 on
// release and reports that 0 before the drag ends.
class PressurePad : public juce::Component
{
public:
    PressurePad();
    ~PressurePad() override;

    std::function<void()> onDragStart;
    std::function<void (float)> onValueChange;
    std::function<void()> onDragEnd;

    void setLabel (const juce::String& text);
    void setValueFormatter (std::function<juce::String (float)> formatter);
    void setValue (float v, bool notify);

    float getValue() const noexcept            { return value; }
    const juce::String& getLabel() const       { return label; }
    bool isDragging() const noexcept           { return dragging; }
    juce::String getValueText() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    juce::String label { "PRESS" };
    std::function<juce::String (float)> valueFormatter;
    float value = 0.0f;
    bool returnToCentre = true;
    bool hovered = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PressurePad)
};
} // namespace wicker::widgets
