#include "ui/FieldHighlight.h"

#include "wicker/theme/Theme.h"

namespace lantern::ui
{
void paintFieldHighlight (juce::Graphics& g, const juce::Rectangle<float>& r, juce::Colour colour,
                          bool active, bool error, float cornerRadius)
{
    using wicker::theme::ColourRole;
    const auto& theme = wicker::theme::current();

    const auto c = error ? theme.colour (ColourRole::semanticError)
                         : (colour.isTransparent() ? theme.colour (ColourRole::accentModRing) : colour);

    const juce::Rectangle<float> grown (r.getX() - 2.0f, r.getY() - 2.0f,
                                        juce::jmax (0.0f, r.getWidth() + 4.0f), juce::jmax (0.0f, r.getHeight() + 4.0f));
    g.setColour (c.withAlpha (active ? 0.18f : 0.1f));
    g.fillRoundedRectangle (grown, cornerRadius + 2.0f);

    const auto t = active ? 2.0f : 1.5f;
    const juce::Rectangle<float> inner (r.getX() + t / 2.0f, r.getY() + t / 2.0f,
                                        juce::jmax (0.0f, r.getWidth() - t), juce::jmax (0.0f, r.getHeight() - t));
    g.setColour (c.withAlpha (active ? 0.95f : 0.58f));
    g.drawRoundedRectangle (inner, cornerRadius, t);

    // On a field under 30 px high a bar 6 px from the top would run through the caption and value
    // glyphs; there it lies along the bottom edge instead.
    const auto barY = r.getHeight() < 30.0f ? r.getBottom() - 2.0f : r.getY() + 6.0f;
    g.setColour (c.withAlpha (active ? 0.95f : 0.7f));
    g.fillRoundedRectangle (r.getX() + 6.0f, barY, juce::jmax (0.0f, r.getWidth() - 12.0f), 2.0f, 1.0f);
}
} // namespace lantern::ui
