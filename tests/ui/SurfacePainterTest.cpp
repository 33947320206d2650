/*
 * Tests the surface painter in two layers: the pure rules first, then pixels. surfaceKindFor picks
 * one kind from a SurfaceState by a fixed precedence, surfaceMetrics maps a variant number to
 * surface roles, accent, radius and bar placement, and surfaceVariantOf and isCompactChoice read
 * component properties. The SurfacePainting fixture installs a flattened dark theme with distinct
 * colours before each test and reinstalls the saved theme after it. Its paint helper renders one
 * state into a small image, so each test can check paintSurface's fill, veils, outlines and accent
 * bar at single pixels. Table-driven tests tag each failure with the case name or variant.
 */
#include "ui/theme/SurfacePainter.h"

#include <gtest/gtest.h>

namespace
{
using namespace lantern::ui;
using wicker::theme::ColourRole;
using wicker::theme::SurfaceRole;

// Each case turns on one pair of flags in which the first must outrank the second, so the table
// walks the whole precedence chain from disabled down to dimmed. For example, pressed with focused
// and hovered gives pressed.
TEST (SurfaceKind, FirstMatchingRuleDecides)
{
    struct Case
    {
        const char* name;
        SurfaceState state;
        SurfaceKind kind;
    };

    // Starts from a default SurfaceState and lets a generic lambda set flags on it, so each case
    // names only the flags it turns on. The default must be enabled, since the "nothing" case
    // expects normal.
    const auto with = [] (auto set)
    {
        SurfaceState s;
        set (s);
        return s;
    };

    // The last case shows that draggable is outside the chain: set on its own, it still gives
    // normal.
    const Case cases[] = {
        { "nothing", {}, SurfaceKind::normal },
        { "disabled beats everything", with ([] (auto& s) { s.enabled = false; s.invalid = s.pressed = s.hovered = true; }), SurfaceKind::disabled },
        { "invalid over drop hover", with ([] (auto& s) { s.invalid = s.dropHover = true; }), SurfaceKind::invalid },
        { "drop hover over dragging", with ([] (auto& s) { s.dropHover = s.dragging = true; }), SurfaceKind::dropHover },
        { "dragging over pressed", with ([] (auto& s) { s.dragging = s.pressed = true; }), SurfaceKind::dragging },
        { "pressed over focused and hovered", with ([] (auto& s) { s.pressed = s.focused = s.hovered = true; }), SurfaceKind::pressed },
        { "focused over error", with ([] (auto& s) { s.focused = s.error = true; }), SurfaceKind::focused },
        { "error over warning", with ([] (auto& s) { s.error = s.warning = true; }), SurfaceKind::error },
        { "warning over selected", with ([] (auto& s) { s.warning = s.selected = true; }), SurfaceKind::warning },
        { "selected over live", with ([] (auto& s) { s.selected = s.live = true; }), SurfaceKind::selected },
        { "live over learning", with ([] (auto& s) { s.live = s.learning = true; }), SurfaceKind::live },
        { "learning over current", with ([] (auto& s) { s.learning = s.current = true; }), SurfaceKind::learning },
        { "current over routing target", with ([] (auto& s) { s.current = s.routingTarget = true; }), SurfaceKind::current },
        { "routing target over active", with ([] (auto& s) { s.routingTarget = s.active = true; }), SurfaceKind::routingTarget },
        { "active over pending", with ([] (auto& s) { s.active = s.pending = true; }), SurfaceKind::active },
        { "pending over modulated", with ([] (auto& s) { s.pending = s.modulated = true; }), SurfaceKind::pending },
        { "modulated over hovered", with ([] (auto& s) { s.modulated = s.hovered = true; }), SurfaceKind::modulated },
        { "hovered over muted", with ([] (auto& s) { s.hovered = s.muted = true; }), SurfaceKind::hovered },
        { "muted over dimmed", with ([] (auto& s) { s.muted = s.dimmed = true; }), SurfaceKind::muted },
        { "dimmed", with ([] (auto& s) { s.dimmed = true; }), SurfaceKind::dimmed },
        { "draggable alone", with ([] (auto& s) { s.draggable = true; }), SurfaceKind::normal },
    };

    // The case name is streamed into the failure message, because a plain loop does not say which
    // row failed.
    for (const auto& c : cases)
        EXPECT_EQ (surfaceKindFor (c.state), c.kind) << c.name;
}

// Variants 0 to 18 each have a row. Variant -1, outside that range, must get the fallback metrics,
// which here equal the row for 18.
TEST (SurfaceMetrics, VariantTableAndFallbackRow)
{
    struct Case
    {
        int variant;
        // activeSurface is the surface used once the state is active or selected. For variants 7,
        // 10 and 17 it equals surface, so selection does not change their fill.
        SurfaceRole surface, active;
        ColourRole accent;
        float radius;
        // When insetBar is true, the accent bar is drawn inset from the edges rather than along
        // the top edge; AccentBarColourAndPlacementFollowVariantAndSelection checks this by pixel.
        bool insetBar;
    };

    using SR = SurfaceRole;
    using CR = ColourRole;

    const Case cases[] = {
        { 0, SR::controlCommand, SR::surfaceControlActive, CR::accentPrimary, 4, false },
        { 1, SR::controlCommand, SR::surfaceControlActive, CR::semanticError, 4, false },
        { 2, SR::controlCommand, SR::surfaceControlActive, CR::accentPrimary, 2, false },
        { 3, SR::controlChoice, SR::surfaceControlActive, CR::textPrimary, 2, true },
        { 4, SR::controlChoice, SR::surfaceControlActive, CR::accentSelection, 2, true },
        { 5, SR::surfaceControl, SR::surfaceControlActive, CR::borderFocus, 2, false },
        { 6, SR::controlToggle, SR::surfaceControlActive, CR::accentPrimary, 4, true },
        { 7, SR::controlValue, SR::controlValue, CR::borderFocus, 2, false },
        { 8, SR::controlValue, SR::surfaceControlActive, CR::accentDisplay, 2, false },
        { 9, SR::controlValue, SR::surfaceControlActive, CR::accentDisplay, 2, false },
        { 10, SR::surfaceDisplayWell, SR::surfaceDisplayWell, CR::accentDisplay, 2, false },
        { 11, SR::controlValue, SR::surfaceControlActive, CR::accentDisplay, 2, false },
        { 12, SR::surfaceControl, SR::surfaceControlActive, CR::borderFocus, 2, false },
        { 13, SR::surfaceControl, SR::surfaceControlActive, CR::textPrimary, 2, true },
        { 14, SR::surfaceOverlay, SR::surfaceControlActive, CR::accentPrimary, 2, true },
        { 15, SR::surfaceControl, SR::surfaceControlActive, CR::accentSelection, 4, true },
        { 16, SR::surfaceControl, SR::surfaceControlActive, CR::accentDisplay, 4, false },
        { 17, SR::surfaceDisplayWell, SR::surfaceDisplayWell, CR::accentDisplay, 4, false },
        { 18, SR::surfaceControl, SR::surfaceControlActive, CR::accentPrimary, 4, false },
        { -1, SR::surfaceControl, SR::surfaceControlActive, CR::accentPrimary, 4, false },
    };

    for (const auto& c : cases)
    {
        // SCOPED_TRACE attaches the variant number to every expectation that fails in this
        // iteration.
        SCOPED_TRACE (c.variant);
        const auto m = surfaceMetrics (c.variant);
        EXPECT_EQ (m.surface, c.surface);
        EXPECT_EQ (m.activeSurface, c.active);
        EXPECT_EQ (m.accent, c.accent);
        EXPECT_FLOAT_EQ (m.radius, c.radius);
        EXPECT_EQ (m.insetBar, c.insetBar);
    }
}

// surfaceVariantOf maps a lantern.surfaceVariant name to a variant number and returns its second
// argument (7 here) when the property is absent, empty or unknown. Names are case-sensitive
// ("Choice" falls back), "command" is not one of them, and aliases share a number (choice and
// choiceField are both 3).
TEST (SurfaceProperties, VariantNamesAndCompactChoiceFlags)
{
    struct Case
    {
        const char* property; // null: no property
        int variant;
    };

    const Case cases[] = {
        { nullptr, 7 },         { "destructiveCommand", 1 }, { "iconCommand", 2 }, { "choice", 3 },
        { "choiceField", 3 },   { "menuChoice", 4 },        { "stepper", 5 },     { "toggle", 6 },
        { "textInput", 7 },     { "valueInput", 8 },        { "valueField", 8 },  { "scrubValue", 9 },
        { "readout", 10 },      { "value", 11 },            { "icon", 12 },       { "iconButton", 12 },
        { "waveCell", 13 },     { "statusChip", 14 },       { "row", 15 },        { "macro", 16 },
        { "plot", 17 },         { "plotPanel", 17 },        { "Choice", 7 },      { "command", 7 },
        { "", 7 },
    };

    for (const auto& c : cases)
    {
        // A fresh component per case keeps properties from leaking between cases.
        juce::Component component;

        if (c.property != nullptr)
            component.getProperties().set ("lantern.surfaceVariant", c.property);

        EXPECT_EQ (surfaceVariantOf (component, 7), c.variant) << (c.property != nullptr ? c.property : "(none)");
    }

    // Either the wicker or the lantern compactChoice property can make a box compact. A wicker
    // false does not veto a lantern true, and the string "1" counts as true.
    struct CompactCase
    {
        juce::var wicker, lantern; // void: property absent
        bool compact;
    };

    const CompactCase compactCases[] = {
        { {}, {}, false },
        { {}, true, true },
        { true, {}, true },
        { false, true, true },
        { false, false, false },
        { "1", {}, true },
    };

    for (const auto& c : compactCases)
    {
        // A fresh box per case, so a property set in one case is never seen by the next.
        juce::ComboBox box;

        // Only values that are present get set, so the absent cases really have no key.
        if (! c.wicker.isVoid())
            box.getProperties().set ("wicker.compactChoice", c.wicker);

        if (! c.lantern.isVoid())
            box.getProperties().set ("lantern.compactChoice", c.lantern);

        EXPECT_EQ (isCompactChoice (box), c.compact) << c.wicker.toString() << " / " << c.lantern.toString();
    }
}

// Flat surfaces and distinct colours make every layer of the painter visible in single pixels.
class SurfacePainting : public testing::Test
{
protected:
    // Saves the installed theme, then installs a dark theme in which no surface has lift, shade,
    // highlight, shadow or recess. A middle pixel then shows only the flat fill plus whatever
    // overlay the painter adds.
    void SetUp() override
    {
        saved = wicker::theme::current();
        auto theme = wicker::theme::builtInDarkTheme();

        for (auto& [role, style] : theme.surfaces)
        {
            style.topLift = style.bottomShade = style.highlightAlpha = 0.0f;
            style.shadow = wicker::theme::ShadowLevel::none;
            style.recessed = false;
        }

        // Active surfaces are filled with accentEmber, which is given its own colour below. A
        // pixel of that colour therefore proves that the active surface, not the raised fill, was
        // painted.
        theme.surfaces[SurfaceRole::surfaceControlActive].fill = ColourRole::accentEmber;
        theme.colours[ColourRole::surfaceRaised] = juce::Colour (0xff404040);
        theme.colours[ColourRole::surfaceOverlay] = juce::Colour (0xff606060);
        // surfaceBase is the ground that the disabled and dimmed veils blend in, so the tests
        // derive their expected colours from it.
        theme.colours[ColourRole::surfaceBase] = juce::Colour (0xff0000ff);
        theme.colours[ColourRole::accentEmber] = juce::Colour (0xff803000);
        // Installs the edited copy into the current theme slot; TearDown later puts the saved
        // theme back the same way.
        wicker::theme::install (wicker::theme::current(), std::move (theme));
    }

