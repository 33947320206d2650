#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// What an inline chip shows, filled fresh for every paint.
struct InlineChipSpec
{
    juce::String label;
    juce::String value;
    bool hovered = false;
    bool pressed = false;
    bool active = false;
    bool focused = false;
    bool enabled = true;
    bool showSurface = false;
    int displayMode = 0;       // 0 standard, 1 gauge indicator, 2 status-chip surface
    int indicator = 2;         // 0 slider line (or gauge), 1 switch, 2 none
    int valueTextStyle = 6;
    juce::Colour valueColour;
    bool hasValueColour = false;
};

// The control surface under a chip, in the terms of the product's control-surface painter: the
// surface variant (9 scrub value, 6 toggle, 10 readout, 14 status chip) and the state flags.
struct ChipSurface
{
    juce::Rectangle<float> area;
    bool hovered = false;
    bool pressed = false;
    bool active = false;
    bool focused = false;
    bool enabled = true;
    int variant = 0;
};

using ChipSurfacePainter = std::function<void (juce::Graphics&, const ChipSurface&)>;

// The control-surface painter belongs to the product, above the widget library; the product installs
// it here. Without one, chips paint the plain theme surface of their variant.
void setChipSurfacePainter (ChipSurfacePainter painter);

void paintInlineChip (juce::Graphics& g, juce::Rectangle<int> bounds, const InlineChipSpec& spec);
} // namespace wicker::widgets
