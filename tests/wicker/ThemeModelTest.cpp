/*
 * Tests the theme model and the painting helpers that read the process-wide current theme. The
 * built-in dark theme's colour, surface and shadow tables are checked entry by entry. Lookups on a
 * theme with missing entries fall back to the built-in values, except shadows, which fall back to
 * an empty one. install moves a theme into a target and empties the source. The painting tests
 * install a modified theme with install (current(), ...), render into a transparent ARGB image and
 * check chosen pixels. CurrentThemeTest restores the previous theme after each such test.
 */
#include "wicker/theme/Theme.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker::theme;

// Keeps the process-wide theme as it was before each test.
class CurrentThemeTest : public testing::Test
{
protected:
    // A copy is taken here because the tests replace current() through install.
    void SetUp() override { saved = current(); }
    // install moves the saved copy back, so a later test sees the theme as it was before this one.
    void TearDown() override { install (current(), std::move (saved)); }

    // The image starts fully transparent, so any pixel with alpha 0 was never painted.
    static juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    Theme saved;
};

TEST (ThemeModel, BuiltInDarkColoursAndNamesFollowTheRoleTable)
{
    struct Case
    {
        ColourRole role;
        const char* name;
        juce::uint32 rgb;
    };

    const Case cases[] = {
        { ColourRole::surfaceBase, "surface.base", 0x030D0A },
        { ColourRole::surfaceRaised, "surface.raised", 0x051B1E },
        { ColourRole::surfacePanel, "surface.panel", 0x020604 },
        { ColourRole::surfaceOverlay, "surface.overlay", 0x0D2A2F },
        { ColourRole::borderSubtle, "border.subtle", 0x487784 },
        { ColourRole::borderFocus, "border.focus", 0xD7FF38 },
        { ColourRole::textPrimary, "text.primary", 0xF7F5DD },
        { ColourRole::textMuted, "text.muted", 0x89A9AD },
        { ColourRole::textDisabled, "text.disabled", 0x54676D },
        { ColourRole::accentPrimary, "accent.primary", 0xC8F500 },
        { ColourRole::accentDisplay, "accent.display", 0x9ABB29 },
        { ColourRole::accentPrimaryText, "accent.primaryText", 0x030D0A },
        { ColourRole::accentBrand, "accent.brand", 0xC8F500 },
        { ColourRole::accentSecondary, "accent.secondary", 0x55B9FF },
        { ColourRole::accentSelection, "accent.selection", 0x1A2700 },
        { ColourRole::accentModRing, "accent.modRing", 0x55B9FF },
        { ColourRole::accentEmber, "accent.ember", 0xFF7A19 },
        { ColourRole::accentLive, "accent.live", 0xFF3C76 },
        { ColourRole::semanticWarn, "semantic.warn", 0xFFB23E },
        { ColourRole::semanticError, "semantic.error", 0xFF5E6B },
    };

    const auto theme = builtInDarkTheme();
    EXPECT_EQ (theme.id, "wicker.dark");
    EXPECT_EQ (theme.displayName, "Wicker Dark");
    EXPECT_TRUE (theme.isDark);
    // Twenty entries means one per role from surfaceBase to semanticError; role values 0 to 19 are
    // the valid range.
    ASSERT_EQ (theme.colours.size(), 20u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (colourRoleName (c.role), c.name);
        // The table holds only RGB; every built-in colour is expected fully opaque, hence the 0xff
        // alpha byte.
        EXPECT_EQ (theme.colour (c.role).getARGB(), 0xff000000 | c.rgb);
    }

    // Casts just outside the range on either side must yield an empty name rather than another
    // role's.
    EXPECT_TRUE (colourRoleName ((ColourRole) 20).isEmpty());
    EXPECT_TRUE (colourRoleName ((ColourRole) -1).isEmpty());
}