    // Restores the theme saved in SetUp, so later tests see the theme as it was before this one.
    void TearDown() override { wicker::theme::install (wicker::theme::current(), std::move (saved)); }

    // Paints one state into a fresh transparent 60 by 30 image. Pixel (30,15) is the middle of the
    // fill, and rows 0 to 2 near the top show the outlines and the accent bar.
    static juce::Image paint (SurfaceState state)
    {
        juce::Image image (juce::Image::ARGB, 60, 30, true);
        juce::Graphics g (image);
        paintSurface (g, { 0, 0, 60, 30 }, state);
        return image;
    }

    // Reads a role from the theme installed at call time, so it yields the fixture's colours.
    static juce::Colour role (ColourRole r) { return wicker::theme::current().colour (r); }

    // Compares channel by channel with a tolerance, because alpha blending rounds. The default of
    // 2 is widened where a test expects a looser match.
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    // Walks every pixel over a's size; both images come from paint, so their sizes match.
    static bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // The theme that was installed before SetUp; TearDown moves it back into place.
    wicker::theme::Theme saved;
};

// A disabled state with invalid, hovered, pressed, error and focused set must paint exactly like a
// plain disabled one: disabling suppresses every overlay and leaves only the surface and the veil.
TEST_F (SurfacePainting, DisabledPaintsSurfaceAndVeilButNoOverlays)
{
    SurfaceState state;
    state.variant = (int) SurfaceVariant::command;
    state.enabled = false;
    state.invalid = state.hovered = state.pressed = state.error = state.focused = true;

    auto plain = state;
    plain.invalid = plain.hovered = plain.pressed = plain.error = plain.focused = false;

    const auto image = paint (state);
    EXPECT_TRUE (sameImage (image, paint (plain)));

    const auto fill = role (ColourRole::surfaceRaised); // control.command
    // The veil is the page ground, so that disabled text stays readable under light themes too.
    const auto veil = role (ColourRole::surfaceBase).withAlpha (0.4f);
    // The expected middle pixel is the raised fill with surfaceBase at 40% alpha blended over it.
    EXPECT_TRUE (near (image.getPixelAt (30, 15), fill.overlaidWith (veil)));

    // Selected but disabled: the active surface, still veiled, and no accent bar.
    state.selected = true;
    const auto selected = paint (state);
    const auto activeFill = role (ColourRole::accentEmber).overlaidWith (veil);
    EXPECT_TRUE (near (selected.getPixelAt (30, 15), activeFill));
    // Row 1, where an accent bar would lie, also shows the veiled active fill, which proves that
    // no bar is drawn.
    EXPECT_TRUE (near (selected.getPixelAt (30, 1), activeFill));
}

// Pressed together with hovered must paint like pressed alone. Pressed darkens the fill with 24%
// black, while hover on its own lightens it with 7% of the overlay colour.
TEST_F (SurfacePainting, PressedHidesTheHoverVeil)
{
    SurfaceState hoveredPressed;
    hoveredPressed.hovered = hoveredPressed.pressed = true;
    SurfaceState pressed;
    pressed.pressed = true;
    SurfaceState hovered;
    hovered.hovered = true;

    const auto fill = role (ColourRole::surfaceRaised);
    EXPECT_TRUE (sameImage (paint (hoveredPressed), paint (pressed)));
    EXPECT_TRUE (near (paint (pressed).getPixelAt (30, 15), fill.overlaidWith (juce::Colours::black.withAlpha (0.24f))));
    EXPECT_TRUE (near (paint (hovered).getPixelAt (30, 15), fill.overlaidWith (role (ColourRole::surfaceOverlay).withAlpha (0.07f))));
}

// With both flags set, the drop-hover outline replaces the routing-target one, reaching rows 0 and
// 1 in accentModRing. The routing-target outline alone is faint enough to miss that colour at row
// 1, even with a tolerance of 8.
TEST_F (SurfacePainting, DropHoverReplacesTheRoutingTargetOutline)
{
    SurfaceState both;
    both.routingTarget = both.dropHover = true;
    SurfaceState drop;
    drop.dropHover = true;
    SurfaceState target;
    target.routingTarget = true;

    const auto image = paint (both);
    EXPECT_TRUE (sameImage (image, paint (drop)));
    EXPECT_TRUE (near (image.getPixelAt (30, 1), role (ColourRole::accentModRing)));
    EXPECT_TRUE (near (image.getPixelAt (30, 0), role (ColourRole::accentModRing)));
    EXPECT_FALSE (near (paint (target).getPixelAt (30, 1), role (ColourRole::accentModRing), 8)); // 1.5 px at alpha 0.48
}

// A top-edge bar covers the corner (0,0) and the far end (59,1) but not row 2. An inset bar leaves
// both of those bare and reaches down to row 2. Pixel (1,1) is bar in both cases. A selected
// choice's bar is accentSelection, even though its metrics accent is textPrimary.
TEST_F (SurfacePainting, AccentBarColourAndPlacementFollowVariantAndSelection)
{
    struct Case
    {
        const char* name;
        SurfaceVariant variant;
        bool selected, active;
        ColourRole bar;
        bool inset;
    };

    const Case cases[] = {
        { "choice selected", SurfaceVariant::choice, true, false, ColourRole::accentSelection, true },
        { "command active", SurfaceVariant::command, false, true, ColourRole::accentPrimary, false },
        { "destructive active", SurfaceVariant::destructiveCommand, false, true, ColourRole::semanticError, false },
        { "toggle active", SurfaceVariant::toggle, false, true, ColourRole::accentPrimary, true },
        { "row active", SurfaceVariant::row, false, true, ColourRole::accentSelection, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SurfaceState state;
        state.variant = (int) c.variant;
        state.selected = c.selected;
        state.active = c.active;

        const auto image = paint (state);
        const auto bar = role (c.bar);
        EXPECT_TRUE (near (image.getPixelAt (30, 1), bar));
        EXPECT_TRUE (near (image.getPixelAt (30, 4), role (ColourRole::accentEmber))); // the active surface below it
        EXPECT_EQ (near (image.getPixelAt (0, 0), bar), ! c.inset);
        EXPECT_TRUE (near (image.getPixelAt (1, 1), bar));
        EXPECT_EQ (near (image.getPixelAt (30, 2), bar), c.inset);
        EXPECT_EQ (near (image.getPixelAt (59, 1), bar), ! c.inset);
    }
}

// The invalid outline and the focus ring show at row 1, while the error outline reaches row 0.
// Dimmed veils the fill with surfaceBase at 58% alpha.
TEST_F (SurfacePainting, OutlinesDimmingAndFocusRing)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to these plain function pointers, which lets the table
        // be a const array of aggregates.
        void (*set) (SurfaceState&);
        juce::Point<int> pixel;
        // A function rather than a value, so the expected colour is looked up at check time from
        // the theme SetUp installed.
        juce::Colour (*expected)();
    };

