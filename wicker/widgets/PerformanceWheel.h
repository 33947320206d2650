#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// Bipolar pitch wheel -1..+1 that springs back to the centre on release and reports that 0 before
// the drag ends, so the owner's last value is always the resting one.
class PerformanceWheel : public juce::Component
{
public:
    PerformanceWheel();
    ~PerformanceWheel() override;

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
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    juce::String label { "PITCH" };
    std::function<juce::String (float)> valueFormatter;
    float value = 0.0f;
    bool returnToCentre = true;
    bool hovered = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceWheel)
};
} // namespace wicker::widgets
