/*
 * Fuzzes the theme readers with damaged, random and extreme JSON, checking that none crashes and
 * that no theme they accept breaks contrast or surface ranges. Inputs come from truncations and
 * bit flips of a valid v3 and a valid v1 document, random texts, number literals outside every
 * range, and deep array nesting; readAll passes each one to every reader and, for v1 text, through
 * migration and a reload. The first test also compares the installed theme before and after, since
 * reading must install nothing. Further tests cover ten thousand repeated keys and quoted numbers
 * that read as NaN or infinity.
 */
#include "support/TextFuzz.h"
#include "wicker/theme/ThemeDocument.h"
#include "wicker/theme/ThemeJson.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace wicker::theme;

// Mixes a prefixed and a bare hex colour and one fully specified surface, so mutations start from
// several parsing paths.
const juce::String validV3 = R"({"schema": "wicker.theme.v3", "id": "fuzz", "variant": "dark",
 "colors": {"accent.live": "#FF3C76", "surface.base": "030D0A"},
 "surfaces": {"surface.card": {"fill": "surface.raised", "shadow": "md", "radius": 6, "midPoint": 0.4, "recessed": true}}})";

// Uses the v1 key names, so isThemeV1 recognises it and its mutations exercise migration.
const juce::String validV1 = R"({"id": "old", "bgGround": "#030D0A", "accentModRing": "#55B9FF"})";

// The alphabet is mostly JSON punctuation, digits and the letters of true, false, null and hex, so
// random texts often get past the first tokens.
const juce::String jsonAlphabet = "{}[]\"':,-+.eE0123456789 \\tfnul#abcdefABCDEF";

// What any reader result must satisfy, whatever the input: a theme that loaded is complete and
// sane, down to numbers no clamp may let through non-finite.
void expectSane (const ThemeLoadResult& result, const juce::String& input)
{
    // A non-empty message means the reader rejected the input; only accepted themes must be sane.
    if (result.message.isNotEmpty())
        return;

    juce::String contrast;
    EXPECT_TRUE (result.theme.validateContrast (contrast)) << input;

    for (int i = 0; i < numSurfaceRoles; ++i)
    {
        const auto s = result.theme.surface ((SurfaceRole) i);

        struct Range { float value, low, high; };
        // The bounds are the clamp limits the theme is expected to enforce, for example radius 0
        // to 32 and midPoint 0.05 to 0.95.
        const Range ranges[] = { { s.radius, 0.0f, 32.0f }, { s.stroke, 0.0f, 4.0f }, { s.topLift, 0.0f, 0.2f },
                                 { s.bottomShade, 0.0f, 0.4f }, { s.midPoint, 0.05f, 0.95f }, { s.highlightAlpha, 0.0f, 0.6f } };

        for (const auto& r : ranges)
            EXPECT_TRUE (std::isfinite (r.value) && r.value >= r.low && r.value <= r.high) << r.value << " in " << input;
    }
}

// Every reader over one input; none may crash, and a migration must give text that loads.
void readAll (const juce::String& input)
{
    expectSane (fromJson (input), input);
    expectSane (parseThemeV2 (input), input);
    expectSane (parseThemeV3 (input), input);

    // Migration runs only on text already recognised as v1, so any error message from it fails the
    // test.
    if (isThemeV1 (input))
    {
        juce::String error;
        const auto migrated = migrateThemeV1 (input, &error);
        ASSERT_TRUE (error.isEmpty()) << input;
        expectSane (fromJson (migrated), input);
        // The migrated text must also parse as a JSON object, not merely load.
        EXPECT_TRUE (parseThemeJson (migrated).getDynamicObject() != nullptr) << input;
    }
}

juce::String numberCase (const juce::String& literal)
{
    // One literal fills four numeric fields of surface.card, so a single input tests the radius,
    // stroke, midPoint and highlightAlpha clamps together.
    return R"({"schema": "wicker.theme.v3", "surfaces": {"surface.card": {"radius": )" + literal
         + R"(, "stroke": )" + literal + R"(, "midPoint": )" + literal + R"(, "highlightAlpha": )" + literal + "}}}";
}