    const Case cases[] = {
        { "invalid", [] (SurfaceState& s) { s.invalid = true; }, { 30, 1 }, [] { return role (ColourRole::semanticError); } },
        { "error", [] (SurfaceState& s) { s.error = true; }, { 30, 0 }, [] { return role (ColourRole::semanticError); } },
        { "focus ring", [] (SurfaceState& s) { s.focused = true; }, { 30, 1 }, [] { return role (ColourRole::borderFocus); } },
        { "dimmed", [] (SurfaceState& s) { s.dimmed = true; }, { 30, 15 },
          [] { return role (ColourRole::surfaceRaised).overlaidWith (role (ColourRole::surfaceBase).withAlpha (0.58f)); } },
    };

    for (const auto& c : cases)
    {
        SurfaceState state;
        c.set (state);
        const auto image = paint (state);
        // On failure, both colours are printed with alpha, so a near miss can be read off
        // directly.
        EXPECT_TRUE (near (image.getPixelAt (c.pixel.x, c.pixel.y), c.expected())) << c.name << ": "
            << image.getPixelAt (c.pixel.x, c.pixel.y).toDisplayString (true) << " vs " << c.expected().toDisplayString (true);
    }

    // A plain surface keeps its fill in the middle and its border.subtle outline at the edge.
    const auto plain = paint ({});
    EXPECT_TRUE (near (plain.getPixelAt (30, 15), role (ColourRole::surfaceRaised)));
    // The edge pixel is checked with a tolerance of 40, far looser than the default 2.
    EXPECT_TRUE (near (plain.getPixelAt (30, 0), role (ColourRole::borderSubtle), 40));
}
} // namespace
