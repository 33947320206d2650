/*
 * Checks the process-wide colour palette and its links to the widget theme. The areas covered are
 * token lookup with fallback, built-in themes writing their colour records, publishing the palette
 * as the current widget theme with text-contrast adjustment, deriving the palette from a widget
 * theme, token JSON parsing, the template JSON and the on-disk themes folder. Most checks compare
 * the first numThemedPaletteEntries palette colours against the built-in tables. A fixture guard
 * holds the shared state for each test, so the order in which tests run does not matter.
 */
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"
#include "ui/theme/ThemePublishing.h"
#include "ui/theme/TokenTheme.h"
#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"

#include "ThemeStateGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace lantern::ui;
using wicker::theme::ColourRole;

// The palette and the current widget theme are process-wide: every test leaves them as it found them.
class PaletteTest : public testing::Test
{
protected:
    // Lives as long as each test; per the class comment, it is what puts the palette and widget
    // theme back afterwards.
    const lantern::test::ThemeStateGuard themeState;

    // Reads the live colour that each of the first numThemedPaletteEntries entries points to, in
    // entry order, so the result lines up index by index with a theme record.
    static std::vector<juce::uint32> themedArgb()
    {
        std::vector<juce::uint32> argb;

        for (int i = 0; i < numThemedPaletteEntries; ++i)
            argb.push_back (paletteEntries()[(size_t) i].colour->getARGB());

        return argb;
    }

    // Records hold 24-bit RGB. Setting the top byte gives the fully opaque ARGB that applying a
    // theme is expected to write, e.g. 0x0D5020 becomes 0xff0D5020.
    static std::vector<juce::uint32> opaque (const PaletteRecord& record)
    {
        std::vector<juce::uint32> argb;

        for (auto rgb : record)
            argb.push_back (0xff000000 | rgb);

        return argb;
    }

};

