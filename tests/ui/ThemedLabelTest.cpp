/*
 * Tests the mapping from palette colours back to theme tokens, and the labels styled with that
 * mapping. themeTokenForColour must return the section.key token of an exactly matching colour,
 * follow a fixed order when two tokens share a colour, and otherwise give "transparent" or
 * nothing. styleThemedLabel stores that token on the label, so applyThemeToComponent can recolour
 * the label after the palette changes. Each test first gives every palette entry its own colour,
 * and the fixture's guard restores the palette afterwards.
 */
#include "ui/ThemedLabel.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"

#include "ThemeStateGuard.h"

#include <gtest/gtest.h>

namespace
{
using namespace lantern::ui;

class ThemedLabelTest : public testing::Test
{
protected:
    const lantern::test::ThemeStateGuard themeState;

    // Every entry a colour of its own, so that no two tokens share one.
    static void makeEntriesDistinct()
    {
        // Starts at 0xff102030 and adds one to each channel per entry, so the second entry is
        // 0xff112131 and the third 0xff122232.
        juce::uint32 rgb = 0x102030;

        for (const auto& entry : paletteEntries())
        {
            *entry.colour = juce::Colour (0xff000000 | rgb);
            rgb += 0x010101;
        }
    }

    static juce::String tokenOf (const PaletteEntry& entry)
    {
        // Section "text" with key "primary" gives "text.primary".
        return juce::String (entry.section) + "." + entry.key;
    }
};

TEST_F (ThemedLabelTest, EveryTokenColourRoundTrips)
{
    makeEntriesDistinct();
    int tokens = 0;

    for (const auto& entry : paletteEntries())
    {
        if (entry.hasToken)
        {
            EXPECT_EQ (themeTokenForColour (*entry.colour), tokenOf (entry));
            ++tokens;
        }
        else
        {
            EXPECT_EQ (themeTokenForColour (*entry.colour), juce::String()) << tokenOf (entry) << " has no token";
        }
    }

    // 43 entries carry a token; the rest must map to no token even though their colours are
    // distinct.
    EXPECT_EQ (tokens, 43);
}

TEST_F (ThemedLabelTest, SharedColourResolvesToTheEarlierTokenInLookupOrder)
{
    struct Case
    {
        juce::Colour* first;
        juce::Colour* second;
        const char* expected;
    };

    // Text comes before bg, and bg before control, whatever the palette table's order.
    const Case cases[] = {
        { &palette::textSecondary, &palette::controlText, "text.secondary" },
        { &palette::controlFill, &palette::bgSurface2, "bg.surface2" },
        { &palette::bgGround, &palette::textDisabled, "text.disabled" },
        { &palette::accentPrimary, &palette::accentBrand, "accent.primary" },
        { &palette::controlButtonMark, &palette::controlToggleMark, "control.toggleMark" },
    };

    for (const auto& c : cases)
    {
        // Fresh distinct colours for each case, so only the pair made equal here collide.
        makeEntriesDistinct();
        *c.second = *c.first;
        EXPECT_EQ (themeTokenForColour (*c.first), c.expected);
    }
}

TEST_F (ThemedLabelTest, TransparentAndUnknownColours)
{
    makeEntriesDistinct();
    // Matches are exact ARGB, so transparent black maps to "transparent" when no token holds it,
    // while transparent white, an unused opaque colour and a token colour at half alpha all find
    // nothing.
    EXPECT_EQ (themeTokenForColour (juce::Colour (0x00000000)), "transparent");
    EXPECT_EQ (themeTokenForColour (juce::Colour (0x00ffffff)), juce::String());
    EXPECT_EQ (themeTokenForColour (juce::Colour (0xfffe0102)), juce::String());
    EXPECT_EQ (themeTokenForColour (palette::textPrimary.withAlpha (0.5f)), juce::String());

    // A token that holds transparent black is found before the fallback.
    palette::bgPanel = juce::Colour (0x00000000);
    EXPECT_EQ (themeTokenForColour (juce::Colour (0x00000000)), "bg.panel");
}

TEST_F (ThemedLabelTest, StyledLabelIsTaggedAndDeafToTheMouse)
{
    makeEntriesDistinct();
    const auto font = fontForStyle (TextStyle::label);

    juce::Label label;
    auto child = std::make_unique<juce::Component>();
    label.addAndMakeVisible (*child);

    // A palette colour tags the label with its token and makes it ignore clicks, both for itself
    // and for its children.
    styleThemedLabel (label, "CUTOFF", font, palette::textTertiary);
    EXPECT_EQ (label.getProperties()["lantern.theme.label"].toString(), "text.tertiary");
    EXPECT_EQ (label.getText(), "CUTOFF");
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), font.getHeight());
    EXPECT_EQ (label.findColour (juce::Label::textColourId), palette::textTertiary);
    EXPECT_EQ (label.getJustificationType().getFlags(), juce::Justification::centredLeft);

    bool clicksSelf = true, clicksChildren = true;
    label.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);

    const auto custom = juce::Colour (0xff7e1234);
    juce::Label fresh;
    styleThemedLabel (fresh, "X", font, custom);
    // A colour that no token holds leaves the label untagged.
    EXPECT_FALSE (fresh.getProperties().contains ("lantern.theme.label"));
}

TEST_F (ThemedLabelTest, ThemeChangeRecoloursTaggedLabelsFromTheirToken)
{
    makeEntriesDistinct();
    const auto font = fontForStyle (TextStyle::label);
    const auto custom = juce::Colour (0xff7e1234);

    juce::Label tagged, untagged;
    styleThemedLabel (tagged, "A", font, palette::accentEmber);
    styleThemedLabel (untagged, "b", font, custom);

    palette::accentEmber = juce::Colour (0xff123456);
    // The palette changed after styling, so the tagged label reads the new value through its
    // token.
    applyThemeToComponent (tagged);
    applyThemeToComponent (untagged);

    // The tagged label follows its token; an untagged one gets the theme walk's caption colour.
    EXPECT_EQ (tagged.findColour (juce::Label::textColourId), juce::Colour (0xff123456));
    EXPECT_EQ (untagged.findColour (juce::Label::textColourId), palette::textTertiary);
}
} // namespace
