/*
 * Declares a component that holds one float value and edits it through mouse, wheel, keyboard and
 * an owned inline text editor. It reports edits through three std::function callbacks rather than
 * a parameter attachment. The paint pass records where the readout lands, and the mouse handlers
 * test positions against that box.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wicker::widgets
{
// A signed amount -1..+1 drawn from a centre line, with a percentage readout. Not bound to a
// parameter: each user edit is reported as onDragStart, onValueChange..., onDragEnd.
class BipolarBar : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    BipolarBar();
    ~BipolarBar() override;

    std::function<void()> onDragStart;
    std::function<void (float value)> onValueChange;
    std::function<void()> onDragEnd;

    void setValue (float newValue);
    void setValueAndNotify (float newValue);
    void setEditable (bool shouldBeEditable);
    void setShowValueText (bool shouldShow);

    float getValue() const noexcept { return value; }
    bool isEditable() const noexcept { return editable; }
    // Clamps to at least 1 pixel and repaints at once, so a zero or negative width never reaches
    // painting; for example, setTrackWidth (0) stores 1.
    void setTrackWidth (int width) { trackWidth = juce::jmax (1, width); repaint(); }
    int getTrackWidth() const noexcept { return trackWidth; }

    // Hit box of the readout as the last paint placed it; empty before the first paint.
    juce::Rectangle<int> getValueTextBox() const noexcept { return valueTextBox; }
    // Returns null whenever no editor object is held; the bar keeps ownership through
    // inlineEditor, so callers only borrow the pointer.
    juce::TextEditor* getInlineEditor() const noexcept { return inlineEditor.get(); }

    // "+35 %", "-100 %", "0 %".
    static juce::String valueText (float value);
    float valueForPosition (float x) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    void editStep (float newValue);
    void beginInlineEdit();
    bool isOverValueText (juce::Point<int> p) const;

    // Starts at 0, the centre line, so a new bar shows no signed amount.
    float value = 0.0f;
    // Default track width in pixels. It is changed only through setTrackWidth, which keeps it at 1
    // or more.
    int trackWidth = 252;
    bool showValueText = true;
    // Starts false, so an editable bar has to be asked for through setEditable.
    bool editable = false;
    bool dragging = false;
    bool hovered = false;
    juce::Rectangle<int> valueTextBox;
    std::unique_ptr<juce::TextEditor> inlineEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BipolarBar)
};
} // namespace wicker::widgets
