#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lantern::ui
{
// 0 book, 1 book italic, 2 semibold, 3 bold, 4 a second semibold object over the same data,
// 5 mono book, 6 wide book, 7 wide bold.
using TypefaceKind = int;

// The product's text styles; values outside 0..16 read as body (4). Capitals (`upper`) are applied
// by the code that draws the text, not by the font.
enum class TextStyle : int
{
    sectionTitle = 0, // semibold 15, tracking 0.375
    heading = 1,      // semibold 18
    overline = 2,     // semibold 10, tracking 0.8, capitals
    labelStrong = 3,  // semibold (second object) 12
    body = 4,         // book 14
    bodySmall = 5,    // book 11
    value = 6,        // semibold 12
    button = 7,       // semibold 13
    caption = 8,      // book 10
    valueSmall = 9,   // semibold (second object) 11
    mono = 10,        // mono book 11
    micro = 11,       // book 10
    hint = 12,        // book italic 11
    label = 13,       // book 11
    chip = 14,        // book 10
    tag = 15,         // semibold (second object) 10
    display = 16      // book 30
};

struct TextStyleSpec
{
    int typefaceKind;
    const char* family; // asked of the installed fonts when the embedded typeface is missing
    const char* style;
    float size;
    float tracking;     // px, applied as the extra kerning factor tracking / size
    bool upper;
};

juce::Typeface::Ptr typeface (TypefaceKind kind);
const TextStyleSpec& textStyleSpec (TextStyle style);
juce::Font makeFont (const TextStyleSpec& spec, juce::Typeface::Ptr typeface);
juce::Font fontForStyle (TextStyle style);
} // namespace lantern::ui
