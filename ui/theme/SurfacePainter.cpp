/*
 * Paints the layered look of a control surface from a SurfaceState. A per-variant metrics row
 * chooses the surface roles, accent colour, corner radius and bar style. Then hover, press,
 * emphasis bar, state outlines, disabled or dimmed veil and focus ring are drawn in that order,
 * each over the last. surfaceKindFor reduces the same flags to one kind by a fixed priority.
 * Components pick their variant through a named property that surfaceVariantOf translates, and
 * isCompactChoice reads a flag under either of two keys.
 */
#include "ui/theme/SurfacePainter.h"

#include "wicker/widgets/FocusRing.h"

#include <array>

namespace lantern::ui
{
namespace
{
using wicker::theme::ColourRole;
using wicker::theme::SurfaceRole;

// Indexed directly by the variant's integer value, so the rows must follow that numbering.
// Variants 0 through 17 each have a row.
constexpr std::array<SurfaceMetrics, 18> metricsTable { {
    { SurfaceRole::controlCommand, SurfaceRole::surfaceControlActive, ColourRole::accentPrimary, 4, false },
    { SurfaceRole::controlCommand, SurfaceRole::surfaceControlActive, ColourRole::semanticError, 4, false },
    { SurfaceRole::controlCommand, SurfaceRole::surfaceControlActive, ColourRole::accentPrimary, 2, false },
    { SurfaceRole::controlChoice, SurfaceRole::surfaceControlActive, ColourRole::textPrimary, 2, true },
    { SurfaceRole::controlChoice, SurfaceRole::surfaceControlActive, ColourRole::accentSelection, 2, true },
    { SurfaceRole::surfaceControl, SurfaceRole::surfaceControlActive, ColourRole::borderFocus, 2, false },
    { SurfaceRole::controlToggle, SurfaceRole::surfaceControlActive, ColourRole::accentPrimary, 4, true },
    { SurfaceRole::controlValue, SurfaceRole::controlValue, ColourRole::borderFocus, 2, false },
    { SurfaceRole::controlValue, SurfaceRole::surfaceControlActive, ColourRole::accentDisplay, 2, false },
    { SurfaceRole::controlValue, SurfaceRole::surfaceControlActive, ColourRole::accentDisplay, 2, false },
    { SurfaceRole::surfaceDisplayWell, SurfaceRole::surfaceDisplayWell, ColourRole::accentDisplay, 2, false },
    { SurfaceRole::controlValue, SurfaceRole::surfaceControlActive, ColourRole::accentDisplay, 2, false },
    { SurfaceRole::surfaceControl, SurfaceRole::surfaceControlActive, ColourRole::borderFocus, 2, false },
    { SurfaceRole::surfaceControl, SurfaceRole::surfaceControlActive, ColourRole::textPrimary, 2, true },
    { SurfaceRole::surfaceOverlay, SurfaceRole::surfaceControlActive, ColourRole::accentPrimary, 2, true },
    { SurfaceRole::surfaceControl, SurfaceRole::surfaceControlActive, ColourRole::accentSelection, 4, true },
    { SurfaceRole::surfaceControl, SurfaceRole::surfaceControlActive, ColourRole::accentDisplay, 4, false },
    { SurfaceRole::surfaceDisplayWell, SurfaceRole::surfaceDisplayWell, ColourRole::accentDisplay, 4, false },
} };

// Returned for any variant outside 0..17, including negative values.
constexpr SurfaceMetrics otherMetrics { SurfaceRole::surfaceControl, SurfaceRole::surfaceControlActive,
                                        ColourRole::accentPrimary, 4, false };

struct VariantName
{
    const char* name;
    int variant;
};

// Several names alias one variant (choiceField, valueField, iconButton, plotPanel), so the mapping
// from name to variant is many-to-one.
constexpr VariantName variantNames[] = {
    { "destructiveCommand", (int) SurfaceVariant::destructiveCommand },
    { "iconCommand", (int) SurfaceVariant::iconCommand },
    { "choice", (int) SurfaceVariant::choice },
    { "choiceField", (int) SurfaceVariant::choice },
    { "menuChoice", (int) SurfaceVariant::menuChoice },
    { "stepper", (int) SurfaceVariant::stepper },
    { "toggle", (int) SurfaceVariant::toggle },
    { "textInput", (int) SurfaceVariant::textInput },
    { "valueInput", (int) SurfaceVariant::valueInput },
    { "valueField", (int) SurfaceVariant::valueInput },
    { "scrubValue", (int) SurfaceVariant::scrubValue },
    { "readout", (int) SurfaceVariant::readout },
    { "value", (int) SurfaceVariant::value },
    { "icon", (int) SurfaceVariant::icon },
    { "iconButton", (int) SurfaceVariant::icon },
    { "waveCell", (int) SurfaceVariant::waveCell },
    { "statusChip", (int) SurfaceVariant::statusChip },
    { "row", (int) SurfaceVariant::row },
    { "macro", (int) SurfaceVariant::macro },
    { "plot", (int) SurfaceVariant::plot },
    { "plotPanel", (int) SurfaceVariant::plot },
};

// Strokes a rounded rectangle shrunk by inset on every side. Width and height clamp at 0, so a
// tiny area gives a degenerate shape rather than an inverted one. The radius is not reduced by the
// inset.
void outline (juce::Graphics& g, juce::Rectangle<float> area, float inset, float width, float radius, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (area.getX() + inset, area.getY() + inset,
                            juce::jmax (0.0f, area.getWidth() - 2.0f * inset),
                            juce::jmax (0.0f, area.getHeight() - 2.0f * inset),
                            radius, width);
}
} // namespace

SurfaceMetrics surfaceMetrics (int variant)
{
    if (variant < 0 || variant >= (int) metricsTable.size())
        return otherMetrics;

    return metricsTable[(size_t) variant];
}

SurfaceKind surfaceKindFor (const SurfaceState& s)
{
    // The first true flag wins, so this order is the priority. Disabled overrides every other
    // flag, and a control that is both pressed and hovered reports pressed.
    if (! s.enabled)      return SurfaceKind::disabled;
    if (s.invalid)        return SurfaceKind::invalid;
    if (s.dropHover)      return SurfaceKind::dropHover;
    if (s.dragging)       return SurfaceKind::dragging;
    if (s.pressed)        return SurfaceKind::pressed;
    if (s.focused)        return SurfaceKind::focused;
    if (s.error)          return SurfaceKind::error;
    if (s.warning)        return SurfaceKind::warning;
    if (s.selected)       return SurfaceKind::selected;
    if (s.live)           return SurfaceKind::live;
    if (s.learning)       return SurfaceKind::learning;
    if (s.current)        return SurfaceKind::current;
    if (s.routingTarget)  return SurfaceKind::routingTarget;
    if (s.active)         return SurfaceKind::active;
    if (s.pending)        return SurfaceKind::pending;
    if (s.modulated)      return SurfaceKind::modulated;
    if (s.hovered)        return SurfaceKind::hovered;
    if (s.muted)          return SurfaceKind::muted;
    if (s.dimmed)         return SurfaceKind::dimmed;
    return SurfaceKind::normal;
}

void paintSurface (juce::Graphics& g, juce::Rectangle<float> area, const SurfaceState& s)
{
    const auto m = surfaceMetrics (s.variant);
    const auto r = m.radius;
    // Emphasis switches the base fill to the variant's active surface role and adds the top accent
    // bar.
    const auto emphasis = s.active || s.selected || s.learning || s.current;
    const auto& theme = wicker::theme::current();
    const auto colour = [&theme] (ColourRole role) { return theme.colour (role); };
    const auto black = juce::Colours::black;

    wicker::theme::paintSurfaceRole (g, area, emphasis ? m.activeSurface : m.surface, r, 1.0f);

    // The hover tint is skipped only when pressed is the winning kind. A pressed control that is
    // also dragging, invalid or drop-hovered reports that other kind, so it still gets the tint
    // beneath the press shade.
    if (s.hovered && s.enabled && surfaceKindFor (s) != SurfaceKind::pressed)
    {
        g.setColour (colour (ColourRole::surfaceOverlay).withAlpha (0.07f));
        g.fillRoundedRectangle (area, r);
    }

    if (s.pressed && s.enabled)
    {
        g.setColour (black.withAlpha (0.24f));
        g.fillRoundedRectangle (area, r);
    }

    if (emphasis && s.enabled)
    {
        // Selection overrides the variant's accent for the bar, so a selected control always shows
        // the selection colour there.
        g.setColour (colour (s.selected ? ColourRole::accentSelection : m.accent));

        // The inset bar sits 1 px in from the top, left and right edges; the other bar spans the
        // full top edge. Both are 2 px tall.
        if (m.insetBar)
            g.fillRect (area.getX() + 1.0f, area.getY() + 1.0f, juce::jmax (0.0f, area.getWidth() - 2.0f), 2.0f);
        else
            g.fillRect (area.getX(), area.getY(), area.getWidth(), 2.0f);
    }

    // Outlines are stroked in this fixed order, each later one over the earlier ones. With invalid
    // and error both set, the error stroke at inset 0.5 lands on top of the invalid stroke at
    // inset 1.
    if (s.enabled)
    {
        if (s.modulated)
            outline (g, area, 0.5f, 1.5f, r, colour (ColourRole::accentModRing).withAlpha (0.72f));

        // A drop hover replaces the faint routing-target ring with its own full-strength ring at
        // the same inset.
        if (s.routingTarget && ! s.dropHover)
            outline (g, area, 1.0f, 1.5f, r, colour (ColourRole::accentModRing).withAlpha (0.48f));

        if (s.dropHover)
            outline (g, area, 1.0f, 2.0f, r, colour (ColourRole::accentModRing));

        if (s.invalid)
            outline (g, area, 1.0f, 2.0f, r, colour (ColourRole::semanticError));

        if (s.warning)
            outline (g, area, 0.5f, 1.0f, r, colour (ColourRole::semanticWarn));

        if (s.pending)
            outline (g, area, 0.5f, 1.0f, r, colour (ColourRole::semanticWarn).withAlpha (0.7f));

        if (s.live)
            outline (g, area, 0.75f, 1.5f, r, colour (ColourRole::accentLive).withAlpha (0.86f));

        if (s.error)
            outline (g, area, 0.5f, 2.0f, r, colour (ColourRole::semanticError));
    }

    // A disabled surface keeps only its base fill under the veil, because hover, press, bar,
    // outlines and focus all require enabled.
    if (! s.enabled)
    {
        // The page ground, not black: in a light theme a black veil turns a disabled control into
        // a dark block its disabled text cannot be read on. Under dark themes the two barely differ.
        g.setColour (colour (ColourRole::surfaceBase).withAlpha (disabledVeilAlpha));
        g.fillRoundedRectangle (area, r);
    }
    else if (s.dimmed)
    {
        // Dimming applies only to enabled surfaces and uses a fixed 0.58 alpha of the page ground.
        g.setColour (colour (ColourRole::surfaceBase).withAlpha (0.58f));
        g.fillRoundedRectangle (area, r);
    }

    // Drawn last so the ring sits above the veil of a dimmed, focused control.
    if (s.focused && s.enabled)
        wicker::widgets::paintFocusRing (g, area, 0, r);
}

int surfaceVariantOf (const juce::Component& component, int fallback)
{
    // getVarPointer gives null when the property is absent, and that case returns the fallback
    // without comparing any names.
    const auto* property = component.getProperties().getVarPointer ("lantern.surfaceVariant");

    if (property == nullptr)
        return fallback;

    const auto text = property->toString();

    // Needs an exact, case-sensitive match against the name table; a value whose text is not
    // listed returns the fallback.
    for (const auto& v : variantNames)
        if (text == v.name)
            return v.variant;

    return fallback;
}

bool isCompactChoice (const juce::Component& component)
{
    const auto& properties = component.getProperties();

    // Either key turns the compact look on. The wicker key is checked first, and a missing key
    // reads as false.
    if ((bool) properties.getWithDefault ("wicker.compactChoice", false))
        return true;

    return (bool) properties.getWithDefault ("lantern.compactChoice", false);
}
} // namespace lantern::ui
