#pragma once

#include "wicker/widgets/InlineValueEditor.h"
#include "wicker/widgets/RoutableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wicker::widgets
{
// The routable drag-to-scrub numeric field: vertical velocity drag, optional caption and unit,
// inline entry on double-click, and a modulation badge in place of the knob's rings.
class ScrubField : public RoutableSlider
{
public:
    enum class Layout : int
    {
        valueOnly = 0,
        labelled = 1,
        labelledCompact = 2,
        stacked = 3
    };

    ScrubField (Layout layout, bool showPlusSign);
    ~ScrubField() override;

    void setLabel (const juce::String& text);
    void setAccessibleTitle (const juce::String& text);
    void setUnit (const juce::String& text);
    void setDecimals (int count);
    void setValueFormatter (std::function<juce::String (double)> formatter);
    void setTooltipText (const juce::String& text);

    void setModulatable (bool on);
    void setMidiLearnActive (bool on);
    void setOnSourceDropped (std::function<void (int)> callback);

    int getDecimals() const noexcept { return decimals; }
    bool isEditing() const noexcept { return editing; }
    bool hasRoutingHighlight() const noexcept { return routingHighlight; }
    float getPulsePhase() const noexcept { return pulsePhase; }
    juce::TextEditor* getInlineEditor() const noexcept { return inlineEditor.get(); }

    // Click area of the modulation badge as the last paint placed it.
    juce::Rectangle<int> getBadgeBounds() const noexcept { return badgeBounds; }

    // The value as drawn: formatted, signed and with its unit.
    juce::String displayText() const;

    // "Modulating: LFO 1 · +35 %" -> "LFO +35%"; empty without "Modulating:".
    static juce::String modulationBadgeText (const juce::String& summary);

    struct Badge
    {
        juce::Rectangle<int> bounds;
        int kind = 0; // 0 none, 1 full text, 2 first word, 3 dot
        juce::String text;
    };

    // Where a badge with this text goes inside area, and in which form.
    static Badge badgeLayout (juce::Rectangle<int> area, const juce::String& text);

    void handleContextMenuResult (int result) override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void resized() override;


    class PulseTimer : public juce::Timer
    {
    public:
        explicit PulseTimer (ScrubField& owner) : field (owner) {}
        void timerCallback() override;

    private:
        ScrubField& field;
    };

private:
    void modulationInfoChanged() override;
    void enterEditMode();
    void refreshTooltip();
    void refreshTitle();
    void setSensitivityFrom (const juce::ModifierKeys& mods);
    juce::Rectangle<int> editorBounds() const;
    void paintBadge (juce::Graphics& g, const Badge& badge, juce::Colour colour);

    Layout layout;
    bool showPlusSign;
    bool hovered = false;
    bool dragging = false;
    bool editing = false;
    int decimals = 2;
    float pulsePhase = 0.0f;
    juce::String label, accessibleTitle, unit, baseTooltip;
    std::function<juce::String (double)> formatter;
    juce::Rectangle<int> badgeBounds;
    std::unique_ptr<juce::TextEditor> inlineEditor;


    PulseTimer pulseTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrubField)
};
} // namespace wicker::widgets
