/*
 * Strokes a 2 px outline in the focus border colour, 1 px inside the given bounds, and draws
 * nothing when the bounds are 2 px or less in either direction.
 */
#include "wicker/widgets/FocusRing.h"

#include "wicker/theme/Theme.h"

namespace wicker::widgets
{
void paintFocusRing (juce::Graphics& g, juce::Rectangle<float> bounds, int shape, float cornerRadius)
{
    const auto ring = bounds.reduced (1.0f);

    if (ring.getWidth() <= 0.0f || ring.getHeight() <= 0.0f)
        return;

    constexpr auto thickness = 2.0f;
    g.setColour (theme::current().colour (theme::ColourRole::borderFocus));

    switch (shape)
    {
        case 0: g.drawRoundedRectangle (ring, cornerRadius, thickness); break;
        case 1: g.drawEllipse (ring, thickness); break;
        // A corner radius of half the height rounds both short ends fully, giving the pill.
        case 2: g.drawRoundedRectangle (ring, ring.getHeight() * 0.5f, thickness); break;
        default: break;
    }
}
} // namespace wicker::widgets
