#include "wicker/widgets/PerformanceWheel.h"

#include "wicker/theme/Theme.h"
#include "wicker/widgets/PerformanceSlider.h"

namespace wicker::widgets
{
PerformanceWheel::PerformanceWheel()
{
    setSize (44, 96);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setTitle ("Performance wheel");
    setWantsKeyboardFocus (true);
}

PerformanceWheel::~PerformanceWheel() = default;

void PerformanceWheel::setLabel (const juce::String& text)
{
    label = text;
    setTitle (text);
    setHelpText (text);
    repaint();
}

void PerformanceWheel::setValueFormatter (std::function<juce::String (float)> formatter)
{
    valueFormatter = std::move (formatter);
    repaint();
}

void PerformanceWheel::setValue (float v, bool notify)
{
    v = juce::jlimit (-1.0f, 1.0f, v);

    if (performance_control::sameValue (v, value))
        return;

    value = v;
    repaint();

    if (notify && onValueChange)
        onValueChange (value);
}

juce::String PerformanceWheel::getValueText() const
{
    return valueFormatter ? valueFormatter (value) : performance_control::defaultValueText (value, true);
}

void PerformanceWheel::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PerformanceWheel::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PerformanceWheel::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    dragging = true;

    if (onDragStart)
        onDragStart();

    setValue (performance_control::valueFromY (e.getPosition().y, getHeight(), -1.0f, 1.0f, 0.0f), true);
}

void PerformanceWheel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setValue (performance_control::valueFromY (e.getPosition().y, getHeight(), -1.0f, 1.0f, 0.0f), true);
}

void PerformanceWheel::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    if (returnToCentre)
        setValue (0.0f, true);

    dragging = false;

    if (onDragEnd)
        onDragEnd();

    repaint();
}

void PerformanceWheel::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue (0.0f, true);
}

bool PerformanceWheel::keyPressed (const juce::KeyPress& key)
{
    return performance_control::handleKey (key, value, [this] (float v) { setValue (v, true); });
}

void PerformanceWheel::focusGained (FocusChangeType)
{
    repaint();
}

void PerformanceWheel::focusLost (FocusChangeType)
{
    repaint();
}

void PerformanceWheel::paint (juce::Graphics& g)
{
    using theme::ColourRole;
    const auto& t = theme::current();

    performance_control::paintFrame (g, *this, getValueText(), label, dragging, hovered);

    const auto track = performance_control::trackArea (getLocalBounds().toFloat());
    g.setColour (t.colour (ColourRole::borderSubtle).withAlpha (0.45f));
    g.fillRoundedRectangle (track, 2.0f);

    const auto c = track.getY() + track.getHeight() * 0.5f;
    g.setColour (t.colour (ColourRole::textMuted).withAlpha (0.65f));
    g.fillRect (juce::Rectangle<float> (track.getX() - 4.0f, c - 0.5f, track.getWidth() + 8.0f, 1.0f));

    const auto e = c - track.getHeight() * value * 0.5f;
    g.setColour (dragging ? t.colour (ColourRole::accentPrimary).withAlpha (0.55f)
                          : t.colour (ColourRole::accentDisplay).withAlpha (0.32f));
    g.fillRoundedRectangle ({ track.getX(), juce::jmin (e, c), track.getWidth(), std::abs (c - e) }, 2.0f);

    g.setColour (t.colour (dragging ? ColourRole::accentLive : ColourRole::accentDisplay));
    g.fillRoundedRectangle ({ track.getX() - 6.0f, e - 4.0f, track.getWidth() + 12.0f, 8.0f }, 2.0f);
}
} // namespace wicker::widgets
