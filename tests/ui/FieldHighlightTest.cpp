#include "support/ImageCompare.h"
#include "ui/FieldHighlight.h"
#include "wicker/theme/Theme.h"

#include <gtest/gtest.h>

namespace
{
using lantern::test::samePixels;
using wicker::theme::ColourRole;

juce::Image highlight (juce::Colour colour, bool active, bool error, juce::Rectangle<float> r = { 10, 10, 60, 20 })
{
    juce::Image image (juce::Image::ARGB, 80, 60, true);
    juce::Graphics g (image);
    lantern::ui::paintFieldHighlight (g, r, colour, active, error, 2.0f);
    return image;
}

TEST (FieldHighlight, ErrorAndTransparentColourResolveToThemeRoles)
{
    const auto& theme = wicker::theme::current();
    const auto green = juce::Colour (0xff30c060);

    for (const auto active : { false, true })
    {
        EXPECT_TRUE (samePixels (highlight (green, active, true), highlight (theme.colour (ColourRole::semanticError), active, false)));
        EXPECT_TRUE (samePixels (highlight (juce::Colours::transparentBlack, active, false),
                                 highlight (theme.colour (ColourRole::accentModRing), active, false)));
        EXPECT_FALSE (samePixels (highlight (green, active, false), highlight (green, ! active, false)));
    }
}

TEST (FieldHighlight, FillOutlineAndBarInTheirAlphas)
{
    const auto white = juce::Colours::white;
    const auto active = highlight (white, true, false);
    const auto idle = highlight (white, false, false);

    // The fill reaches 2 px outside the bounds; inside, the outline sits on the edge.
    EXPECT_NEAR (active.getPixelAt (40, 8).getAlpha(), 0.18f * 255.0f, 2.0f);
    EXPECT_NEAR (idle.getPixelAt (40, 8).getAlpha(), 0.1f * 255.0f, 2.0f);
    EXPECT_EQ (active.getPixelAt (40, 5).getAlpha(), 0);
    EXPECT_GT (active.getPixelAt (40, 10).getAlpha(), 230);

    // The bar lies 6 px in from the top of a tall field; a field under 30 px high keeps its middle,
    // where caption and value sit, clear and carries the bar along its bottom edge.
    struct Case { float height; int barY; int clearY; };
    for (const auto c : { Case { 40.0f, 16, 30 }, Case { 22.0f, 30, 16 }, Case { 29.0f, 37, 16 } })
    {
        const juce::Rectangle<float> field (10, 10, 60, c.height);
        const auto on = highlight (white, true, false, field);
        const auto off = highlight (white, false, false, field);
        EXPECT_GT (on.getPixelAt (40, c.barY).getAlpha(), 230) << c.height;
        EXPECT_LT (off.getPixelAt (40, c.barY).getAlpha(), on.getPixelAt (40, c.barY).getAlpha()) << c.height;
        EXPECT_LT (on.getPixelAt (40, c.clearY).getAlpha(), 60) << c.height << ": the middle keeps only the soft fill";
    }

    // Degenerate bounds draw without trouble.
    highlight (white, true, false, { 10, 10, 0, 0 });
    highlight (white, false, false, { 10, 10, 4, 1 });
}
} // namespace
