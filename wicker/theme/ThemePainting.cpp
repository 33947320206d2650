/*
 * Paints theme surfaces using the process-wide theme. paintSurfaceRole copies a role's style,
 * applies the overrides, and paints shadow, body (recessed shading or raised gradient) and outline
 * in that order, so each layer covers the one before. paintFilledPanel borrows the gradient values
 * of a role chosen by fill colour, replaces colours, radius and stroke, and paints only a raised
 * body and an outline.
 */
#include "wicker/theme/Theme.h"

namespace wicker::theme
{
namespace
{
// The gradient runs top to bottom: brighter by topLift at the top, the plain base at midPoint,
// darker by bottomShade at the bottom. With midPoint 0.5 on an area 40 tall, the base lies 20
// down.
void paintRaised (juce::Graphics& g, juce::Rectangle<float> area, const SurfaceStyle& style, float radius)
{
    const auto& theme = current();
    const auto base = theme.colour (style.fill);
    const auto cx = area.getX() + area.getWidth() * 0.5f;

    juce::ColourGradient gradient (base.brighter (style.topLift), cx, area.getY(),
                                   base.darker (style.bottomShade), cx, area.getBottom(), false);
    gradient.addColour (style.midPoint, base);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (area, radius);

    // Paints a 2-pixel highlight band along the top edge.
    if (style.highlightAlpha > 0.0f)
    {
        g.setColour (theme.colour (ColourRole::surfaceOverlay).brighter (0.1f).withAlpha (style.highlightAlpha));
        g.fillRoundedRectangle (area.getX(), area.getY(), area.getWidth(), 2.0f, radius);
    }
}

void paintRecessed (juce::Graphics& g, juce::Rectangle<float> area, const SurfaceStyle& style, float radius)
{
    const auto& theme = current();
    const auto base = theme.colour (style.fill);
    const auto dark = theme.isDark;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto cx = x + w * 0.5f;
    const auto black = juce::Colours::black;

    g.setColour (base);
    g.fillRoundedRectangle (area, radius);

    // On a 40-tall area the top shade fades over min(11.2, 18) = 11.2 pixels and the bottom shade
    // over min(8.8, 16) = 8.8. Light themes use far lower alphas.
    g.setGradientFill (juce::ColourGradient (black.withAlpha (dark ? 0.34f : 0.10f), cx, y,
                                             black.withAlpha (0.0f), cx, y + juce::jmin (h * 0.28f, 18.0f), false));
    g.fillRoundedRectangle (area, radius);

    g.setGradientFill (juce::ColourGradient (black.withAlpha (0.0f), cx, y + h - juce::jmin (h * 0.22f, 16.0f),
                                             black.withAlpha (dark ? 0.18f : 0.05f), cx, y + h, false));
    g.fillRoundedRectangle (area, radius);

    g.setColour (black.withAlpha (dark ? 0.30f : 0.07f));
    g.fillRoundedRectangle (x, y, w, 2.0f, radius);

    // A one-pixel dark line over the top band and a one-pixel light line along the bottom edge
    // give the inset edge.
    g.setColour (base.darker (dark ? 0.4f : 0.15f));
    g.fillRoundedRectangle (x, y, w, 1.0f, radius);

    g.setColour (theme.colour (ColourRole::surfaceRaised).brighter (0.1f));
    g.fillRoundedRectangle (x, y + h - 1.0f, w, 1.0f, radius);
}

void paintOutline (juce::Graphics& g, juce::Rectangle<float> area, const SurfaceStyle& style, float radius)
{
    if (style.stroke <= 0.0f)
        return;

    // The stroke is inset by half its width so it stays inside the area. Example: stroke 2 on 0,0
    // 100x30 draws at 1,1, size 98x28.
    const auto s = style.stroke;
    g.setColour (current().colour (style.border));
    g.drawRoundedRectangle (area.getX() + s * 0.5f, area.getY() + s * 0.5f,
                            juce::jmax (0.0f, area.getWidth() - s), juce::jmax (0.0f, area.getHeight() - s),
                            radius, s);
}

// Picks the role whose shading values a plain panel borrows; every other fill uses surfaceCard.
SurfaceRole panelShapeFor (ColourRole fill)
{
    if (fill == ColourRole::surfaceBase)      return SurfaceRole::appCanvas;
    if (fill == ColourRole::surfacePanel)     return SurfaceRole::surfaceDisplayWell;
    if (fill == ColourRole::surfaceOverlay)   return SurfaceRole::surfaceControl;
    if (fill == ColourRole::accentSelection)  return SurfaceRole::surfaceControlActive;
    return SurfaceRole::surfaceCard;
}
} // namespace

void paintShadow (juce::Graphics& g, juce::Rectangle<float> area, ShadowLevel level, float cornerRadius)
{
    const auto spec = current().shadow (level);

    // A level with zero opacity or zero radius paints nothing, which covers the default spec of a
    // missing shadow.
    if (spec.opacity <= 0.0f || spec.radius <= 0)
        return;

    // A flat offset silhouette rather than a blur: cheap enough to repaint with every frame.
    const auto spread = (float) (spec.radius / 4);
    g.setColour (spec.colour.withAlpha (spec.opacity * 0.45f));
    // Example: radius 10 gives a spread of 2 (integer division), so offsetY 3 on 0,0 100x30 fills
    // -2,1, size 104x34, at alpha opacity x 0.45.
    g.fillRoundedRectangle (area.getX() + (float) spec.offsetX - spread,
                            area.getY() + (float) spec.offsetY - spread,
                            juce::jmax (0.0f, area.getWidth() + 2.0f * spread),
                            juce::jmax (0.0f, area.getHeight() + 2.0f * spread),
                            cornerRadius);
}

void paintSurfaceRole (juce::Graphics& g, juce::Rectangle<float> area, SurfaceRole role,
                       float radiusOverride, float strokeOverride)
{
    // The style is a copy, so overrides never change the theme; a negative override keeps the
    // theme value.
    auto style = current().surface (role);

    if (radiusOverride >= 0.0f)
        style.radius = radiusOverride;

    if (strokeOverride >= 0.0f)
        style.stroke = strokeOverride;

    if (style.shadow != ShadowLevel::none)
        paintShadow (g, area, style.shadow, style.radius);

    if (style.recessed)
        paintRecessed (g, area, style, style.radius);
    else
        paintRaised (g, area, style, style.radius);

    paintOutline (g, area, style, style.radius);
}

void paintFilledPanel (juce::Graphics& g, juce::Rectangle<float> area, ColourRole fill,
                       float cornerRadius, ColourRole border, float stroke)
{
    // Only fill, border, radius and stroke are replaced, and the borrowed shadow and recessed flag
    // are never used, since only paintRaised and paintOutline run.
    auto style = current().surface (panelShapeFor (fill));
    style.fill = fill;
    style.border = border;
    style.radius = cornerRadius;
    style.stroke = stroke;

    paintRaised (g, area, style, cornerRadius);
    paintOutline (g, area, style, cornerRadius);
}
} // namespace wicker::theme
