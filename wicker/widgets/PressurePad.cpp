#include "wicker/widgets/PressurePad.h"

#include "wicker/theme/Theme.h"
#include "wicker/widgets/PerformanceSlider.h"

namespace wicker::widgets
{
PressurePad::PressurePad()
{
    setSize (96, 96);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTitle ("Pressure pad");
    setWantsKeyboardFocus (true);
}

PressurePad::~PressurePad() = default;

void PressurePad::setLabel (const juce::String& text)
{
    label = text;
    setTitle (text);
    setHelpText (text);
    repaint();
}

void PressurePad::setValueFormatter (std::function<juce::String (float)> formatter)
{
    valueFormatter = std::move (formatter);
    repaint();
}

void PressurePad::setValue (float v, bool notify)
{
    v = juce::jlimit (0.0f, 1.0f, v);

    if (performance_control::sameValue (v, value))
        return;

    value = v;
    repaint();

    if (notify && onValueChange)
        onValueChange (value);
}

juce::String PressurePad::getValueText() const
{
    return valueFormatter ? valueFormatter (value) : performance_control::defaultValueText (value, false);
}

void PressurePad::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PressurePad::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PressurePad::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    dragging = true;

    if (onDragStart)
        onDragStart();

    setValue (performance_control::valueFromY (e.getPosition().y, getHeight(), 0.0f, 1.0f, value), true);
}

void PressurePad::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setValue (performance_control::valueFromY (e.getPosition().y, getHeight(), 0.0f, 1.0f, value), true);
}

void PressurePad::mouseUp (const juce::MouseEvent&)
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

bool PressurePad::keyPressed (const juce::KeyPress& key)
{
    return performance_control::handleKey (key, value, [this] (float v) { setValue (v, true); });
}

void PressurePad::focusGained (FocusChangeType)
{
    repaint();
}

void PressurePad::focusLost (FocusChangeType)
{
    repaint();
}

void PressurePad::paint (juce::Graphics& g)
{
    using theme::ColourRole;
    const auto& t = theme::current();
    const auto b = getLocalBounds().toFloat();

    performance_control::paintFrame (g, *this, getValueText(), label, dragging, hovered);

    g.setColour (t.colour (ColourRole::accentSecondary).withAlpha (0.35f));
    g.drawRoundedRectangle ({ b.getX() + 3.5f, b.getY() + 3.5f, juce::jmax (b.getWidth() - 7.0f, 0.0f),
                              juce::jmax (b.getHeight() - 7.0f, 0.0f) }, 2.0f, 1.0f);

    const auto strip = juce::jmin (b.getHeight(), 22.0f);
    const auto q = juce::jmax (b.getHeight() - strip - 4.0f, 0.0f);
    const juce::Rectangle<float> area (b.getX() + 8.0f, b.getY() + strip + 2.0f,
                                       juce::jmax (b.getWidth() - 16.0f, 0.0f), q - juce::jmin (q, 22.0f));

    g.setColour (t.colour (ColourRole::borderSubtle).withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (area.getX(), area.getY() + area.getHeight() * 0.5f - 0.5f, area.getWidth(), 1.0f));
    g.fillRect (juce::Rectangle<float> (area.getX() + area.getWidth() * 0.5f - 0.5f, area.getY(), 1.0f, area.getHeight()));

    if (value > 0.0f)
    {
        const auto lh = juce::jmax (area.getHeight() - 6.0f, 0.0f);
        const auto bottom = area.getY() + 3.0f + lh;
        const auto top = bottom - lh * value;
        g.setColour (t.colour (ColourRole::accentSecondary).withAlpha (dragging ? 0.34f : 0.22f));
        g.fillRoundedRectangle ({ area.getX() + 3.0f, top, juce::jmax (area.getWidth() - 6.0f, 0.0f),
                                  juce::jmax (bottom - top, 0.0f) }, 2.0f);
    }

    const auto r = value * 16.0f + 6.0f;
    const juce::Point<float> centre (area.getCentreX(), area.getBottom() - area.getHeight() * value);
    g.setColour (t.colour (dragging ? ColourRole::accentLive : ColourRole::accentSecondary));
    g.fillEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre));
}
} // namespace wicker::widgets
