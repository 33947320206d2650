/*
 * Checks the text-style table and the typeface cache behind it. Each style record gives a typeface
 * kind, family, style name, size, tracking and case flag. fontForStyle turns a record into a font
 * whose height is the size, whose extra kerning factor is tracking over size, and whose typeface
 * is the cached one for that kind. typeface returns one lasting object per kind from 0 to 7 and
 * null outside it, and makeFont asks for the family and style by name when given no typeface.
 */
#include "compat/JuceCompat.h"
#include "ui/theme/Fonts.h"

#include <gtest/gtest.h>

namespace
{
using namespace lantern::ui;

TEST (ProductTextStyles, TableGivesTypefaceKindSizeTrackingAndCase)
{
    struct Case
    {
        int style;
        int kind;
        const char* family;
        const char* styleName;
        float size;
        float tracking;
        bool upper;
    };

    // Kerning trace: row 0 has tracking 0.375 at size 15, and 0.375 / 15 = 0.025, the factor
    // expected of sectionTitle below.
    const Case cases[] = {
        { 0, 2, "Sohne", "Halbfett", 15, 0.375f, false }, { 1, 2, "Sohne", "Halbfett", 18, 0, false },
        { 2, 2, "Sohne", "Halbfett", 10, 0.8f, true },    { 3, 4, "Sohne", "Halbfett", 12, 0, false },
        { 4, 0, "Sohne", "Buch", 14, 0, false },          { 5, 0, "Sohne", "Buch", 11, 0, false },
        { 6, 2, "Sohne", "Halbfett", 12, 0, false },      { 7, 2, "Sohne", "Halbfett", 13, 0, false },
        { 8, 0, "Sohne", "Buch", 10, 0, false },          { 9, 4, "Sohne", "Halbfett", 11, 0, false },
        { 10, 5, "Sohne Mono", "Buch", 11, 0, false },    { 11, 0, "Sohne", "Buch", 10, 0, false },
        { 12, 1, "Sohne", "Buch Kursiv", 11, 0, false },  { 13, 0, "Sohne", "Buch", 11, 0, false },
        { 14, 0, "Sohne", "Buch", 10, 0, false },         { 15, 4, "Sohne", "Halbfett", 10, 0, false },
        { 16, 0, "Sohne", "Buch", 30, 0, false },
        // Out of range: the style-4 record.
        { 17, 0, "Sohne", "Buch", 14, 0, false },         { -3, 0, "Sohne", "Buch", 14, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        const auto& spec = textStyleSpec ((TextStyle) c.style);
        EXPECT_EQ (spec.typefaceKind, c.kind);
        EXPECT_STREQ (spec.family, c.family);
        EXPECT_STREQ (spec.style, c.styleName);
        EXPECT_FLOAT_EQ (spec.size, c.size);
        EXPECT_FLOAT_EQ (spec.tracking, c.tracking);
        EXPECT_EQ (spec.upper, c.upper);

        const auto font = fontForStyle ((TextStyle) c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), c.size);
        // Rows with zero tracking therefore get no extra kerning.
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.tracking / c.size);
        EXPECT_EQ (font.getTypefacePtr(), typeface (c.kind));
    }

    EXPECT_FLOAT_EQ (fontForStyle (TextStyle::sectionTitle).getExtraKerningFactor(), 0.025f);
    EXPECT_TRUE (fontForStyle (TextStyle::hint).isItalic());
}

TEST (ProductTypefaces, EightIndependentObjectsWithGlyphsAndNullOutsideTheRange)
{
    for (int kind = 0; kind < 8; ++kind)
    {
        const auto face = typeface (kind);
        ASSERT_NE (face, nullptr) << kind;
        // Repeated calls for one kind must return the same pointer, so each face is built once.
        EXPECT_EQ (face, typeface (kind)) << "created once";

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (juce::FontOptions (face).withHeight (20.0f)), "Lantern", 0, 0);
        // "Lantern" at 20 px must measure over 40 px wide, which needs real glyphs in the face.
        EXPECT_GT (glyphs.getBoundingBox (0, -1, true).getWidth(), 40.0f) << kind;
    }

    // Kinds 2 and 4 share a name yet are separate objects.
    EXPECT_NE (typeface (2), typeface (4));
    EXPECT_EQ (typeface (2)->getName(), typeface (4)->getName());
    EXPECT_EQ (typeface (8), nullptr);
    EXPECT_EQ (typeface (-1), nullptr);
}

TEST (ProductTypefaces, MakeFontWithoutATypefaceAsksForTheInstalledFamily)
{
    const auto& spec = textStyleSpec (TextStyle::hint);
    // typeface(8) is null, so the font must come from the spec's family and style names.
    const auto font = makeFont (spec, typeface (8));
    EXPECT_EQ (font.getTypefaceName(), "Sohne");
    EXPECT_EQ (font.getTypefaceStyle(), "Buch Kursiv");
    EXPECT_FLOAT_EQ (font.getHeight(), 11.0f);

    // A record built in place with a style name no table row uses shows that the style name is
    // passed through as given.
    const TextStyleSpec regular { 0, "Sohne", "Regular", 12.0f, 0.0f, false };
    EXPECT_EQ (makeFont (regular, nullptr).getTypefaceStyle(), "Regular");
}
} // namespace
