/*
 * Draws the slider's body as a fill rising from the bottom of the shared track. The behaviour it
 * passes on gives a 0..1 range whose double-click resets to 0.
 */
#include "wicker/widgets/PerformanceSlider.h"

#include "wicker/theme/Theme.h"

namespace wicker::widgets
{
namespace
{
PerformanceControl::Behaviour sliderBehaviour()
{
    PerformanceControl::Behaviour b;
    b.doubleClickResets = true;
    b.label = "MOD";
    b.title = "Performance slider";
    return b;
}
} // namespace

PerformanceSlider::PerformanceSlider() : PerformanceControl (sliderBehaviour()) {}

PerformanceSlider::~PerformanceSlider() = default;

void PerformanceSlider::paintControl (juce::Graphics& g)
{
    using theme::ColourRole;
    const auto& t = theme::current();

    const auto track = performance_control::trackArea (getLocalBounds().toFloat());
    performance_control::paintTrack (g, track);

    // A value of 0.75 on a 44 px track fills the lower 33 px; while dragging, the fill switches to
    // the live accent.
    const auto top = track.getBottom() - track.getHeight() * getValue();
    g.setColour (isDragging() ? t.colour (ColourRole::accentLive) : t.colour (ColourRole::accentDisplay).withAlpha (0.85f));
    g.fillRoundedRectangle ({ track.getX(), top, track.getWidth(), juce::jmax (track.getBottom() - top, 0.0f) }, 2.0f);
}
} // namespace wicker::widgets
