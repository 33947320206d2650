/*
 * Draws one line of text in a product text style: the style chooses the font and whether the text
 * is upper-cased before it is drawn in the given area and colour.
 */
#include "ui/StyledText.h"

#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"

namespace lantern::ui
{
void drawStyledText (juce::Graphics& g, TextStyle style, const juce::String& text, juce::Rectangle<float> area,
                     juce::Colour colour, juce::Justification justification)
{
    g.setFont (fontForStyle (style));
    // Upper-casing goes through upperCaseKeepingUnits rather than a plain toUpperCase, and happens
    // only when the style's spec sets upper.
    wicker::typography::drawSingleLine (g, textStyleSpec (style).upper ? wicker::typography::upperCaseKeepingUnits (text) : text, area, colour,
                                        justification, true);
}

juce::Font smallTextFont()
{
    // Small text is defined as the label style, so any change to that style's font reaches every
    // caller.
    return fontForStyle (TextStyle::label);
}
} // namespace lantern::ui