TEST (ThemeModel, BuiltInSurfaceStylesAndShadowsFollowTheTables)
{
    struct Case
    {
        SurfaceRole role;
        const char* name;
        ColourRole fill, border;
        ShadowLevel shadow;
        float radius, stroke, topLift, bottomShade, midPoint, highlightAlpha;
        bool recessed;
    };

    using CR = ColourRole;
    using SL = ShadowLevel;
    using SR = SurfaceRole;

    // Columns follow the Case order: fill, border, shadow, then radius, stroke, topLift,
    // bottomShade, midPoint and highlightAlpha. surfaceDisplayWell alone is recessed and has zero
    // lift and shade.
    const Case cases[] = {
        { SR::appCanvas, "app.canvas", CR::surfaceBase, CR::borderSubtle, SL::none, 0, 0, 0.012f, 0.02f, 0.58f, 0, false },
        { SR::railHeader, "rail.header", CR::surfaceRaised, CR::borderSubtle, SL::none, 0, 0, 0.03f, 0.026f, 0.56f, 0, false },
        { SR::railFooter, "rail.footer", CR::surfaceRaised, CR::borderSubtle, SL::none, 0, 0, 0.018f, 0.032f, 0.42f, 0, false },
        { SR::surfaceCard, "surface.card", CR::surfaceRaised, CR::borderSubtle, SL::none, 8, 0, 0.045f, 0.095f, 0.5f, 0.18f, false },
        { SR::surfaceCardRaised, "surface.cardRaised", CR::surfaceRaised, CR::borderSubtle, SL::sm, 8, 1, 0.06f, 0.082f, 0.48f, 0.22f, false },
        { SR::surfaceControl, "surface.control", CR::surfaceOverlay, CR::borderSubtle, SL::none, 4, 1, 0.04f, 0.075f, 0.48f, 0.1f, false },
        { SR::surfaceControlActive, "surface.controlActive", CR::accentSelection, CR::borderFocus, SL::none, 4, 1, 0.03f, 0.045f, 0.48f, 0.2f, false },
        { SR::controlValue, "control.value", CR::surfaceOverlay, CR::borderSubtle, SL::none, 2, 1, 0.026f, 0.09f, 0.42f, 0.06f, false },
        { SR::controlToggle, "control.toggle", CR::surfaceRaised, CR::borderSubtle, SL::none, 4, 1, 0.05f, 0.055f, 0.52f, 0.14f, false },
        { SR::controlChoice, "control.choice", CR::surfaceOverlay, CR::borderSubtle, SL::none, 2, 1, 0.018f, 0.068f, 0.46f, 0.08f, false },
        { SR::controlCommand, "control.command", CR::surfaceRaised, CR::borderSubtle, SL::none, 4, 1, 0.06f, 0.07f, 0.5f, 0.16f, false },
        { SR::surfaceDisplayWell, "surface.displayWell", CR::surfacePanel, CR::borderSubtle, SL::none, 4, 1, 0, 0, 0.5f, 0, true },
        { SR::surfacePopup, "surface.popup", CR::surfaceRaised, CR::borderSubtle, SL::lg, 8, 1, 0.07f, 0.07f, 0.46f, 0.24f, false },
        { SR::surfaceOverlay, "surface.overlay", CR::surfaceOverlay, CR::borderSubtle, SL::md, 8, 1, 0.05f, 0.065f, 0.5f, 0.18f, false },
    };

    const auto theme = builtInDarkTheme();
    ASSERT_EQ (theme.surfaces.size(), 14u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto s = theme.surface (c.role);
        EXPECT_EQ (surfaceRoleName (c.role), c.name);
        EXPECT_EQ (s.fill, c.fill);
        EXPECT_EQ (s.border, c.border);
        EXPECT_EQ (s.shadow, c.shadow);
        EXPECT_FLOAT_EQ (s.radius, c.radius);
        EXPECT_FLOAT_EQ (s.stroke, c.stroke);
        EXPECT_FLOAT_EQ (s.topLift, c.topLift);
        EXPECT_FLOAT_EQ (s.bottomShade, c.bottomShade);
        EXPECT_FLOAT_EQ (s.midPoint, c.midPoint);
        EXPECT_FLOAT_EQ (s.highlightAlpha, c.highlightAlpha);
        EXPECT_EQ (s.recessed, c.recessed);
    }

    struct ShadowCase
    {
        ShadowLevel level;
        juce::uint32 argb;
        int radius, offsetY;
        float opacity;
    };

    // Only none has a transparent colour and zero opacity; every level has offsetX 0, and radius
    // and offsetY grow from sm to lg.
    for (const auto& c : { ShadowCase { SL::none, 0x00000000, 0, 0, 0.0f }, ShadowCase { SL::sm, 0xff000000, 8, 2, 0.18f },
                           ShadowCase { SL::md, 0xff000000, 16, 6, 0.22f }, ShadowCase { SL::lg, 0xff000000, 28, 12, 0.28f } })
    {
        const auto s = theme.shadow (c.level);
        EXPECT_EQ (s.colour.getARGB(), c.argb);
        EXPECT_EQ (s.radius, c.radius);
        EXPECT_EQ (s.offsetX, 0);
        EXPECT_EQ (s.offsetY, c.offsetY);
        EXPECT_FLOAT_EQ (s.opacity, c.opacity);
    }
}

