#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// What the performance slider, wheel and pad do alike: a value the owner plays by vertical drag or
// keys, reported through the drag triple, with the shared frame, readout and label. It binds to
// nothing; setValue without notification draws only. Each control paints its own body.
class PerformanceControl : public juce::Component
{
public:
    struct Behaviour
    {
        bool bipolar = false;           // -1..+1 with a signed readout, else 0..1
        bool springsBack = false;       // reports 0 on release, before the drag ends
        bool doubleClickResets = false;
        const char* label = "";
        const char* title = "";
        int width = 44;
        juce::MouseCursor::StandardCursorType cursor = juce::MouseCursor::UpDownResizeCursor;
    };

    explicit PerformanceControl (const Behaviour& behaviour);
    ~PerformanceControl() override;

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

protected:
    // The body inside the shared frame.
    virtual void paintControl (juce::Graphics& g) = 0;

private:
    float valueAt (int y) const;

    Behaviour behaviour;
    juce::String label;
    std::function<juce::String (float)> valueFormatter;
    float value = 0.0f;
    bool hovered = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceControl)
};

namespace performance_control
{
// Value for a pointer at whole-pixel y over a control of height h: the top edge is hi, the bottom
// pixel lo. Returns fallback when the control is too short to map.
float valueFromY (int y, int height, float lo, float hi, float fallback);

bool sameValue (float a, float b);

// Default readout: value x 100 rounded; the wheel's bipolar text adds "+" from 1 up.
juce::String defaultValueText (float value, bool signedText);

// Up and Down step by 0.05, Space and Return reset to 0; keys with shift, ctrl or alt pass on.
bool handleKey (const juce::KeyPress& key, float value, const std::function<void (float)>& setValueNotifying);

// Panel fill, outline (focus aware), value readout in the top strip and label in the bottom strip.
void paintFrame (juce::Graphics& g, const juce::Component& control, const juce::String& valueText,
                 const juce::String& label, bool dragging, bool hovered);

// The fader track of the slider and the wheel.
juce::Rectangle<float> trackArea (juce::Rectangle<float> bounds);

// The track's groove, as the slider and the wheel draw it under their value.
void paintTrack (juce::Graphics& g, juce::Rectangle<float> track);
} // namespace performance_control
} // namespace wicker::widgets
