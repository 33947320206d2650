#pragma once

#include <juce_graphics/juce_graphics.h>

namespace wicker::widgets
{
// The 2 px keyboard-focus outline in border.focus, 1 px inside the bounds. Shape 0 is a rectangle
// with the given corner radius, 1 an ellipse, 2 a pill; other shapes draw nothing.
void paintFocusRing (juce::Graphics& g, juce::Rectangle<float> bounds, int shape, float cornerRadius);
} // namespace wicker::widgets