TEST (ThemeModel, MissingEntriesFallBackToBuiltInButShadowsToNone)
{
    // A default Theme carries the built-in id but no table entries, so every value below comes
    // from fallback.
    Theme empty;
    EXPECT_EQ (empty.id, "wicker.dark");
    EXPECT_TRUE (empty.colours.empty() && empty.shadows.empty() && empty.surfaces.empty());

    const auto builtIn = builtInDarkTheme();

    for (int i = 0; i < numColourRoles; ++i)
        EXPECT_EQ (empty.colour ((ColourRole) i), builtIn.colour ((ColourRole) i)) << i;

    // The surface fallback keeps the built-in shadow level, even though the shadow table itself is
    // empty.
    EXPECT_EQ (empty.surface (SurfaceRole::surfacePopup).shadow, ShadowLevel::lg);

    auto noMd = builtIn;
    noMd.shadows.erase (ShadowLevel::md);
    // A missing shadow level gives an all-zero shadow, not the built-in md values.
    const auto md = noMd.shadow (ShadowLevel::md);
    EXPECT_EQ (md.radius, 0);
    EXPECT_EQ (md.opacity, 0.0f);
    EXPECT_EQ (md.colour.getARGB(), 0u);
}

TEST (ThemeModel, InstallMovesTheWholeThemeAndEmptiesTheSource)
{
    Theme target;
    auto source = builtInDarkTheme();
    source.id = "moved";
    source.isDark = false;

    install (target, std::move (source));

    EXPECT_EQ (target.id, "moved");
    EXPECT_FALSE (target.isDark);
    EXPECT_EQ (target.colours.size(), 20u);
    // Reading the moved-from source is deliberate: install's contract is to leave it empty.
    EXPECT_TRUE (source.colours.empty()); // NOLINT(bugprone-use-after-move): install leaves it empty
}

