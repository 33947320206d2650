#pragma once

#include "processor/MacroInfo.h"
#include "ui/widgets/perform/MacroNameLabel.h"
#include "wicker/widgets/Buttons.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class LanternAudioProcessor;

namespace lantern::ui::widgets
{
// The playing surface of one macro: a value ring dragged up and down, the editable name, a dice
// that moves the value by the page's variation amount, and the depths of the first four assigned
// targets, dragged sideways. Everything is read from the processor in refresh and written to it at
// once; a press always opens a host gesture that its release closes. Message thread only.
class MacroPerformanceCard : public juce::Component
{
public:
    static constexpr int maxShownTargets = 4;

    MacroPerformanceCard (LanternAudioProcessor& processor, int macroIndex);
    ~MacroPerformanceCard() override;

    void refresh();
    void setVariationAmount (float amount);

    juce::String targetDepthParamId (int target) const;

    juce::Rectangle<int> knobArea() const;
    juce::Rectangle<int> targetColumn() const;
    juce::Rectangle<int> targetBarBounds (int bar) const;
    // The depth track of a bar, as the bar's own layout places it.
    juce::Rectangle<int> targetTrackBounds (int bar) const;
    // Index 0..7 of the target whose depth track (with a small margin) holds the point; -1 for none.
    int targetIndexAt (juce::Point<int> point) const;

    float getValue() const noexcept { return value; }
    float getVariationAmount() const noexcept { return variationAmount; }
    bool isDraggingValue() const noexcept { return draggingValue; }
    int getDraggedTarget() const noexcept { return draggedTarget; }
    const std::array<MacroTargetInfo, 8>& getTargets() const noexcept { return targets; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    wicker::widgets::IconButton& getDiceButton() noexcept { return diceButton; }

    // Border colour and width of the current state, as paint draws them.
    juce::Colour borderColour() const;
    float borderThickness() const noexcept { return draggingValue ? 1.5f : 1.0f; }

    // "+35%", "-100%", "0%".
    static juce::String depthText (float depth);

    // The colours of a target's amount text, depth track and depth fill, as paint draws them in
    // the current palette for a macro of that accent.
    struct TargetBarColours
    {
        juce::Colour amount, track, fill;
    };

    static TargetBarColours targetBarColours (juce::Colour accent);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Rectangle<int> innerArea() const;
    juce::Rectangle<int> knobColumn() const;
    juce::Rectangle<int> valueHotZone() const;
    // Indices (0..7) of the first four assigned targets, in target order; -1 for unused bars.
    std::array<int, maxShownTargets> shownTargets (int& count) const;
    juce::RangedAudioParameter* depthParameter (int target) const;

    LanternAudioProcessor& processor;
    const int macroIndex;
    MacroNameLabel nameLabel;
    wicker::widgets::IconButton diceButton;
    juce::String shownName;
    float value = 0.0f;
    float variationAmount = 0.3f;
    std::array<MacroTargetInfo, 8> targets {};
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    int draggedTarget = -1;
    float dragStartDepth = 0.0f;
    int dragStartX = 0;
    bool draggingValue = false;
    bool hovering = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroPerformanceCard)
};
} // namespace lantern::ui::widgets
