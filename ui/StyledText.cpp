#include "ui/StyledText.h"

namespace lantern::ui
{
void drawStyledText (juce::Graphics& g, TextStyle style, const juce::String& text, juce::Rectangle<float> area,
                     juce::Colour colour, juce::Justification justification)
{
    g.setFont (fontForStyle (style));
    g.setColour (colour);
    g.drawText (textStyleSpec (style).upper ? text.toUpperCase() : text, area, justification, true);
}

juce::Font smallTextFont()
{
    return fontForStyle (TextStyle::label);
}
} // namespace lantern::ui
