#include "wicker/theme/Contrast.h"

#include <gtest/gtest.h>

namespace
{
namespace contrast = wicker::theme::contrast;

float weakest (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds)
{
    auto result = 21.0f;

    for (auto b : backgrounds)
        result = std::min (result, contrast::contrastRatio (contrast::drawnColour (colour, b), b));

    return result;
}
} // namespace

// A colour that passes is kept exactly; one that fails moves towards more contrast until it just
// passes, judged as it lands (alpha included) on every background.
TEST (Contrast, KeepsAColourThatPassesAndMovesOneThatFailsTheLeast)
{
    const auto white = juce::Colours::white, black = juce::Colours::black;

    struct Case
    {
        juce::uint32 colour;
        float minimum;
        bool kept;
    };

    const Case cases[] = {
        { 0xff767676, contrast::minimumTextContrast, true },       // 4.54:1
        { 0xff777777, contrast::minimumTextContrast, false },      // 4.48:1
        { 0xcc606060, contrast::minimumTextContrast, false },      // lands as #818181, 3.9:1
        { 0x80000000, contrast::minimumNonTextContrast, true },    // lands as #808080, 3.95:1
    };

    for (const auto& c : cases)
    {
        const auto colour = juce::Colour (c.colour);
        const auto moved = contrast::withContrast (colour, { white }, c.minimum);
        const auto where = colour.toDisplayString (true);

        EXPECT_EQ (moved == colour, c.kept) << where;
        EXPECT_EQ (moved.getAlpha(), colour.getAlpha()) << where;
        EXPECT_GE (weakest (moved, { white }), c.minimum) << where;
        EXPECT_TRUE (c.kept || weakest (moved, { white }) < c.minimum * 1.03f) << where << " moved further than needed";
        EXPECT_TRUE (c.kept || moved.withAlpha (1.0f).getPerceivedBrightness() < colour.withAlpha (1.0f).getPerceivedBrightness()) << where;
    }

    EXPECT_EQ (contrast::drawnColour (black.withAlpha (0.5f), white), juce::Colour (0xff808080));
    EXPECT_FALSE (contrast::meets (juce::Colour (0xff777777), { white }, contrast::minimumTextContrast));
}

// A bar's track shows its range on every background and its fill its amount on the track, also
// where the track starts far from the background and leaves the fill no room on its side.
TEST (Contrast, BarsKeepTrackAndFillApartFromWhatTheyLieOn)
{
    struct Case
    {
        juce::uint32 track, fill, background;
    };

    const Case cases[] = {
        { 0xffe0e0e0, 0xffd0d0d0, 0xffffffff },   // both faint on white
        { 0xff3c3830, 0xff304020, 0xffb8a888 },   // a dark hairline on a mid-tone surface
        { 0xff487784, 0xff9abb29, 0xff051b1e },   // a dark theme's hairline and accent
    };

    for (const auto& c : cases)
    {
        const auto background = juce::Colour (c.background);
        const auto bar = contrast::barColours (juce::Colour (c.track), juce::Colour (c.fill), { background });
        EXPECT_GE (contrast::contrastRatio (bar.track, background), contrast::minimumNonTextContrast) << background.toDisplayString (false);
        EXPECT_GE (contrast::contrastRatio (bar.fill, bar.track), contrast::minimumNonTextContrast) << background.toDisplayString (false);
    }

    // Already apart: both keep their colours.
    const auto kept = contrast::barColours (juce::Colours::black, juce::Colours::white, { juce::Colour (0xff808080) });
    EXPECT_EQ (kept.track, juce::Colours::black);
    EXPECT_EQ (kept.fill, juce::Colours::white);
}

// A dimmed component's text keeps the minimum on its drawn colour: the faintest alpha from the one
// asked for that does, and full opacity where none short of it does.
TEST (Contrast, DimmingStopsWhereTheDrawnColourStillReads)
{
    const auto white = juce::Colours::white;
    const auto alpha = contrast::readableAlpha (juce::Colours::black, white, 0.2f, contrast::minimumNonTextContrast);
    const auto at = [white] (float a) { return contrast::contrastRatio (contrast::drawnColour (juce::Colours::black.withAlpha (a), white), white); };
    EXPECT_GT (alpha, 0.2f);
    EXPECT_GE (at (alpha), contrast::minimumNonTextContrast);
    EXPECT_LT (at (alpha - 0.01f), contrast::minimumNonTextContrast);

    EXPECT_FLOAT_EQ (contrast::readableAlpha (juce::Colours::black, white, 0.9f, contrast::minimumNonTextContrast), 0.9f);
    EXPECT_FLOAT_EQ (contrast::readableAlpha (juce::Colour (0xffcccccc), white, 0.5f, contrast::minimumNonTextContrast), 1.0f);
}
