/*
 * Draws the pitch wheel's body on the shared track: a centre line, a bar from the centre to the
 * value, and a handle at the value. Its behaviour makes it bipolar, springing back to 0 on release
 * and resetting on double-click.
 */
#include "wicker/widgets/PerformanceWheel.h"

#include "wicker/theme/Theme.h"

namespace wicker::widgets
{
namespace
{
PerformanceControl::Behaviour wheelBehaviour()
{
    PerformanceControl::Behaviour b;
    b.bipolar = true;
    b.springsBack = true;
    b.doubleClickResets = true;
    b.label = "PITCH";
    b.title = "Performance wheel";
    return b;
}
} // namespace

PerformanceWheel::PerformanceWheel() : PerformanceControl (wheelBehaviour()) {}

PerformanceWheel::~PerformanceWheel() = default;

void PerformanceWheel::paintControl (juce::Graphics& g)
{
    using theme::ColourRole;
    const auto& t = theme::current();

    const auto track = performance_control::trackArea (getLocalBounds().toFloat());
    performance_control::paintTrack (g, track);

    const auto c = track.getY() + track.getHeight() * 0.5f;
    g.setColour (t.colour (ColourRole::textMuted).withAlpha (0.65f));
    g.fillRect (juce::Rectangle<float> (track.getX() - 4.0f, c - 0.5f, track.getWidth() + 8.0f, 1.0f));

    // Positive values rise above the centre. On a 44 px track, +0.5 puts the handle 11 px above
    // the centre, and -1 puts it at the bottom edge.
    const auto e = c - track.getHeight() * getValue() * 0.5f;
    g.setColour (isDragging() ? t.colour (ColourRole::accentPrimary).withAlpha (0.55f)
                            : t.colour (ColourRole::accentDisplay).withAlpha (0.32f));
    // jmin and abs let the same rectangle cover values above or below the centre.
    g.fillRoundedRectangle ({ track.getX(), juce::jmin (e, c), track.getWidth(), std::abs (c - e) }, 2.0f);

    g.setColour (t.colour (isDragging() ? ColourRole::accentLive : ColourRole::accentDisplay));
    g.fillRoundedRectangle ({ track.getX() - 6.0f, e - 4.0f, track.getWidth() + 12.0f, 8.0f }, 2.0f);
}
} // namespace wicker::widgets