TEST_F (CurrentThemeTest, ShadowIsAFlatOffsetSilhouetteGrownByAQuarterOfItsRadius)
{
    auto theme = builtInDarkTheme();
    // The fields are colour, radius, offsetX, offsetY and opacity; the grow is radius / 4 in
    // integer division.
    theme.shadows[ShadowLevel::sm] = { juce::Colours::red, 3, 0, 2, 1.0f }; // spread 3 / 4 = 0
    theme.shadows[ShadowLevel::lg] = { juce::Colours::red, 28, 4, 0, 1.0f }; // spread 7
    theme.shadows.erase (ShadowLevel::md);
    install (current(), std::move (theme));

    const auto small = render (40, 40, [] (juce::Graphics& g) { paintShadow (g, { 10, 10, 20, 20 }, ShadowLevel::sm, 0); });
    EXPECT_EQ (small.getPixelAt (15, 11).getAlpha(), 0);  // moved down by 2, not grown
    // The painted alpha is 0.45 x 255 = 114.75, rounded to 115. The rectangle spans rows 12 to 31
    // after the 2 px drop, and column 9 stays empty because a spread of 0 adds no width.
    EXPECT_EQ (small.getPixelAt (15, 12).getAlpha(), 115); // alpha set to 1 x 0.45
    EXPECT_EQ (small.getPixelAt (15, 31).getAlpha(), 115);
    EXPECT_EQ (small.getPixelAt (15, 32).getAlpha(), 0);
    EXPECT_EQ (small.getPixelAt (9, 20).getAlpha(), 0);

    const auto large = render (60, 60, [] (juce::Graphics& g) { paintShadow (g, { 20, 20, 20, 20 }, ShadowLevel::lg, 0); });
    // For lg, x = 20 + offsetX 4 - spread 7 = 17 and y = 20 + 0 - 7 = 13, so the pixels one step
    // further out stay empty.
    EXPECT_EQ (large.getPixelAt (17, 30).getAlpha(), 115); // x + 4 - 7 = 17
    EXPECT_EQ (large.getPixelAt (16, 30).getAlpha(), 0);
    EXPECT_EQ (large.getPixelAt (30, 13).getAlpha(), 115);
    EXPECT_EQ (large.getPixelAt (30, 12).getAlpha(), 0);

    // md was erased, so its lookup gives the zero shadow, and nothing is painted whatever the last
    // argument.
    const auto none = render (40, 40, [] (juce::Graphics& g) { paintShadow (g, { 10, 10, 20, 20 }, ShadowLevel::md, 4); });

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (none.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (CurrentThemeTest, RadiusOverrideZeroPaintsSquareCornersAndMinusOneKeepsTheStyle)
{
    // The last two arguments override radius and stroke; -1 keeps the surface's own radius of 8
    // and stroke of 0.
    const auto styled = render (40, 40, [] (juce::Graphics& g) { paintSurfaceRole (g, { 0, 0, 40, 40 }, SurfaceRole::surfaceCard, -1, -1); });
    const auto square = render (40, 40, [] (juce::Graphics& g) { paintSurfaceRole (g, { 0, 0, 40, 40 }, SurfaceRole::surfaceCard, 0, -1); });

    // With radius 8 the bottom-left corner pixel lies outside the rounded fill; with radius 0 it
    // is filled opaque.
    EXPECT_EQ (styled.getPixelAt (0, 39).getAlpha(), 0);
    EXPECT_EQ (square.getPixelAt (0, 39).getAlpha(), 255);
    // The overrides change only the corners, not the fill colour at the centre.
    EXPECT_EQ (styled.getPixelAt (20, 20), square.getPixelAt (20, 20));
}

TEST_F (CurrentThemeTest, RaisedSurfaceShadesFromTopLiftToBottomShadeWithHighlightAndOutline)
{
    const auto image = render (60, 60, [] (juce::Graphics& g) { paintSurfaceRole (g, { 0, 0, 60, 60 }, SurfaceRole::controlCommand); });
    const auto& theme = current();
    const auto base = theme.colour (ColourRole::surfaceRaised);

    // Outline in border.subtle along the left edge; the fill brightens upwards and darkens downwards.
    EXPECT_EQ (image.getPixelAt (0, 30).getARGB(), theme.colour (ColourRole::borderSubtle).getARGB());
    const auto mid = image.getPixelAt (30, 30);
    EXPECT_NEAR (mid.getBrightness(), base.getBrightness(), 0.01f);
    // A topLift of 0.06 brightens the top and a bottomShade of 0.07 darkens the bottom, so row 5
    // is brighter than row 55.
    EXPECT_GT (image.getPixelAt (30, 5).getBrightness(), image.getPixelAt (30, 55).getBrightness());

    // The highlight band (surface.overlay brightened, alpha 0.16) over the top two rows.
    EXPECT_GT (image.getPixelAt (30, 1).getBrightness(), image.getPixelAt (30, 3).getBrightness());
}

TEST_F (CurrentThemeTest, RecessedWellUsesDarkOrLightShadingConstants)
{
    struct Case
    {
        bool dark;
        float topDarken;
    };

    // The same surfacePanel grey is shaded with different top-darkening amounts depending on
    // isDark alone.
    for (const auto& c : { Case { true, 0.4f }, Case { false, 0.15f } })
    {
        auto theme = builtInDarkTheme();
        theme.isDark = c.dark;
        theme.colours[ColourRole::surfacePanel] = juce::Colour (0xff808080);
        install (current(), std::move (theme));

        const auto image = render (40, 40, [] (juce::Graphics& g)
                                   { paintSurfaceRole (g, { 0, 0, 40, 40 }, SurfaceRole::surfaceDisplayWell, 0, 0); });
        const auto base = juce::Colour (0xff808080);

        SCOPED_TRACE (c.dark ? "dark" : "light");
        EXPECT_EQ (image.getPixelAt (20, 0).getARGB(), base.darker (c.topDarken).getARGB());
        // The bottom row is lit from surfaceRaised, not from the well's own fill.
        EXPECT_EQ (image.getPixelAt (20, 39).getARGB(), current().colour (ColourRole::surfaceRaised).brighter (0.1f).getARGB());

        // The centre lies outside both shade gradients: plain base.
        EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), base.getARGB());

        // Row 1 is under the 2 px black band (0.30 dark, 0.07 light) and the top gradient.
        EXPECT_LT (image.getPixelAt (20, 1).getBrightness(), base.getBrightness() * (c.dark ? 0.6f : 0.95f));
    }
}

