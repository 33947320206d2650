#pragma once

#include "wicker/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
// Fill and optional outline of a rounded panel; nothing for an empty area, no outline for a stroke
// of 0 or a fully transparent border.
void paintRoundedPanel (juce::Graphics& g, const juce::Rectangle<int>& area, juce::Colour fill,
                        juce::Colour border, float cornerRadius, float strokeWidth);

// Width of a text chip on the control grid: 44, or the smallest of 96, 148, 200, ... that holds
// the text plus its allowance (36 with an icon, 16 without).
int chipWidthForText (const juce::String& text, bool withIcon);

// The rounded panel with an inner margin that every page and card is built on. Colours are taken
// when set: a later theme change reaches a frame through its setters.
class SectionFrame : public juce::Component
{
public:
    SectionFrame();
    ~SectionFrame() override;

    juce::Rectangle<int> getContentBounds() const;

    void setInset (int newInset);
    void setBackgroundColour (juce::Colour colour);
    void setBorderColour (juce::Colour colour);
    void setBackgroundRole (theme::ColourRole role);
    void setBorderRole (theme::ColourRole role);
    void setCornerRadius (float radius);
    void setStrokeWidth (float width);

    int getInset() const noexcept { return inset; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    juce::Colour getBorderColour() const noexcept { return borderColour; }
    float getCornerRadius() const noexcept { return cornerRadius; }
    float getStrokeWidth() const noexcept { return strokeWidth; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    int inset = 12;
    juce::Colour backgroundColour;
    juce::Colour borderColour;
    float cornerRadius = 8.0f;
    float strokeWidth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionFrame)
};
} // namespace wicker::widgets
