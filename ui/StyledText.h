#pragma once

#include "ui/theme/Fonts.h"

#include <juce_graphics/juce_graphics.h>

namespace lantern::ui
{
// One line of text in a product text style, in capitals when the style asks for them, ending in
// an ellipsis when it does not fit.
void drawStyledText (juce::Graphics& g, TextStyle style, const juce::String& text, juce::Rectangle<float> area,
                     juce::Colour colour, juce::Justification justification);

// The font of small captions and read-outs (the label style, book 11 px).
juce::Font smallTextFont();
} // namespace lantern::ui
