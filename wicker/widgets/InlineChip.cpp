/*
 * Paints a one-line chip: an optional control surface, an indicator on its right, an upper-cased
 * label on the left and the value right-justified in the rest. The surface comes from the
 * product's installed painter when one is set, else from the plain theme surface for its variant.
 * The installed painter is a single function-local static shared by every chip and replaced by
 * setChipSurfacePainter. Widths are cut from a content rectangle, so the label, the gap and the
 * value never overlap the indicator.
 */
#include "wicker/widgets/InlineChip.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"

#include <cmath>

namespace wicker::widgets
{
namespace
{
using wicker::theme::ColourRole;
using wicker::theme::SurfaceRole;

constexpr int variantToggle = 6;
constexpr int variantScrubValue = 9;
constexpr int variantReadout = 10;
constexpr int variantStatusChip = 14;

ChipSurfacePainter& installedSurfacePainter()
{
    // Empty until a painter is installed, which sends every chip to paintPlainSurface.
    static ChipSurfacePainter painter;
    return painter;
}

juce::Colour chipRole (ColourRole r)
{
    return wicker::theme::current().colour (r);
}

// The theme surface of the variant, for when the product's painter is not installed.
void paintPlainSurface (juce::Graphics& g, const ChipSurface& surface)
{
    // These defaults cover the scrub-value variant (9): the value surface with a 2 px radius.
    auto surfaceRole = SurfaceRole::controlValue;
    auto radius = 2.0f;

    switch (surface.variant)
    {
        case variantToggle:
            surfaceRole = surface.active ? SurfaceRole::surfaceControlActive : SurfaceRole::controlToggle;
            radius = 4.0f;
            break;
        case variantReadout:    surfaceRole = SurfaceRole::surfaceDisplayWell; break;
        case variantStatusChip: surfaceRole = surface.active ? SurfaceRole::surfaceControlActive : SurfaceRole::surfaceOverlay; break;
        default:                break;
    }

    wicker::theme::paintSurfaceRole (g, surface.area, surfaceRole, radius, 1.0f);

    // The page ground veils a disabled chip, as the product's painter does.
    if (! surface.enabled)
    {
        g.setColour (chipRole (ColourRole::surfaceBase).withAlpha (0.4f));
        g.fillRoundedRectangle (surface.area, radius);
    }
}

void paintSliderLine (juce::Graphics& g, juce::Rectangle<int> b, const InlineChipSpec& spec)
{
    const auto hot = spec.hovered || spec.pressed || spec.focused;
    // Disabled 0.1, pressed 0.68, hovered or focused 0.44, otherwise 0.18.
    const auto alpha = ! spec.enabled ? 0.1f : spec.pressed ? 0.68f : hot ? 0.44f : 0.18f;
    const auto colour = chipRole (ColourRole::accentDisplay).withAlpha (alpha);

    g.setColour (colour);
    g.fillRoundedRectangle ((float) b.getX() + 8.0f, (float) b.getBottom() - 3.0f,
                            (float) std::max (b.getWidth() - 16, 0), 1.0f, 0.5f);

    if (hot)
    {
        const auto length = spec.pressed ? 4 : 3;

        // Three 1 px ticks 12, 9 and 6 px from the right edge, starting 7 px above the bottom, one
        // pixel longer while pressed.
        for (auto offset : { 12, 9, 6 })
            g.fillRect (b.getRight() - offset, b.getBottom() - 7, 1, length);
    }
}

void paintGauge (juce::Graphics& g, juce::Rectangle<int> b, const InlineChipSpec& spec)
{
    const auto inset = b.toFloat().reduced (3.0f);
    const auto hot = spec.hovered || spec.pressed || spec.focused;

    // Only the gauge's marks: a well inside the chip's own surface drew a box within a box that
    // the toggle chips beside it lack, and dimmed the label under it.
    const auto m = ! spec.enabled ? 0.12f : hot ? 0.58f : 0.26f;
    // The accent mark is 10 px tall, 8 px in from the inset's right edge; a shorter border mark
    // sits 3 px to its right.
    const auto lineX = inset.getRight() - 8.0f;
    const auto centreY = inset.getCentreY();

    g.setColour (chipRole (ColourRole::accentDisplay).withAlpha (m));
    g.fillRect (lineX, centreY - 5.0f, 1.0f, 10.0f);
    // The second mark fades with the first, at 0.72 of its alpha.
    g.setColour (chipRole (ColourRole::borderSubtle).withAlpha (0.72f * m));
    g.fillRect (lineX + 3.0f, centreY - 4.0f, 1.0f, 8.0f);
}

void paintSwitch (juce::Graphics& g, juce::Rectangle<int> b, const InlineChipSpec& spec)
{
    const auto on = spec.active;
    const auto hot = spec.hovered || spec.pressed;
    // A 20 x 10 track ending 6 px from the right edge and centred vertically.
    const juce::Rectangle<float> track ((float) b.getRight() - 26.0f, (float) b.getY() + ((float) b.getHeight() - 10.0f) * 0.5f, 20.0f, 10.0f);

    if (on)
    {
        g.setColour (chipRole (ColourRole::accentPrimary).withAlpha (spec.enabled ? 0.72f : 0.24f));
        g.fillRoundedRectangle (track, 5.0f);
    }
    else
    {
        g.setColour (chipRole (ColourRole::borderSubtle).withAlpha (! spec.enabled ? 0.12f : hot ? 0.34f : 0.2f));
        g.fillRoundedRectangle (track, 5.0f);
        g.setColour (chipRole (ColourRole::borderSubtle).withAlpha (! spec.enabled ? 0.14f : hot ? 0.42f : 0.28f));
        g.drawRoundedRectangle (track.reduced (0.5f), 5.0f, 1.0f);
    }

    g.setColour (juce::Colours::white.withAlpha (! spec.enabled ? 0.24f : on ? 0.9f : 0.62f));
    // A 7 px knob centred 15 px into the track when on and 5 px when off, each 5 px from a track
    // end.
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ track.getX() + (on ? 15.0f : 5.0f), track.getCentreY() }));
}
} // namespace

