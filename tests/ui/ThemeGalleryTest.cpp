/*
 * Draws review sheets into images and saves each one through the gallery helper. One sheet is a
 * grid with a row per surface variant and a column per painter state, with the surface roles below
 * it. Another puts the two text-style tables side by side, with extra typeface cuts underneath. A
 * third shows each built-in theme's colour roles and sample surfaces, in both its dark and its
 * light form. The ThemeStateGuard member accompanies the theme switches made while drawing.
 */
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"
#include "ui/theme/ThemePublishing.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"

#include "support/Gallery.h"

#include "ThemeStateGuard.h"

#include <gtest/gtest.h>

#include <vector>

// Sheets for review by eye, written to <build>/gallery: every surface role and painter state, both
// text-style tables and the built-in themes' colour roles. The checks only make sure something
// was drawn and saved.
namespace
{
using namespace lantern::ui;
using wicker::theme::ColourRole;
using wicker::theme::SurfaceRole;

// Returns whether the gallery helper managed to save the image under that name.
bool saveThemeSheet (const juce::Image& image, const juce::String& name) { return lantern::test::saveGalleryImage (image, name); }

class ThemeGallery : public testing::Test
{
protected:
    const lantern::test::ThemeStateGuard themeState;

    // Draws a caption in the chip text style, left-aligned and vertically centred, in the given
    // role's colour (textMuted unless another role is passed).
    static void label (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, ColourRole role = ColourRole::textMuted)
    {
        wicker::typography::drawText (g, wicker::typography::TextStyle::chip, text, area,
                                      wicker::theme::current().colour (role), juce::Justification::centredLeft);
    }

};

// The variant names are listed in variant order, because the row index v is used directly as
// state.variant.
TEST_F (ThemeGallery, SurfacesAndPainterStates)
{
    struct StateColumn
    {
        const char* name;
        void (*set) (SurfaceState&);
    };

    const StateColumn columns[] = {
        { "normal", [] (SurfaceState&) {} },
        { "hovered", [] (SurfaceState& s) { s.hovered = true; } },
        { "pressed", [] (SurfaceState& s) { s.pressed = true; } },
        { "active", [] (SurfaceState& s) { s.active = true; } },
        { "selected", [] (SurfaceState& s) { s.selected = true; } },
        { "focused", [] (SurfaceState& s) { s.focused = true; } },
        { "modulated", [] (SurfaceState& s) { s.modulated = true; } },
        { "dropHover", [] (SurfaceState& s) { s.dropHover = true; } },
        { "live", [] (SurfaceState& s) { s.live = true; } },
        { "warning", [] (SurfaceState& s) { s.warning = true; } },
        { "invalid", [] (SurfaceState& s) { s.invalid = true; } },
        { "dimmed", [] (SurfaceState& s) { s.dimmed = true; } },
        { "disabled", [] (SurfaceState& s) { s.enabled = false; } },
    };

    const char* variants[] = { "command", "destructiveCommand", "iconCommand", "choice", "menuChoice", "stepper",
                               "toggle", "textInput", "valueInput", "scrubValue", "readout", "value", "icon",
                               "waveCell", "statusChip", "row", "macro", "plot" };

    // Cells are 96 by 44 with an 8-pixel gap, to the right of a 140-pixel label column and below a
    // 30-pixel header.
    constexpr int cellW = 96, cellH = 44, gap = 8, left = 140, top = 30;
    const auto numColumns = (int) std::size (columns);
    // Leaves room for two rows of role panels, each 72 tall plus the gap, and 40 more for spacing.
    const auto rolesHeight = 2 * (72 + gap) + 40;
    // With the 13 state columns, the width is 140 + 13 × 104 = 1492. The height covers the header,
    // the 18 variant rows and the roles area.
    juce::Image image (juce::Image::ARGB, left + numColumns * (cellW + gap), top + 18 * (cellH + gap) + rolesHeight, true);

    {
        juce::Graphics g (image);
        // The canvas is filled first, so the painted cells and the empty background differ in the
        // final check.
        wicker::theme::paintSurfaceRole (g, image.getBounds().toFloat(), SurfaceRole::appCanvas);

        for (int c = 0; c < numColumns; ++c)
            label (g, columns[c].name, { left + c * (cellW + gap), 6, cellW, 18 });

        for (int v = 0; v < 18; ++v)
        {
            const auto y = top + v * (cellH + gap);
            label (g, variants[v], { 8, y, left - 16, cellH });

            for (int c = 0; c < numColumns; ++c)
            {
                SurfaceState state;
                state.variant = v;
                columns[c].set (state);
                paintSurface (g, juce::Rectangle<int> (left + c * (cellW + gap), y, cellW, cellH).toFloat(), state);
            }
        }

        // The fourteen surface roles with their shadows.
        const auto rolesTop = top + 18 * (cellH + gap) + 24;

        for (int r = 0; r < wicker::theme::numSurfaceRoles; ++r)
        {
            // Seven panels per row, 200 pixels apart; the second row starts 72 + 8 + 12 = 92
            // pixels lower.
            const auto area = juce::Rectangle<int> (24 + (r % 7) * 200, rolesTop + (r / 7) * (72 + gap + 12), 170, 72);
            wicker::theme::paintSurfaceRole (g, area.toFloat(), (SurfaceRole) r);
            label (g, wicker::theme::surfaceRoleName ((SurfaceRole) r), area.reduced (10, 0), ColourRole::textPrimary);
        }
    }

    // Pixel (150, 40) lies inside the first cell (command, normal), so it must differ from the
    // bare canvas at the corner.
    EXPECT_NE (image.getPixelAt (left + 10, top + 10), image.getPixelAt (2, 2));
    EXPECT_TRUE (saveThemeSheet (image, "surfaces.png"));
}

TEST_F (ThemeGallery, TextStyles)
{
    // Eighteen 44-pixel rows would hold the style table; the extra 140 pixels hold the typeface
    // rows below it.
    juce::Image image (juce::Image::ARGB, 1100, 18 * 44 + 140, true);

    {
        juce::Graphics g (image);
        wicker::theme::paintSurfaceRole (g, image.getBounds().toFloat(), SurfaceRole::appCanvas);
        const auto text = wicker::theme::current().colour (ColourRole::textPrimary);
        const juce::String sample ("Phase distortion 0123456789 -12.5 dB");

        label (g, "wicker::typography", { 20, 4, 400, 20 });
        label (g, "lantern::ui", { 560, 4, 400, 20 });

        // The lantern table has 17 styles and the wicker table 16, so the wicker column skips its
        // last row.
        for (int s = 0; s < 17; ++s)
        {
            const auto y = 30 + s * 44;

            if (s < 16)
            {
                label (g, juce::String (s), { 20, y, 24, 40 });
                wicker::typography::drawText (g, (wicker::typography::TextStyle) s, sample, { 48, y, 500, 40 }, text,
                                              juce::Justification::centredLeft);
            }

            // Styles whose spec has upper set draw the sample in capitals, as they would appear in
            // the interface.
            const auto& spec = textStyleSpec ((TextStyle) s);
            label (g, juce::String (s), { 560, y, 24, 40 });
            g.setColour (text);
            g.setFont (fontForStyle ((TextStyle) s));
            g.drawFittedText (spec.upper ? sample.toUpperCase() : sample, { 588, y, 500, 40 }, juce::Justification::centredLeft, 1);
        }

        // Cuts that only painters reach, through the typeface kinds: bold, wide book, wide bold.
        for (int kind = 3; kind <= 7; ++kind)
        {
            if (kind == 4 || kind == 5)
                continue;

            // Kinds 3, 6 and 7 land at offsets 0, 36 and 72 below the last style row.
            const auto y = 30 + 17 * 44 + (kind == 3 ? 0 : kind - 5) * 36;
            label (g, "kind " + juce::String (kind), { 20, y, 60, 32 });
            g.setColour (text);
            g.setFont (juce::Font (typeface (kind)).withHeight (22.0f));
            // The sample's baseline sits 24 pixels below the row's top edge.
            g.drawSingleLineText (sample, 88, y + 24);
        }
    }

    EXPECT_TRUE (saveThemeSheet (image, "text-styles.png"));
}

TEST_F (ThemeGallery, BuiltInThemeSwatches)
{
    constexpr int swatch = 40, rowH = 112;
    const auto& themes = builtInThemes();
    // One column of swatch plus 4 for each colour role after a 160-pixel label column, and two
    // rows per theme.
    juce::Image image (juce::Image::ARGB, 160 + wicker::theme::numColourRoles * (swatch + 4), 20 + (int) themes.size() * 2 * rowH, true);

    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::grey);