// The arguments are fill, radius, border role and stroke width. A surfacePanel fill borrows
// surfaceDisplayWell, whose topLift and bottomShade are 0. Painted raised, it therefore shows no
// gradient.
TEST_F (CurrentThemeTest, FilledPanelOnPanelFillIsFlatBecauseItBorrowsTheWellsZeroShading)
{
    auto theme = builtInDarkTheme();
    theme.colours[ColourRole::surfacePanel] = juce::Colour (0xff405060);
    install (current(), std::move (theme));

    const auto image = render (40, 40, [] (juce::Graphics& g)
                               { paintFilledPanel (g, { 0, 0, 40, 40 }, ColourRole::surfacePanel, 0, ColourRole::semanticError, 1); });

    // Rows 2 to 37 keep the exact fill at the centre column, from just inside the top edge to just
    // inside the bottom.
    for (const int y : { 2, 10, 20, 30, 37 })
        EXPECT_EQ (image.getPixelAt (20, y).getARGB(), 0xff405060u) << y;

    // With stroke 1 and radius 0, the left edge column is the border colour itself.
    EXPECT_EQ (image.getPixelAt (0, 20).getARGB(), current().colour (ColourRole::semanticError).getARGB());
}

TEST_F (CurrentThemeTest, FilledPanelBorrowsTheShapeOfTheSurfaceMatchingItsFill)
{
    struct Case
    {
        ColourRole fill;
        SurfaceRole borrowed;
    };

    // Each fill maps to the surface that uses it; accentEmber, which no listed surface fills with,
    // and surfaceRaised both take surfaceCard's shape.
    const Case cases[] = {
        { ColourRole::surfaceBase, SurfaceRole::appCanvas },
        { ColourRole::surfacePanel, SurfaceRole::surfaceDisplayWell },
        { ColourRole::surfaceOverlay, SurfaceRole::surfaceControl },
        { ColourRole::accentSelection, SurfaceRole::surfaceControlActive },
        { ColourRole::accentEmber, SurfaceRole::surfaceCard },
        { ColourRole::surfaceRaised, SurfaceRole::surfaceCard },
    };

    const auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (colourRoleName (c.fill));
        // The previous pass installed an edited theme, so the panel must be painted from the
        // unmodified one.
        install (current(), builtInDarkTheme());
        const auto panel = render (50, 40, [&c] (juce::Graphics& g)
                                   { paintFilledPanel (g, { 0, 0, 50, 40 }, c.fill, 5, ColourRole::accentLive, 2); });

        // The same surface painted raised, without shadow, with the panel's fill, border, radius and stroke.
        auto theme = builtInDarkTheme();
        auto& style = theme.surfaces[c.borrowed];
        style.fill = c.fill;
        style.border = ColourRole::accentLive;
        style.radius = 5;
        style.stroke = 2;
        style.shadow = ShadowLevel::none;
        // paintFilledPanel paints the borrowed shape raised and shadowless with its own fill,
        // border, radius and stroke; the edited style reproduces exactly that.
        style.recessed = false;
        install (current(), std::move (theme));
        const auto surface = render (50, 40, [&c] (juce::Graphics& g) { paintSurfaceRole (g, { 0, 0, 50, 40 }, c.borrowed); });

        EXPECT_TRUE (sameImage (panel, surface));
    }
}

TEST_F (CurrentThemeTest, StrokeWiderThanTheAreaStillPaintsWithoutNegativeSizes)
{
    // A stroke of 8 on a 3 x 3 area would shrink any inset rectangle below zero size, yet some
    // fill must still appear.
    const auto image = render (10, 10, [] (juce::Graphics& g)
                               { paintSurfaceRole (g, { 2, 2, 3, 3 }, SurfaceRole::surfaceControl, 0, 8); });
    EXPECT_GT (image.getPixelAt (3, 3).getAlpha(), 0);
}
} // namespace
