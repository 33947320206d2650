/*
 * Draws a macro's value ring into an area with a given style. The radius is half the area's
 * smaller side less the style's inset, and a disc slightly larger than that circle is filled
 * behind everything. A track arc is stroked symmetrically about twelve o'clock. A thicker value
 * arc is stroked over the track only when the value passes the activity threshold.
 */
#include "ui/widgets/perform/MacroRing.h"

namespace lantern::ui
{
namespace
{
// Half of the ring's sweep, in radians clockwise from twelve o'clock.
constexpr float halfSweep = 2.4504423f;

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void paintMacroRing (juce::Graphics& g, juce::Rectangle<float> area, float value, const MacroRingStyle& style)
{
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    // A square area of 40 px with the default 4 px inset gives r = 16 and a 36 px disc.
    const auto r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - style.inset;

    if (r <= 0.0f)
        return;

    const auto d = 2.0f * r + style.discGrowth;
    g.setColour (style.background);
    g.fillEllipse (cx - d * 0.5f, cy - d * 0.5f, d, d);

    // The threshold is tested on the unclamped value. While active, the track is drawn in the
    // value colour at low alpha rather than in the track colour.
    const auto active = value > style.activityThreshold;
    g.setColour (active ? style.value.withAlpha (style.activeTrackAlpha) : style.track);
    strokeArc (g, cx, cy, r, -halfSweep, halfSweep, style.trackThickness);

    if (active)
    {
        // The arc runs from -halfSweep to v·2·halfSweep - halfSweep. At 0.5 it ends at 0, which is
        // twelve o'clock, and at 1 it ends at +halfSweep, the track's far end.
        const auto v = juce::jlimit (0.0f, 1.0f, value);
        g.setColour (style.value);
        strokeArc (g, cx, cy, r, -halfSweep, v * 2.0f * halfSweep - halfSweep, style.valueThickness);
    }
}
} // namespace lantern::ui