        for (size_t t = 0; t < themes.size(); ++t)
        {
            for (const bool dark : { true, false })
            {
                // The ASSERT stops the whole test if any theme fails to apply.
                ASSERT_TRUE (applyBuiltInTheme (themes[t].id, dark));
                // Called after each theme is applied and before its row is drawn.
                publishPalette();

                // Dark is row 2t and light is row 2t + 1; for example, theme 1 in light starts at
                // y = 10 + 3 × 112 = 346.
                const auto y = 10 + (int) (t * 2 + (dark ? 0 : 1)) * rowH;
                const auto row = juce::Rectangle<int> (0, y, image.getWidth(), rowH - 8);
                wicker::theme::paintSurfaceRole (g, row.toFloat(), SurfaceRole::appCanvas);

                label (g, juce::String (themes[t].displayName) + (dark ? " dark" : " light"), { 10, y + 4, 150, 20 },
                       ColourRole::textPrimary);

                for (int r = 0; r < wicker::theme::numColourRoles; ++r)
                {
                    const auto area = juce::Rectangle<int> (160 + r * (swatch + 4), y + 6, swatch, swatch);
                    wicker::theme::paintFilledPanel (g, area.toFloat(), (ColourRole) r, 4, ColourRole::borderSubtle, 1);
                }

                // A default state, shown with a button label; next come a selected choice, an
                // active toggle and a readout with a number in it.
                SurfaceState command;
                paintSurface (g, juce::Rectangle<int> (160, y + 54, 120, 44).toFloat(), command);
                wicker::typography::drawText (g, wicker::typography::TextStyle::button, "Command", { 160, y + 54, 120, 44 },
                                              wicker::theme::current().colour (ColourRole::textPrimary), juce::Justification::centred);
                SurfaceState selected;
                selected.variant = (int) SurfaceVariant::choice;
                selected.selected = true;
                paintSurface (g, juce::Rectangle<int> (288, y + 54, 120, 44).toFloat(), selected);
                SurfaceState active;
                active.variant = (int) SurfaceVariant::toggle;
                active.active = true;
                paintSurface (g, juce::Rectangle<int> (416, y + 54, 120, 44).toFloat(), active);
                SurfaceState readout;
                readout.variant = (int) SurfaceVariant::readout;
                paintSurface (g, juce::Rectangle<int> (544, y + 54, 200, 44).toFloat(), readout);
                wicker::typography::drawText (g, wicker::typography::TextStyle::mono, "-12.50 dB", { 552, y + 54, 184, 44 },
                                              wicker::theme::current().colour (ColourRole::accentDisplay), juce::Justification::centredRight);
            }
        }
    }

    EXPECT_TRUE (saveThemeSheet (image, "builtin-themes.png"));
}
} // namespace
