/*
 * Draws the oscillator card's waveform buttons. A table of ten glyph paths, each in a 28 x 9 box,
 * is built once on first use. Some glyphs are straight segments or curves, and the resonant ones
 * are sampled from the engine's waveform function. Each WaveCell is a toggle that paints a themed
 * surface, then its own fill and border for its state, then the shared glyph, scaled to fit and
 * centred.
 */
#include "ui/widgets/sound/WaveCells.h"

#include "dsp/PdOscillator.h"
#include "processor/ChoiceLists.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"

#include <array>

namespace lantern::ui::widgets
{
namespace
{
// Joins the points with straight lines, starting the path at the first point; an empty list gives
// an empty path.
juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;

    for (const auto& pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);

        first = false;
    }

    return p;
}

// The resonant shapes are drawn from the engine's own waveform at a fixed mild DCW, so the glyph
// matches what the preview shows.
juce::Path resonantGlyph (int waveform)
{
    juce::Path p;

    // Forty samples run from phase 0 to 1 and span x 0..28. y = 4.5 - 4v puts v = 1 at the top
    // (0.5) and v = -1 at the bottom (8.5), and the clamp keeps any overshoot inside the box.
    for (int i = 0; i < 40; ++i)
    {
        const auto phase = (float) i / 39.0f;
        const auto v = juce::jlimit (-1.0f, 1.0f, lantern::dsp::pdWaveform (waveform, phase, 0.38f, 4.0f));
        const juce::Point<float> pt { 28.0f * phase, 4.5f - 4.0f * v };

        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }

    return p;
}

std::array<juce::Path, 10> buildGlyphs()
{
    // Slots 0-3 and 8 are straight segments, slot 4 is two cubic curves, and slots 5, 6, 7 and 9
    // are sampled from the engine. Each of the ten slots gets a path.
    std::array<juce::Path, 10> glyphs;
    glyphs[0] = polyline ({ { 0, 0.5f }, { 28, 8.5f }, { 28, 0.5f } });
    glyphs[1] = polyline ({ { 0, 0.5f }, { 14, 0.5f }, { 14, 8.5f }, { 28, 8.5f } });
    glyphs[2] = polyline ({ { 0, 8.5f }, { 7, 8.5f }, { 7, 0.5f }, { 14, 0.5f }, { 14, 8.5f }, { 28, 8.5f } });
    glyphs[3] = polyline ({ { 0, 8.5f }, { 4, 8.5f }, { 4, 0.5f }, { 10, 0.5f }, { 10, 8.5f },
                            { 18, 8.5f }, { 18, 0.5f }, { 24, 0.5f }, { 24, 8.5f }, { 28, 8.5f } });

    auto& halfSine = glyphs[4];
    halfSine.startNewSubPath (0, 8.5f);
    halfSine.lineTo (4, 8.5f);
    halfSine.cubicTo (8, 8.5f, 8, 0.5f, 14, 0.5f);
    halfSine.cubicTo (20, 0.5f, 20, 8.5f, 24, 8.5f);
    halfSine.lineTo (28, 8.5f);

    for (int w : { 5, 6, 7, 9 })
        glyphs[(size_t) w] = resonantGlyph (w);

    glyphs[8] = polyline ({ { 0, 0.5f }, { 10, 0.5f }, { 10, 8.5f }, { 28, 8.5f } });
    return glyphs;
}
} // namespace

const juce::Path& waveGlyph (int waveform)
{
    // The function-local static is initialised once, on the first call, and every cell shares it
    // from then on.
    static const auto glyphs = buildGlyphs();
    // Any index outside 0..9 falls back to glyph 0.
    return glyphs[juce::isPositiveAndBelow (waveform, 10) ? (size_t) waveform : 0];
}

WaveCell::WaveCell (int w)
    : juce::Button ({}), waveform (w)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setSize (44, 44);
    // The tooltip uses the same fallback to entry 0 for an index outside 0..9.
    setTooltip (waveformInfoFor (juce::isPositiveAndBelow (w, 10) ? w : 0).longName);
}

WaveCell::~WaveCell() = default;

void WaveCell::paintButton (juce::Graphics& g, bool shouldDrawHighlighted, bool shouldDrawDown)
{
    namespace pal = lantern::ui::palette;
    const auto bounds = getLocalBounds().toFloat();
    const auto selected = getToggleState();
    const auto enabled = isEnabled();

    SurfaceState state;
    state.hovered = shouldDrawHighlighted;
    state.pressed = shouldDrawDown;
    state.active = selected;
    state.focused = wicker::widgets::showsFocusOutline (*this);
    state.enabled = enabled;
    state.variant = 13;
    paintSurface (g, bounds, state);

    // A disabled cell keeps only the painted surface and a glyph in the disabled colour.
    if (enabled)
    {
        const auto inner = bounds.reduced (0.5f);
        juce::Colour fill, border;

        if (selected)
        {
            fill = pal::accentPrimary.withAlpha (shouldDrawHighlighted ? 1.0f : 0.96f);
            border = pal::bgGround.withAlpha (0.7f);
        }
        else if (shouldDrawHighlighted)
        {
            fill = pal::bgSurface2.brighter (0.18f);
            border = pal::controlBorderHover;
        }
        else
        {
            fill = pal::bgSurface2.brighter (0.09f);
            border = pal::borderHair.brighter (0.12f);
        }

        g.setColour (fill);
        g.fillRoundedRectangle (inner, 2.0f);
        g.setColour (border);
        g.drawRoundedRectangle (inner, 2.0f, (selected || shouldDrawHighlighted) ? 1.5f : 1.0f);

        // The cell's own fill covers the outline the surface drew, so it goes on top again.
        if (state.focused)
            wicker::widgets::paintFocusRing (g, bounds, 0, 2.0f);
    }

    // A selected cell's glyph takes the ground colour so it stands out on the accent fill.
    const auto glyphColour = ! enabled ? pal::textDisabled
                           : selected ? pal::bgGround
                           : shouldDrawHighlighted ? pal::textPrimary
                                                   : pal::textSecondary;

    const auto w = juce::jmax (0.0f, bounds.getWidth() - 4.0f);
    const auto h = juce::jmax (0.0f, bounds.getHeight() - 4.0f);
    // One scale for both axes keeps the glyph's proportions. A 44 x 44 cell leaves 40 x 40, so s =
    // min(40 / 9, 40 / 28) ≈ 1.43 and the glyph spans about 40 x 12.9.
    const auto s = juce::jmin (h / 9.0f, w / 28.0f);
    const auto box = bounds.reduced (2.0f);
    const auto centre = box.getCentre();

    // Centre the 28 x 9 box (y 0..9) of the glyph in the cell.
    auto glyph = waveGlyph (waveform);
    // Moves the box centre (14, 4.5) to the origin, scales there, then moves it onto the cell's
    // centre.
    glyph.applyTransform (juce::AffineTransform::translation (-14.0f, -4.5f)
                              .scaled (s)
                              .translated (centre.x, centre.y));
    g.setColour (glyphColour);
    // The stroke is applied after scaling, so the line stays 1 pixel wide at any cell size.
    g.strokePath (glyph, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace lantern::ui::widgets