TEST (ThemeDocumentFuzz, DamagedDocumentsNeverCrashAndNeverLoadInsaneThemes)
{
    lantern::test::TextFuzz fuzz (0x7e3e);
    const auto before = fromJson (validV3);
    // Captured before any fuzzed input is read, for the purity check at the end.
    const auto installed = current().colours;
    ASSERT_EQ (before.message, "");

    std::vector<juce::String> inputs;

    for (const auto* source : { &validV3, &validV1 })
    {
        for (auto& t : fuzz.truncations (*source))
            inputs.push_back (t);

        for (auto& t : fuzz.bitFlips (*source, 400))
            inputs.push_back (t);
    }

    // The leading brace makes each random text start like an object, so the readers go past their
    // first type check.
    for (auto& t : fuzz.randomTexts (300, 120, jsonAlphabet))
        inputs.push_back ("{" + t);

    for (auto& t : fuzz.randomTexts (100, 200))
        inputs.push_back (t);

    // Numbers past every range, and texts JUCE reads as non-finite numbers.
    for (const auto* literal : { "1e308", "-1e308", "1e999", "-1e999", "1e-999", "1.7976931348623157e308",
                                 "123456789012345678", "-123456789012345678", "1234567890123456789",
                                 "0.5e999999999", "\"nan\"", "\"-nan\"", "\"inf\"", "\"-inf\"", "\"1e999\"", "true", "null",
                                 "[]", "{}" })
        inputs.push_back (numberCase (literal));

    // Nesting around and beyond the limit in place of a value near the top or deep inside.
    for (int i = 0; i < 40; ++i)
    {
        // juce::Random::nextInt (n) returns 0 to n - 1, so depth runs from 1 to twice
        // maxThemeJsonDepth, both under and over the limit.
        const auto depth = 1 + fuzz.random.nextInt (2 * maxThemeJsonDepth);
        const juce::String value = fuzz.random.nextBool() ? "\"fuzz\"" : "6";
        // ": \"fuzz\"," matches the top-level id and ": 6," the card radius; with depth 3 the
        // value becomes [[[]]].
        inputs.push_back (validV3.replace (": " + value + ",", ": " + juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth) + ","));
    }

    for (const auto& input : inputs)
        readAll (input);

    // The readers are pure: nothing was installed, and the valid document loads as before.
    EXPECT_EQ (current().colours, installed);
    const auto after = fromJson (validV3);
    EXPECT_EQ (after.message, "");
    EXPECT_EQ (after.theme.colours, before.theme.colours);
    // Radius 6 lies inside its range, so it must load unclamped.
    EXPECT_EQ (after.theme.surface (SurfaceRole::surfaceCard).radius, 6.0f);
}

TEST (ThemeDocumentFuzz, TenThousandRepeatedElementsLoad)
{
    // Streams, as appending to a juce::String copies it every time.
    juce::MemoryOutputStream colours, surfaces, list;

    // The last pass, i = 9999, writes accent.live "#FF3C79" (9999 % 10 = 9) and radius 39 (9999 %
    // 40), which the checks below expect as the winners.
    for (int i = 0; i < 10000; ++i)
    {
        colours << "\"accent.live\": \"#FF3C7" << juce::String (i % 10) << "\", \"x" << i << "\": 1, ";
        surfaces << "\"surface.card\": {\"radius\": " << (i % 40) << "}, ";
        list << i << ", ";
    }

    // The fixed last entries close each list without a trailing comma.
    const auto json = R"({"schema": "wicker.theme.v3", "colors": {)" + colours.toString() + R"("text.primary": "#F7F5DD"}, "surfaces": {)"
                    + surfaces.toString() + R"("app.canvas": {}}, "list": [)" + list.toString() + "0]}";

    const auto result = fromJson (json);
    EXPECT_EQ (result.message, "");
    EXPECT_EQ (result.theme.colour (ColourRole::accentLive), juce::Colour (0xffff3c79)) << "the last of a repeated key wins";
    EXPECT_EQ (result.theme.surface (SurfaceRole::surfaceCard).radius, 32.0f) << "39 clamped";
    readAll (json);
}

TEST (ThemeDocumentFuzz, TextNumbersThatReadAsNaNKeepTheFallback)
{
    // The built-in dark card style is what a field the reader ignores keeps.
    const auto fallback = builtInDarkTheme().surface (SurfaceRole::surfaceCard);
    // Every numeric card field is the text "nan"; radius and midPoint are expected to keep their
    // fallback values.
    const auto result = fromJson (numberCase ("\"nan\""));

    ASSERT_EQ (result.message, "");
    const auto style = result.theme.surface (SurfaceRole::surfaceCard);
    EXPECT_EQ (style.radius, fallback.radius);
    EXPECT_EQ (style.midPoint, fallback.midPoint);
    // The text "inf", by contrast, is read as a number and clamped to the radius maximum of 32.
    EXPECT_EQ (fromJson (numberCase ("\"inf\"")).theme.surface (SurfaceRole::surfaceCard).radius, 32.0f);
}
} // namespace