void setChipSurfacePainter (ChipSurfacePainter painter)
{
    installedSurfacePainter() = std::move (painter);
}

void paintInlineChip (juce::Graphics& g, juce::Rectangle<int> bounds, const InlineChipSpec& spec)
{
    // The gauge replaces the slider line only in display mode 1.
    const auto gauge = spec.indicator == 0 && spec.displayMode == 1;

    if (spec.showSurface)
    {
        ChipSurface surface;
        surface.area = bounds.toFloat();
        surface.hovered = spec.hovered;
        surface.pressed = spec.pressed;
        surface.active = spec.active;
        surface.focused = spec.focused;
        surface.enabled = spec.enabled;
        // Status mode 2 wins over the indicator; e.g. indicator 1 in mode 0 gives the toggle
        // variant 6.
        surface.variant = spec.displayMode == 2 ? variantStatusChip
                        : spec.indicator == 0   ? variantScrubValue
                        : spec.indicator == 1   ? variantToggle
                                                : variantReadout;

        if (const auto& painter = installedSurfacePainter(); painter != nullptr)
            painter (g, surface);
        else
            paintPlainSurface (g, surface);

        // Indicators are drawn only together with a surface.
        if (gauge)
            paintGauge (g, bounds, spec);
        else if (spec.indicator == 0)
            paintSliderLine (g, bounds, spec);
        else if (spec.indicator == 1)
            paintSwitch (g, bounds, spec);
    }

    // 8 px padding on each side; chips narrower than 17 px get no content width.
    auto content = juce::Rectangle<int> (bounds.getX() + 8, bounds.getY(), bounds.getWidth() < 17 ? 0 : bounds.getWidth() - 16, bounds.getHeight());
    // Indicator room is taken whether or not a surface is shown. For a 120 px chip, content is 104
    // px; a switch takes 26, leaving 78.
    const auto indicatorRoom = gauge ? 12 : spec.indicator == 0 ? 16 : spec.indicator == 1 ? 26 : 0;
    content.removeFromRight (std::min (indicatorRoom, content.getWidth()));

    const auto roomForText = content.getWidth();

    if (spec.label.isNotEmpty())
    {
        const auto text = wicker::typography::upperCaseKeepingUnits (spec.label);
        const auto font = wicker::typography::font (wicker::typography::TextStyle::chip);
        const auto measured = (int) std::ceil (font.getStringWidthFloat (text));
        const auto limit = content.getWidth() < 17 ? 0 : content.getWidth() - 16;
        // The label is capped 16 px short of the content width; with the 8 px gap after it, the
        // value keeps at least 8 px. Below 17 px the label gets no width.
        const auto width = std::min ({ measured, limit, content.getWidth() });

        g.setFont (font);
        wicker::typography::drawSingleLine (g, text, content.removeFromLeft (width).toFloat(),
                                            chipRole (spec.enabled ? ColourRole::textMuted : ColourRole::textDisabled),
                                            juce::Justification::centredLeft, true, ! spec.enabled);
        content.removeFromLeft (std::min (8, content.getWidth()));
    }

    // Room is measured before the label; a switch chip with 43 px or less shows no value.
    if (spec.indicator == 1 && roomForText <= 43)
        return;

    // An explicit value colour wins; otherwise disabled, then active, pick the role.
    const auto colour = spec.hasValueColour ? spec.valueColour
                      : ! spec.enabled      ? chipRole (ColourRole::textDisabled)
                      : spec.active         ? chipRole (ColourRole::accentPrimaryText)
                                            : chipRole (ColourRole::textPrimary);

    // The integer style is cast straight to the text style enum.
    g.setFont (wicker::typography::font (static_cast<wicker::typography::TextStyle> (spec.valueTextStyle)));
    wicker::typography::drawSingleLine (g, wicker::typography::upperCaseKeepingUnits (spec.value), content.toFloat(), colour,
                                        juce::Justification::centredRight, true, ! spec.enabled);
}
} // namespace wicker::widgets