// Lookup is exact and case-sensitive, so "Text.primary" falls back. Entries without a token
// (debugGridFrame, transparentFill) also fall back even though the palette holds them, as does an
// empty token. The "transparent" token is real and yields zero.
TEST_F (PaletteTest, TokensResolveExactlyAndEverythingElseFallsBack)
{
    struct Case
    {
        const char* token;
        juce::uint32 argb;
    };

    // Chosen to differ from every real token value, so any fallback shows up as this exact value.
    const auto fallback = juce::Colour (0xff123456);

    // Start-up values, derived entries included (alpha 0.72 -> 0xB8, 0.76 -> 0xC2, 0.78 -> 0xC7).
    const Case cases[] = {
        { "bg.ground", 0xff030d0a },
        { "text.primary", 0xfff7f5dd },
        { "accent.primaryText", 0xffecff7a },
        { "accent.hero", 0xffd7ff38 },
        { "control.valueBg", 0xb80d2a2f },
        { "control.toggleBg", 0xc20d2a2f },
        { "control.dropdownBg", 0xc70d2a2f },
        { "control.buttonBg", 0xff0d2a2f },
        { "control.valueBgActive", 0xff063c3f },
        { "control.toggleMark", 0xffc8f500 },
        { "control.dropdownMark", 0xfff7f5dd },
        { "transparent", 0x00000000 },
        // No token: the fallback.
        { "Text.primary", 0xff123456 },
        { "source.velocity", 0xff123456 },
        { "debugGridFrame", 0xff123456 },
        { "transparentFill", 0xff123456 },
        { "", 0xff123456 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (paletteColourForToken (c.token, fallback).getARGB(), c.argb) << c.token;

    // Counts the entries that can be named by token; the other entries exist only in code.
    int tokens = 0;

    for (const auto& entry : paletteEntries())
        tokens += entry.hasToken ? 1 : 0;

    EXPECT_EQ (tokens, 43);
    EXPECT_EQ (palette::debugGridFrame.getARGB(), 0xff7cd8ffu);
    EXPECT_EQ (palette::transparentFill.getARGB(), 0u);
}

// Built-in themes are checked by position, so their order is fixed: ids and display names must
// line up with these arrays. The tests treat an unknown id in two ways. A miscased or empty id
// returns false and leaves the palette as it was. "untitled" returns true and writes the first
// theme's record. In neither case are derived entries such as controlValueBg rewritten.
TEST_F (PaletteTest, BuiltInThemesWriteTheirRecordsAndUnknownIdsChangeNothing)
{
    const auto& themes = builtInThemes();
    const char* ids[] = { "dark", "candyShell", "phaseMatrix", "puttyTerminal", "graphiteBloom", "sorrelBox" };
    const char* names[] = { "Lantern", "Candy Shell", "Phase Matrix", "Putty Terminal", "Graphite Bloom", "Sorrel Box" };

    for (size_t i = 0; i < themes.size(); ++i)
    {
        EXPECT_STREQ (themes[i].id, ids[i]);
        EXPECT_STREQ (themes[i].displayName, names[i]);

        for (const bool dark : { true, false })
        {
            ASSERT_TRUE (applyBuiltInTheme (ids[i], dark));
            // Every themed entry must equal the record exactly, fully opaque, in both the dark and
            // light variants.
            EXPECT_EQ (themedArgb(), opaque (dark ? themes[i].dark : themes[i].light)) << ids[i];
        }
    }

    // Spot checks against the published tables (first, last and a middle entry).
    EXPECT_EQ (themes[5].dark[0], 0xEAD9BEu);
    EXPECT_EQ (themes[3].light[33], 0x0D5020u);
    EXPECT_EQ (themes[1].dark[16], 0xFFCC44u);
    EXPECT_EQ (themes[4].light[12], 0x0A1210u);

    const auto derivedBefore = palette::controlValueBg;
    ASSERT_TRUE (applyBuiltInTheme ("candyShell", true));
    const auto before = themedArgb();
    EXPECT_FALSE (applyBuiltInTheme ("Dark", true));
    EXPECT_FALSE (applyBuiltInTheme ("", false));
    EXPECT_EQ (themedArgb(), before);

    EXPECT_TRUE (applyBuiltInTheme ("untitled", false));
    EXPECT_EQ (themedArgb(), opaque (themes[0].light));
    EXPECT_EQ (palette::controlValueBg, derivedBefore);
}

// Publishing after selecting a light record still takes its shape from the built-in dark widget
// theme: its id, its dark flag, its recessed display well, its shadows and its 20 colour roles.
// Only the role colours come from the palette, for example textMuted from textTertiary and
// surfaceOverlay from bgSurface2.
TEST_F (PaletteTest, PublishingALightPaletteKeepsTheBuiltInShapeAndDarkFlag)
{
    ASSERT_TRUE (applyBuiltInTheme ("dark", false));
    publishPalette();

    const auto& theme = wicker::theme::current();
    const auto builtIn = wicker::theme::builtInDarkTheme();
    EXPECT_EQ (theme.colour (ColourRole::surfaceBase).getARGB(), 0xfff6faf9u);
    EXPECT_EQ (theme.colour (ColourRole::textMuted), palette::textTertiary);
    EXPECT_EQ (theme.colour (ColourRole::accentSecondary), palette::accentModRing);
    EXPECT_EQ (theme.colour (ColourRole::surfaceOverlay), palette::bgSurface2);
    EXPECT_TRUE (theme.isDark);
    EXPECT_EQ (theme.id, "wicker.dark");
    EXPECT_EQ (theme.surface (wicker::theme::SurfaceRole::surfaceDisplayWell).recessed, true);
    EXPECT_EQ (theme.shadow (wicker::theme::ShadowLevel::lg).radius, builtIn.shadow (wicker::theme::ShadowLevel::lg).radius);
    EXPECT_EQ (theme.colours.size(), 20u);
}

// Publishing keeps each text tier at its table colour wherever that colour stands 4.5:1 on every
// surface text is drawn on, as a theme's validation judges them (the four backgrounds and an active
// control's fill); a tier that fails moves, by no more than it takes, and tiers that lie on each
// other are held visibly apart. Disabled text stands 3:1 on the surfaces and on a disabled
// control's veil, and apart from the captions.
TEST_F (PaletteTest, PublishingKeepsReadableTextTiersAtTheirTableColoursAndApart)
{
    namespace contrast = wicker::theme::contrast;

    struct Case
    {
        const char* id;
        bool dark;
        // Each character of the string marks one tier that is expected to move away from its table
        // colour.
        const char* moved;   // the tiers that leave their table colour: p(rimary), s(econdary), t(ertiary)
    };

    const Case cases[] = {
        { "dark", true, "" },           { "dark", false, "" },
        { "candyShell", true, "" },     { "candyShell", false, "" },
        { "phaseMatrix", true, "t" },   { "phaseMatrix", false, "" },
        { "puttyTerminal", true, "t" }, { "puttyTerminal", false, "" },
        { "graphiteBloom", true, "" },  { "graphiteBloom", false, "" },
        // Primary and secondary sit 1.06:1 apart in the table: primary gives way towards black.
        { "sorrelBox", true, "pt" },    { "sorrelBox", false, "t" },
    };

    for (const auto& c : cases)
    {
        const auto where = juce::String (c.id) + (c.dark ? " dark" : " light");
        ASSERT_TRUE (applyBuiltInTheme (c.id, c.dark));
        // Captured before publishing, because publishPalette may move text tiers and the test
        // compares the published values with these.
        const juce::Colour table[] = { palette::textPrimary, palette::textSecondary, palette::textTertiary };
        publishPalette();

        namespace p = palette;
        const auto& published = wicker::theme::current();
        contrast::Backgrounds surfaces { p::bgGround, p::bgSurface, p::bgSurface2, p::bgPanel, p::accentSelection };

        // Lowest contrast of a colour across all surfaces, each time composited over the surface
        // before measuring. It starts at 21, the highest ratio the contrast formula can give.
        // surfaces is captured by reference, so the reassignment below widens what it checks.
        const auto weakest = [&surfaces] (juce::Colour colour)
        {
            auto result = 21.0f;

            for (auto s : surfaces)
                result = std::min (result, contrast::contrastRatio (contrast::drawnColour (colour, s), s));

            return result;
        };

        const juce::Colour tiers[] = { p::textPrimary, p::textSecondary, p::textTertiary };

        // For each tier: it must read on every surface and move only where the case says. It must
        // stay close to the minimum when it had to move, and sit at least 1.15:1 from the tier
        // above.
        for (int i = 0; i < 3; ++i)
        {
            const auto name = where + " " + "pst"[i] + " #" + tiers[i].toDisplayString (false);
            const auto moved = juce::String (c.moved).containsChar ("pst"[i]);
            EXPECT_GE (weakest (tiers[i]), contrast::minimumTextContrast) << name;
            EXPECT_EQ (tiers[i] != table[i], moved) << name;

            // A tier that failed in the table moved only just far enough.
            if (weakest (table[i]) < contrast::minimumTextContrast)
            {
                // A tier pulled up from a failing colour lands below 1.02 × the minimum; with a
                // 4.5 minimum that means under 4.59.
                EXPECT_LT (weakest (tiers[i]), contrast::minimumTextContrast * 1.02f) << name;
            }

            if (i > 0)
            {
                EXPECT_GE (contrast::contrastRatio (tiers[i - 1], tiers[i]), 1.15f) << name << " against the tier above";
            }
        }

        // Adds each surface blended toward bgGround by disabledVeilAlpha, so disabled text is
        // judged on both the plain and the veiled surfaces.
        auto veiled = surfaces;

        for (auto s : surfaces)
            veiled.push_back (s.interpolatedWith (p::bgGround, disabledVeilAlpha));

        surfaces = veiled;
        EXPECT_GE (weakest (p::textDisabled), contrast::minimumNonTextContrast) << where;
        EXPECT_GE (contrast::contrastRatio (p::textTertiary, p::textDisabled), 1.15f) << where;

        // The published widget theme passes the text checks of the validation every loaded theme
        // goes through, on every surface style's fill.
        EXPECT_EQ (published.colour (ColourRole::textMuted), p::textTertiary) << where;

        // Walks every surface role of the published theme and requires primary and muted text to
        // pass its own contrast check on that role's fill.
        for (int role = 0; role < wicker::theme::numSurfaceRoles; ++role)
        {
            const auto fill = published.surface ((wicker::theme::SurfaceRole) role).fill;
            juce::String message;

            for (const auto text : { ColourRole::textPrimary, ColourRole::textMuted })
                EXPECT_TRUE (published.meetsContrast (text, fill, contrast::minimumTextContrast, message)) << where << ": " << message;
        }
    }
}

// publishTheme maps widget roles onto palette entries. textMuted feeds both secondary and tertiary
// text and sourceKey. borderFocus feeds accentHero. accentSecondary feeds the modwheel and dcw2
// sources. surfaceOverlay feeds controlFill, and controlFillActive is that colour brightened by
// 0.18. The theme is then installed unchanged, keeping its id, dark flag and card radius.
TEST_F (PaletteTest, PublishingAWidgetThemeDerivesThePaletteAndInstallsTheThemeAsIs)
{
    auto theme = wicker::theme::builtInDarkTheme();
    theme.id = "mine";
    theme.isDark = false;
    theme.colours[ColourRole::textMuted] = juce::Colour (0xff808080);
    theme.colours[ColourRole::borderFocus] = juce::Colour (0xff00ff00);
    theme.colours[ColourRole::accentSecondary] = juce::Colour (0xff0000ff);
    theme.colours[ColourRole::surfaceOverlay] = juce::Colour (0xff202020);
    theme.surfaces[wicker::theme::SurfaceRole::surfaceCard].radius = 3.0f;

    // Captured before publishing, to show that derived entries are left as they were rather than
    // recomputed.
    const auto derivedBefore = palette::controlValueBg;
    publishTheme (theme);

    EXPECT_EQ (palette::textSecondary.getARGB(), 0xff808080u);
    EXPECT_EQ (palette::textTertiary.getARGB(), 0xff808080u);
    EXPECT_EQ (palette::accentHero.getARGB(), 0xff00ff00u);
    EXPECT_EQ (palette::sourceKey.getARGB(), 0xff808080u);
    EXPECT_EQ (palette::sourceModwheel.getARGB(), 0xff0000ffu);
    EXPECT_EQ (palette::sourceDcw2.getARGB(), 0xff0000ffu);
    EXPECT_EQ (palette::controlFill.getARGB(), 0xff202020u);
    EXPECT_EQ (palette::controlFillActive, juce::Colour (0xff202020).brighter (0.18f));
    EXPECT_EQ (palette::controlBorderHover, palette::borderHair.interpolatedWith (palette::accentDisplay, 0.36f));
    EXPECT_EQ (palette::controlValueBg, derivedBefore);

    const auto& installed = wicker::theme::current();
    EXPECT_EQ (installed.id, "mine");
    EXPECT_FALSE (installed.isDark);
    EXPECT_FLOAT_EQ (installed.surface (wicker::theme::SurfaceRole::surfaceCard).radius, 3.0f);
}
// Parsing first resets the themed entries to the first built-in theme's dark record, undoing
// candyShell, and then applies the document's tokens. Hex with eight digits is read alpha first,
// so "80FF0000" becomes 0x80ff0000. buttonBg must lie outside the themed range, since only index
// 28 differs from the record.
TEST_F (PaletteTest, TokenDocumentResetsThemedEntriesThenReadsAlphaFirstColours)
{
    ASSERT_TRUE (applyBuiltInTheme ("candyShell", true));
    const auto valueBgBefore = palette::controlValueBg;

    juce::String error = "untouched";
    ASSERT_TRUE (parseTokenTheme (juce::JSON::parse (R"({"control": {"buttonBg": "80FF0000", "fill": "#102030"}})"), &error));

    EXPECT_EQ (palette::controlButtonBg.getARGB(), 0x80ff0000u);
    EXPECT_EQ (palette::controlFill.getARGB(), 0xff102030u);
    EXPECT_EQ (palette::controlValueBg, valueBgBefore); // derived entries do not follow control.fill

    auto expected = opaque (builtInThemes()[0].dark);
    expected[28] = 0xff102030; // control.fill
    EXPECT_EQ (themedArgb(), expected);
}

// A value counts only when it has six or eight hex digits after surrounding spaces and an optional
// '#' are removed. Six digits give an opaque colour and eight are alpha first. Any other length
// leaves the target untouched, as do a section that is not an object and a section name that is
// absent.
TEST_F (PaletteTest, TokenColoursKeepTheirEntryUnlessSixOrEightCharactersLong)
{
    struct Case
    {
        const char* value;
        juce::uint32 argb;
    };

    const Case cases[] = {
        { "#a0b0c0", 0xffa0b0c0 },
        { "  11223344 ", 0x11223344 },
        { "#FFF", 0xff555555 },
        { "1234567", 0xff555555 },
        { "", 0xff555555 },
    };

    for (const auto& c : cases)
    {
        auto target = juce::Colour (0xff555555);
        const auto json = juce::JSON::parse (juce::String (R"({"accent": {"live": ")") + c.value + "\"}}");
        readTokenColour (json, "accent", "live", target);
        EXPECT_EQ (target.getARGB(), c.argb) << c.value;
    }

    auto target = juce::Colour (0xff555555);
    readTokenColour (juce::JSON::parse (R"({"accent": "#ffffff"})"), "accent", "live", target);
    readTokenColour (juce::JSON::parse (R"({"accent": {"live": "#ffffff"}})"), "text", "live", target);
    EXPECT_EQ (target.getARGB(), 0xff555555u);

    // An invalid value inside a known section does not fail the parse. semantic.warn simply keeps
    // the value it got from the reset, entry 19 of the default dark record, and a null error
    // pointer is accepted.
    ASSERT_TRUE (parseTokenTheme (juce::JSON::parse (R"({"source": {"dcw2": "#010203"}, "semantic": {"warn": "bad"}})"), nullptr));
    EXPECT_EQ (palette::sourceDcw2.getARGB(), 0xff010203u);
    EXPECT_EQ (palette::semanticWarn.getARGB(), 0xff000000 | builtInThemes()[0].dark[19]);
}

// A root that is not an object, including unparsable text, gets the first message. An object with
// no known token section, or whose section is not an object, gets the second. Failures happen
// before any reset, so the themed entries stay as sorrelBox light left them, with or without an
// error pointer.
TEST_F (PaletteTest, TokenDocumentErrorsLeaveThePaletteAlone)
{
    struct Case
    {
        const char* json;
        const char* message;
    };

    const Case cases[] = {
        { "[1, 2]", "Theme JSON must be an object." },
        { "\"text\"", "Theme JSON must be an object." },
        { "not json", "Theme JSON must be an object." },
        { R"({"text": "#ffffff"})", "Theme JSON must use Lantern token sections or Wicker theme roles." },
        { R"({"colors": {"text.primary": "#ffffff"}})", "Theme JSON must use Lantern token sections or Wicker theme roles." },
        { R"({"bg": [1]})", "Theme JSON must use Lantern token sections or Wicker theme roles." },
    };

    ASSERT_TRUE (applyBuiltInTheme ("sorrelBox", false));
    const auto before = themedArgb();

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (parseTokenTheme (juce::JSON::parse (c.json), &error)) << c.json;
        EXPECT_EQ (error, c.message) << c.json;
        EXPECT_FALSE (parseTokenTheme (juce::JSON::parse (c.json), nullptr));
        EXPECT_EQ (themedArgb(), before);
    }

    // Section names are matched case-sensitively.
    EXPECT_TRUE (hasTokenSection (juce::JSON::parse (R"({"bg": {}})"), "bg"));
    EXPECT_FALSE (hasTokenSection (juce::JSON::parse (R"({"bg": {}})"), "Bg"));
}

// The template is one line with eight top-level keys in a fixed order. Colours are written as
// lowercase "#rrggbb" with alpha dropped, so the translucent controlValueBg appears as its RGB
// alone. Parsing the template back into a different theme reproduces every themed entry.
TEST_F (PaletteTest, TemplateListsEveryTokenOfTheLivePaletteWithoutAlpha)
{
    const auto text = customThemeTemplateJson();
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto json = juce::JSON::parse (text);
    auto* root = json.getDynamicObject();
    ASSERT_NE (root, nullptr);

    const char* order[] = { "name", "bg", "border", "text", "accent", "semantic", "source", "control" };
    ASSERT_EQ (root->getProperties().size(), 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (root->getProperties().getName (i).toString(), order[i]);

    EXPECT_EQ (json["name"].toString(), "Custom");
    EXPECT_EQ (json["bg"]["ground"].toString(), "#030d0a");
    EXPECT_EQ (json["control"]["valueBg"].toString(), "#0d2a2f");
    EXPECT_EQ (json["control"].getDynamicObject()->getProperties().size(), 22);
    EXPECT_EQ (json["accent"].getDynamicObject()->getProperties().getName (2).toString(), "primaryText");

    // Reading the template back reproduces the themed entries.
    ASSERT_TRUE (applyBuiltInTheme ("phaseMatrix", true));
    const auto phaseMatrix = customThemeTemplateJson();
    const auto expected = themedArgb();
    ASSERT_TRUE (applyBuiltInTheme ("dark", false));
    ASSERT_TRUE (parseTokenTheme (juce::JSON::parse (phaseMatrix), nullptr));
    EXPECT_EQ (themedArgb(), expected);
}

TEST_F (PaletteTest, ThemesFolderIsCreatedOnceWithTheTemplate)
{
    // Used only for a unique scratch path; a directory is created there and removed at the end.
    const juce::TemporaryFile home;
    ASSERT_TRUE (home.getFile().createDirectory().wasOk());
    // The application-data folder lives under $HOME on Linux; point it at a scratch folder.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    // The template text contains a newline so that the line-ending conversion in the written file
    // can be checked.
    const auto folder = themesFolder ("{\"name\": \"Custom\"}\nsecond line");
    const auto expectedFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                    .getChildFile ("Lantern").getChildFile ("Themes");
    EXPECT_EQ (folder, expectedFolder);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.isAChildOf (home.getFile()));

    const auto file = folder.getChildFile ("custom-theme-template.json");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "{\"name\": \"Custom\"}\r\nsecond line"); // no byte-order mark, CRLF

    ASSERT_TRUE (file.deleteFile());
    // A second call returns the same folder but does not write the template again, even though the
    // file was deleted, so the template is written only when the folder is first created.
    EXPECT_EQ (themesFolder ("other"), folder);
    EXPECT_FALSE (file.exists());

    // Puts HOME back so that later tests resolve the application-data folder as before.
    setenv ("HOME", previous.toRawUTF8(), 1);

    home.getFile().deleteRecursively();
}
} // namespace
