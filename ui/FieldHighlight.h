#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lantern::ui
{
// The highlight frame over a field that is a routing or drop target: a soft fill, an outline and a
// short bar along the top. An error overrides the colour; a transparent colour means the theme's
// modulation-ring colour.
void paintFieldHighlight (juce::Graphics& g, const juce::Rectangle<float>& bounds, juce::Colour colour,
                          bool active, bool error, float cornerRadius);
} // namespace lantern::ui
