/*
 * Renders styled text in white into transparent 40-pixel-high images and compares pixels. Capital
 * styles must draw lower and upper case identically, overlong text must stay clipped on one line,
 * and the small-text font must match the label style at 11.
 */
#include "ui/StyledText.h"

#include <gtest/gtest.h>

namespace
{
using namespace lantern::ui;

juce::Image draw (TextStyle style, const juce::String& text, juce::Rectangle<float> area, int width = 200)
{
    // The image is cleared to transparent, so any pixel with non-zero alpha is ink.
    juce::Image image (juce::Image::ARGB, width, 40, true);
    juce::Graphics g (image);
    drawStyledText (g, style, text, area, juce::Colours::white, juce::Justification::centredLeft);
    return image;
}

// Both images must be the same size, since only a's dimensions are walked.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Counts the pixels with any alpha from column x0 to the right edge.
int inkRightOf (const juce::Image& image, int x0)
{
    int ink = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = x0; x < image.getWidth(); ++x)
            ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return ink;
}

TEST (StyledText, CapitalStylesDrawUpperCase)
{
    const juce::Rectangle<float> area { 4, 4, 190, 30 };

    EXPECT_TRUE (textStyleSpec (TextStyle::overline).upper);
    EXPECT_TRUE (samePixels (draw (TextStyle::overline, "slot", area), draw (TextStyle::overline, "SLOT", area)));
    EXPECT_FALSE (samePixels (draw (TextStyle::label, "slot", area), draw (TextStyle::label, "SLOT", area)));
}

TEST (StyledText, LongTextStaysInsideItsAreaOnOneLine)
{
    const auto text = juce::String ("A rather long caption that cannot possibly fit");
    const auto clipped = draw (TextStyle::body, text, { 0, 0, 60, 40 });

    // Nothing is drawn past column 61 for a 60-wide area, yet some ink exists.
    EXPECT_EQ (inkRightOf (clipped, 61), 0);
    EXPECT_GT (inkRightOf (clipped, 0), 0);

    // One line: the ink stays within a band about the style's height around the centre.
    for (int x = 0; x < 60; ++x)
    {
        // Rows 2 and 37 stay empty across the area, so the text never wraps to a second line.
        EXPECT_EQ (clipped.getPixelAt (x, 2).getAlpha(), 0);
        EXPECT_EQ (clipped.getPixelAt (x, 37).getAlpha(), 0);
    }
}

TEST (StyledText, SmallTextIsTheLabelStyle)
{
    EXPECT_FLOAT_EQ (smallTextFont().getHeight(), fontForStyle (TextStyle::label).getHeight());
    EXPECT_FLOAT_EQ (smallTextFont().getHeight(), 11.0f);
}
} // namespace
