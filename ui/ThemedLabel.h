#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui
{
// The palette token whose live colour equals the colour, the first in a fixed order (text, bg,
// border, accent, semantic, control), "transparent" for transparent black, else empty.
juce::String themeTokenForColour (juce::Colour colour);

// Sets up a static caption: text, font, colour, centred-left, deaf to the mouse. When the colour
// is a palette token's, the label is tagged with the token ("lantern.theme.label") so that a theme
// change recolours it.
void styleThemedLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour);
} // namespace lantern::ui
