#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lantern::ui
{
// How a macro's value ring is drawn; the card and any other macro read-out pass their own.
struct MacroRingStyle
{
    juce::Colour background, track, value;
    float activeTrackAlpha = 0.24f;
    float inset = 4.0f;
    float discGrowth = 4.0f;
    float trackThickness = 3.0f;
    float valueThickness = 4.0f;
    float activityThreshold = 0.0001f;
};

// A disc, a 280.8 degree track open at the bottom and, above the activity threshold, the value arc
// from the track's start. Nothing when the inset leaves no radius.
void paintMacroRing (juce::Graphics& g, juce::Rectangle<float> area, float value, const MacroRingStyle& style);
} // namespace lantern::ui
