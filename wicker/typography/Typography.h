#pragma once

#include <juce_graphics/juce_graphics.h>

namespace wicker::typography
{
// The widget library's text styles. The numbers are fixed: layouts and documents refer to styles
// by number, and values outside 0..15 read as body (4).
enum class TextStyle : int
{
    sectionTitle = 0, // semibold 15, tracking 0.375
    heading = 1,      // semibold 18
    overline = 2,     // semibold 10, tracking 0.8, drawn in capitals
    labelStrong = 3,  // semibold 12
    body = 4,         // book 14
    bodySmall = 5,    // book 11
    value = 6,        // semibold 12
    button = 7,       // semibold 13
    caption = 8,      // book 10
    valueSmall = 9,   // semibold 11
    mono = 10,        // mono book 11
    micro = 11,       // book 10
    hint = 12,        // book 11, italic
    label = 13,       // book 11
    chip = 14,        // book 10
    display = 15      // book 30
};

juce::Typeface::Ptr bookTypeface();
juce::Typeface::Ptr semiboldTypeface();

juce::Font withHeight (juce::Typeface::Ptr typeface, float height);
juce::Font withTracking (juce::Font font, float tracking);

juce::Font font (TextStyle style);

void drawText (juce::Graphics& g, TextStyle style, const juce::String& text, juce::Rectangle<int> area,
               juce::Colour colour, juce::Justification justification);

// Capitals for a text that shows a choice or a state. A unit after a number keeps its own case
// ("-6.0 dB", "48 kHz", "250 ms"): it is neither a choice nor a state.
juce::String upperCaseKeepingUnits (const juce::String& text);

// Width of the glyph bounding box of text set on one line, the measure layouts size chips and
// labels by.
float glyphBoundsWidth (const juce::Font& font, const juce::String& text);
} // namespace wicker::typography
