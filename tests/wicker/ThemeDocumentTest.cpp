/*
 * Pins down the exact results and messages of the theme readers: which malformed documents give
 * which message, when the default-constructed record comes back instead of the built-in theme, how
 * colours, variant and surfaces are read, how surface fills join the contrast checks, the sRGB
 * luminance, and v1 recognition and migration to a one-line v2 document. Messages and migrated
 * text are compared as literal strings, so their wording is part of what these tests fix.
 */
#include "wicker/theme/ThemeDocument.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker::theme;

TEST (ThemeDocument, LoaderMessagesForMalformedDocuments)
{
    struct Case
    {
        const char* json;
        const char* message;
        bool defaultTheme; // the default-constructed record (empty maps) comes back
    };

    // Non-objects give the default record; a document without a schema is read as v2, where a bad
    // value gives "Missing or invalid" and v3 gives "Invalid". Contrast messages print two
    // decimals and the minimum for the pair: 4.5 for text, 2.0 for a border, 3.0 for accent.ember.
    const Case cases[] = {
        { "not json", "Theme must be a JSON object.", true },
        { "[1, 2]", "Theme must be a JSON object.", true },
        { "{}", "Theme v2 requires a colors object.", false },
        { R"({"schema": "wicker.theme.v2", "colors": "red"})", "Theme v2 requires a colors object.", false },
        { R"({"colors": {"accent.live": "12345"}})", "Missing or invalid colour role: accent.live", false },
        { R"({"colors": {"surface.base": "#1234567"}})", "Missing or invalid colour role: surface.base", false },
        { R"({"schema": "wicker.theme.v3", "colors": {"text.primary": "#FFF"}})", "Invalid colour role: text.primary", false },
        { R"({"schema": "wicker.theme.v3", "colors": {"semantic.error": " "}})", "Invalid colour role: semantic.error", false },
        { R"({"schema": "wicker.theme.v3", "colors": {"text.muted": "#606060"}})", "text.muted on surface.base contrast 3.13 below 4.5", false },
        { R"({"schema": "wicker.theme.v3", "colors": {"accent.primaryText": "#C8F500"}})", "accent.primaryText on accent.primary contrast 1.00 below 4.5", false },
        { R"({"colors": {"border.subtle": "#051B1E"}})", "border.subtle on surface.base contrast 1.11 below 2.0", false },
        { R"({"colors": {"accent.ember": "#202020"}})", "accent.ember on surface.base contrast 1.21 below 3.0", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        const auto result = fromJson (c.json);
        EXPECT_EQ (result.message, c.message);
        // Only the default-constructed record has an empty colour map; every other case, even a
        // failed one, carries a filled theme.
        EXPECT_EQ (result.theme.colours.empty(), c.defaultTheme);

        if (c.defaultTheme)
        {
            // The default record keeps the id "wicker.dark".
            EXPECT_EQ (result.theme.id, "wicker.dark");
        }
    }

    // Called directly, each reader names its own version in the object message.
    EXPECT_EQ (parseThemeV3 ("[]").message, "Theme v3 must be a JSON object.");
    EXPECT_EQ (parseThemeV2 ("3").message, "Theme v2 must be a JSON object.");
}

TEST (ThemeDocument, SchemaOnlyVersionThreeIsTheBuiltInThemeNamedCustom)
{
    // A document holding only the v3 schema loads as the built-in dark colours under the id
    // "custom".
    const auto result = fromJson (R"({"schema": "wicker.theme.v3"})");
    const auto builtIn = builtInDarkTheme();

    EXPECT_TRUE (result.message.isEmpty());
    EXPECT_EQ (result.theme.id, "custom");
    EXPECT_EQ (result.theme.displayName, "Custom");
    EXPECT_TRUE (result.theme.isDark);
    EXPECT_EQ (result.theme.colours, builtIn.colours);

    // The sentinel shows validateContrast leaves the message alone when every pair passes.
    juce::String message = "untouched";
    EXPECT_TRUE (builtIn.validateContrast (message));
    EXPECT_EQ (message, "untouched");
}

TEST (ThemeDocument, ColoursReadSixDigitsOpaqueAndEightDigitsAsRgba)
{
    struct Case
    {
        const char* value;
        juce::uint32 argb;
    };

    // text.disabled takes part in no contrast check, so each document loads.
    const Case cases[] = {
        { "#FF000080", 0x80ff0000 },
        { "102030", 0xff102030 },
        { "  #a0b0c0  ", 0xffa0b0c0 },
        { "11223344", 0x44112233 },
        { "#GG0000", 0xff000000 }, // length is all that is checked; non-digits are skipped
    };

    for (const auto& c : cases)
    {
        // Both schemas must read colours the same way.
        for (const auto* schema : { "wicker.theme.v2", "wicker.theme.v3" })
        {
            SCOPED_TRACE (juce::String (c.value) + " " + schema);
            // The id " mine " is expected back trimmed, and the blank displayName falls back to
            // "Custom".
            const auto json = juce::String (R"({"schema": ")") + schema + R"(", "id": " mine ", "displayName": "  ",
                                                "colors": {"text.disabled": ")" + c.value + "\"}}";
            const auto result = fromJson (json);
            EXPECT_TRUE (result.message.isEmpty()) << result.message;
            EXPECT_EQ (result.theme.colour (ColourRole::textDisabled).getARGB(), c.argb);
            // Roles the document leaves out keep the built-in dark colours.
            EXPECT_EQ (result.theme.colour (ColourRole::textPrimary), builtInDarkTheme().colour (ColourRole::textPrimary));
            EXPECT_EQ (result.theme.id, "mine");
            EXPECT_EQ (result.theme.displayName, "Custom");
        }
    }
}

TEST (ThemeDocument, VariantMustBeExactlyLight)
{
    // The match is case-sensitive, and a non-string variant leaves the theme dark.
    EXPECT_FALSE (fromJson (R"({"schema": "wicker.theme.v3", "variant": "light"})").theme.isDark);
    EXPECT_TRUE (fromJson (R"({"schema": "wicker.theme.v3", "variant": "Light"})").theme.isDark);
    EXPECT_TRUE (fromJson (R"({"colors": {}, "variant": 1})").theme.isDark);
}

TEST (ThemeDocument, SurfaceEntriesOverrideClampAndIgnoreUnknownNames)
{
    // Each field tests one rule: radius 100 and midPoint 0 clamp, an unknown fill name is ignored,
    // shadow "xl" gives none, stroke -2 clamps to 0, topLift is read from text, a non-object entry
    // and an unknown surface name are skipped.
    const auto result = fromJson (R"({"schema": "wicker.theme.v3", "surfaces": {
        "surface.card": {"radius": 100, "midPoint": 0, "fill": "not.a.role", "border": "border.focus",
                         "shadow": "xl", "stroke": -2, "topLift": "0.1", "recessed": true},
        "surface.popup": {"shadow": "none", "highlightAlpha": 5, "bottomShade": 1},
        "control.value": "not an object",
        "no.such.surface": {"radius": 3}
    }})");

    ASSERT_TRUE (result.message.isEmpty()) << result.message;

    const auto card = result.theme.surface (SurfaceRole::surfaceCard);
    EXPECT_FLOAT_EQ (card.radius, 32.0f);
    EXPECT_FLOAT_EQ (card.midPoint, 0.05f);
    EXPECT_EQ (card.fill, ColourRole::surfaceRaised);
    EXPECT_EQ (card.border, ColourRole::borderFocus);
    EXPECT_EQ (card.shadow, ShadowLevel::none);
    EXPECT_FLOAT_EQ (card.stroke, 0.0f);
    EXPECT_FLOAT_EQ (card.topLift, 0.1f);
    EXPECT_TRUE (card.recessed);

    const auto popup = result.theme.surface (SurfaceRole::surfacePopup);
    EXPECT_EQ (popup.shadow, ShadowLevel::none);
    EXPECT_FLOAT_EQ (popup.highlightAlpha, 0.6f);
    EXPECT_FLOAT_EQ (popup.bottomShade, 0.4f);
    // Fields the popup entry omits keep their previous values, here radius 8.
    EXPECT_FLOAT_EQ (popup.radius, 8.0f);

    const auto builtIn = builtInDarkTheme();
    EXPECT_FLOAT_EQ (result.theme.surface (SurfaceRole::controlValue).radius, builtIn.surface (SurfaceRole::controlValue).radius);
    // The unknown surface name adds no entry, so the map holds only the known roles.
    EXPECT_EQ (result.theme.surfaces.size(), 14u);
}

TEST (ThemeDocument, SurfaceFillsTakePartInTheContrastChecks)
{
    // With the card filled in border.focus, text.primary is checked against that fill and fails.
    const auto result = fromJson (R"({"schema": "wicker.theme.v3", "surfaces": {"surface.card": {"fill": "border.focus"}}})");
    EXPECT_TRUE (result.message.startsWith ("text.primary on border.focus contrast ")) << result.message;
    EXPECT_TRUE (result.message.endsWith (" below 4.5"));
}

TEST (ThemeDocument, RelativeLuminanceIsSrgb)
{
    EXPECT_FLOAT_EQ (relativeLuminance (juce::Colours::white), 1.0f);
    EXPECT_FLOAT_EQ (relativeLuminance (juce::Colours::black), 0.0f);
    // 0x80 is 128 / 255 ≈ 0.502, and the sRGB curve ((0.502 + 0.055) / 1.055) ^ 2.4 gives about
    // 0.2159; the channel weights sum to 1, so a grey keeps that value.
    EXPECT_NEAR (relativeLuminance (juce::Colour (0xff808080)), 0.21586f, 1e-5f);
    // Pure red contributes only its weight 0.2126, whatever the alpha.
    EXPECT_NEAR (relativeLuminance (juce::Colour (0x00ff0000)), 0.2126f, 1e-6f); // alpha ignored
}

TEST (ThemeDocumentV1, RecognitionNeedsAnObjectWithOneOfThreeKeys)
{
    struct Case
    {
        const char* json;
        bool v1;
    };

    // Only bgGround, bgSurface and accentPrimary mark v1, with a value of any type; other v1 names
    // such as bgPanel do not, and neither does an array or text that is not JSON.
    const Case cases[] = {
        { R"({"bgGround": "#102030"})", true },
        { R"({"bgSurface": 1})", true },
        { R"({"accentPrimary": ""})", true },
        { R"({"bgPanel": "#102030", "textPrimary": "#FFFFFF"})", false },
        { R"({"schema": "wicker.theme.v2", "colors": {}})", false },
        { R"(["bgGround"])", false },
        { "bgGround", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isThemeV1 (c.json), c.v1) << c.json;
}

TEST (ThemeDocumentV1, MigrationWritesAVersionTwoDocumentOnOneLine)
{
    // The "stale" value shows a successful migration clears the error.
    juce::String error = "stale";
    const auto migrated = migrateThemeV1 (R"({"bgGround": "#102030"})", &error);
    EXPECT_TRUE (error.isEmpty());
    // One line in a fixed key order: surface.base comes from bgGround, and every other role is the
    // built-in colour written as uppercase #RRGGBB.
    EXPECT_EQ (migrated,
               R"({"schema": "wicker.theme.v2", "id": "migrated", "displayName": "Migrated Theme", "variant": "dark", )"
               R"("colors": {"surface.base": "#102030", "surface.raised": "#051B1E", "surface.panel": "#020604", )"
               R"("surface.overlay": "#0D2A2F", "border.subtle": "#487784", "border.focus": "#D7FF38", )"
               R"("text.primary": "#F7F5DD", "text.muted": "#89A9AD", "text.disabled": "#54676D", )"
               R"("accent.primary": "#C8F500", "accent.display": "#9ABB29", "accent.primaryText": "#030D0A", )"
               R"("accent.brand": "#C8F500", "accent.secondary": "#55B9FF", "accent.selection": "#1A2700", )"
               R"("accent.modRing": "#55B9FF", "accent.ember": "#FF7A19", "accent.live": "#FF3C76", )"
               R"("semantic.warn": "#FFB23E", "semantic.error": "#FF5E6B"}})");

    const auto doc = juce::JSON::parse (migrated);
    auto* object = doc.getDynamicObject();
    ASSERT_NE (object, nullptr);

    const auto& props = object->getProperties();
    // The order check relies on JUCE keeping object properties in the order they were parsed.
    ASSERT_EQ (props.size(), 5);
    const char* order[] = { "schema", "id", "displayName", "variant", "colors" };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (props.getName (i).toString(), order[i]);

    EXPECT_EQ (doc["schema"].toString(), "wicker.theme.v2");
    EXPECT_EQ (doc["id"].toString(), "migrated");
    EXPECT_EQ (doc["displayName"].toString(), "Migrated Theme");
    EXPECT_EQ (doc["variant"].toString(), "dark");

    const auto colours = doc["colors"];
    auto* colourObject = colours.getDynamicObject();
    ASSERT_NE (colourObject, nullptr);
    ASSERT_EQ (colourObject->getProperties().size(), 20);

    const auto builtIn = builtInDarkTheme();

    for (int i = 0; i < numColourRoles; ++i)
    {
        const auto role = (ColourRole) i;
        // Colour entries must also appear in ColourRole order, one per role.
        EXPECT_EQ (colourObject->getProperties().getName (i).toString(), colourRoleName (role));
        const auto expected = role == ColourRole::surfaceBase ? juce::String ("#102030")
                                                              : "#" + builtIn.colour (role).toDisplayString (false);
        EXPECT_EQ (colours[juce::Identifier (colourRoleName (role))].toString(), expected) << colourRoleName (role);
    }

    // The migrated document must pass every contrast check when loaded as v2.
    const auto loaded = fromJson (migrated);
    EXPECT_TRUE (loaded.message.isEmpty()) << loaded.message;
    EXPECT_EQ (loaded.theme.colour (ColourRole::surfaceBase).getARGB(), 0xff102030u);
}

TEST (ThemeDocumentV1, MigrationMapsKeysAndIgnoresValuesThatAreNotSixDigits)
{
    // accentModRing feeds both accent.secondary and accent.modRing; the eight-digit textTertiary
    // and the numeric textPrimary are dropped, so their roles keep built-in values; bare "0a0b0c"
    // comes back prefixed and uppercase.
    const auto migrated = migrateThemeV1 (R"({"id": "old", "displayName": "Old Look", "accentModRing": "#00ff00",
                                              "textTertiary": "#AABBCCDD", "bgPanel": "0a0b0c", "textPrimary": 12})",
                                          nullptr);
    const auto doc = juce::JSON::parse (migrated);
    const auto colours = doc["colors"];
    const auto builtIn = builtInDarkTheme();

    EXPECT_EQ (doc["id"].toString(), "old");
    EXPECT_EQ (doc["displayName"].toString(), "Old Look");
    EXPECT_EQ (colours["accent.secondary"].toString(), "#00FF00");
    EXPECT_EQ (colours["accent.modRing"].toString(), "#00FF00");
    EXPECT_EQ (colours["surface.panel"].toString(), "#0A0B0C");
    EXPECT_EQ (colours["text.muted"].toString(), "#" + builtIn.colour (ColourRole::textMuted).toDisplayString (false));
    EXPECT_EQ (colours["text.primary"].toString(), "#" + builtIn.colour (ColourRole::textPrimary).toDisplayString (false));

    juce::String error;
    // A non-object gives empty text and the v1 message; with a null error pointer, unparsable
    // input still just returns empty text.
    EXPECT_TRUE (migrateThemeV1 ("[]", &error).isEmpty());
    EXPECT_EQ (error, "Theme v1 must be a JSON object.");
    EXPECT_TRUE (migrateThemeV1 ("nonsense", nullptr).isEmpty());
}
} // namespace
