/*
 * Configures the shared performance control as a pad that springs back, and paints its value as a
 * rising fill and a growing dot. Value handling comes from PerformanceControl; this file only sets
 * the behaviour and reads getValue and isDragging when painting.
 */
#include "wicker/widgets/PressurePad.h"

#include "wicker/theme/Theme.h"

namespace wicker::widgets
{
namespace
{
PerformanceControl::Behaviour padBehaviour()
{
    PerformanceControl::Behaviour b;
    b.springsBack = true;
    b.label = "PRESS";
    b.title = "Pressure pad";
    b.width = 96;
    b.cursor = juce::MouseCursor::DraggingHandCursor;
    return b;
}
} // namespace

PressurePad::PressurePad() : PerformanceControl (padBehaviour()) {}

PressurePad::~PressurePad() = default;

void PressurePad::paintControl (juce::Graphics& g)
{
    using theme::ColourRole;
    const auto& t = theme::current();
    const auto b = getLocalBounds().toFloat();

    g.setColour (t.colour (ColourRole::accentSecondary).withAlpha (0.35f));
    g.drawRoundedRectangle ({ b.getX() + 3.5f, b.getY() + 3.5f, juce::jmax (b.getWidth() - 7.0f, 0.0f),
                              juce::jmax (b.getHeight() - 7.0f, 0.0f) }, 2.0f, 1.0f);

    // A strip of up to 22 px at the top and another 22 px at the bottom are kept out of the pad
    // area.
    const auto strip = juce::jmin (b.getHeight(), 22.0f);
    const auto q = juce::jmax (b.getHeight() - strip - 4.0f, 0.0f);
    const juce::Rectangle<float> area (b.getX() + 8.0f, b.getY() + strip + 2.0f,
                                       juce::jmax (b.getWidth() - 16.0f, 0.0f), q - juce::jmin (q, 22.0f));

    g.setColour (t.colour (ColourRole::borderSubtle).withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (area.getX(), area.getY() + area.getHeight() * 0.5f - 0.5f, area.getWidth(), 1.0f));
    g.fillRect (juce::Rectangle<float> (area.getX() + area.getWidth() * 0.5f - 0.5f, area.getY(), 1.0f, area.getHeight()));

    // At zero there is no fill, only the resting dot at the bottom.
    if (getValue() > 0.0f)
    {
        const auto lh = juce::jmax (area.getHeight() - 6.0f, 0.0f);
        const auto bottom = area.getY() + 3.0f + lh;
        // The fill grows upward from the bottom in proportion to the value, inside a 3 px margin.
        const auto top = bottom - lh * getValue();
        g.setColour (t.colour (ColourRole::accentSecondary).withAlpha (isDragging() ? 0.34f : 0.22f));
        g.fillRoundedRectangle ({ area.getX() + 3.0f, top, juce::jmax (area.getWidth() - 6.0f, 0.0f),
                                  juce::jmax (bottom - top, 0.0f) }, 2.0f);
    }

    // The dot radius runs from 6 px at value 0 to 22 px at value 1; at 0.5 it is 14 px, centred
    // halfway up the area.
    const auto r = getValue() * 16.0f + 6.0f;
    const juce::Point<float> centre (area.getCentreX(), area.getBottom() - area.getHeight() * getValue());
    g.setColour (t.colour (isDragging() ? ColourRole::accentLive : ColourRole::accentSecondary));
    g.fillEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre));
}
} // namespace wicker::widgets
