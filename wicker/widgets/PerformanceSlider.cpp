#include "wicker/widgets/PerformanceSlider.h"

#include "compat/JuceCompat.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"

namespace wicker::widgets
{
namespace performance_control
{
float valueFromY (int y, int height, float lo, float hi, float fallback)
{
    if (height <= 1)
        return fallback;

    const auto fromTop = (float) y / (float) (height - 1);
    return juce::jlimit (lo, hi, hi - (hi - lo) * fromTop);
}

bool sameValue (float a, float b)
{
    return compat::approximatelyEqual (a, b);
}

juce::String defaultValueText (float value, bool signedText)
{
    const auto percent = juce::roundToInt (value * 100.0f);

    if (signedText && percent >= 1)
        return "+" + juce::String (percent);

    return juce::String (percent);
}

bool handleKey (const juce::KeyPress& key, float value, const std::function<void (float)>& setValueNotifying)
{
    const auto mods = key.getModifiers();

    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey)
        setValueNotifying (value + 0.05f);
    else if (code == juce::KeyPress::downKey)
        setValueNotifying (value - 0.05f);
    else if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::returnKey)
        setValueNotifying (0.0f);
    else
        return false;

    return true;
}

void paintFrame (juce::Graphics& g, const juce::Component& control, const juce::String& valueText,
                 const juce::String& label, bool dragging, bool hovered)
{
    using theme::ColourRole;
    using typography::TextStyle;

    const auto& t = theme::current();
    const auto b = control.getLocalBounds().toFloat();
    const auto strip = juce::jmin (b.getHeight(), 22.0f);

    g.setColour (t.colour (ColourRole::surfacePanel));
    g.fillRoundedRectangle (b, 2.0f);

    const juce::Rectangle<float> outline (b.getX() + 0.5f, b.getY() + 0.5f,
                                          juce::jmax (b.getWidth() - 1.0f, 0.0f), juce::jmax (b.getHeight() - 1.0f, 0.0f));
    const auto focused = control.hasKeyboardFocus (false);
    g.setColour (t.colour (focused ? ColourRole::borderFocus : ColourRole::borderSubtle));
    g.drawRoundedRectangle (outline, 2.0f, focused ? 2.0f : 1.0f);

    typography::drawText (g, TextStyle::bodySmall, valueText,
                          juce::Rectangle<float> (b.getX(), b.getY(), b.getWidth(), strip).toNearestInt(),
                          t.colour (dragging ? ColourRole::textPrimary : ColourRole::textMuted),
                          juce::Justification::centred);

    typography::drawText (g, TextStyle::label, label,
                          juce::Rectangle<float> (b.getX(), b.getBottom() - strip, b.getWidth(), strip).toNearestInt(),
                          t.colour (hovered ? ColourRole::textPrimary : ColourRole::textMuted),
                          juce::Justification::centred);
}

juce::Rectangle<float> trackArea (juce::Rectangle<float> b)
{
    const auto t = juce::jmin (b.getHeight(), 22.0f);
    const auto q = juce::jmax (b.getHeight() - t - 8.0f, 0.0f);
    return { b.getX() + 11.0f, b.getY() + t + 4.0f, juce::jmax (b.getWidth() - 22.0f, 0.0f), q - juce::jmin (q, 22.0f) };
}
} // namespace performance_control

PerformanceSlider::PerformanceSlider()
{
    setSize (44, 96);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setTitle ("Performance slider");
    setWantsKeyboardFocus (true);
}

PerformanceSlider::~PerformanceSlider() = default;

void PerformanceSlider::setLabel (const juce::String& text)
{
    label = text;
    setTitle (text);
    setHelpText (text);
    repaint();
}

void PerformanceSlider::setValueFormatter (std::function<juce::String (float)> formatter)
{
    valueFormatter = std::move (formatter);
    repaint();
}

void PerformanceSlider::setValue (float v, bool notify)
{
    v = juce::jlimit (0.0f, 1.0f, v);

    if (performance_control::sameValue (v, value))
        return;

    value = v;
    repaint();

    if (notify && onValueChange)
        onValueChange (value);
}

juce::String PerformanceSlider::getValueText() const
{
    return valueFormatter ? valueFormatter (value) : performance_control::defaultValueText (value, false);
}

void PerformanceSlider::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PerformanceSlider::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PerformanceSlider::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    dragging = true;

    if (onDragStart)
        onDragStart();

    setValue (performance_control::valueFromY (e.getPosition().y, getHeight(), 0.0f, 1.0f, value), true);
}

void PerformanceSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setValue (performance_control::valueFromY (e.getPosition().y, getHeight(), 0.0f, 1.0f, value), true);
}

void PerformanceSlider::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;

    if (onDragEnd)
        onDragEnd();

    repaint();
}

void PerformanceSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue (0.0f, true);
}

bool PerformanceSlider::keyPressed (const juce::KeyPress& key)
{
    return performance_control::handleKey (key, value, [this] (float v) { setValue (v, true); });
}

void PerformanceSlider::focusGained (FocusChangeType)
{
    repaint();
}

void PerformanceSlider::focusLost (FocusChangeType)
{
    repaint();
}

void PerformanceSlider::paint (juce::Graphics& g)
{
    using theme::ColourRole;
    const auto& t = theme::current();

    performance_control::paintFrame (g, *this, getValueText(), label, dragging, hovered);

    const auto track = performance_control::trackArea (getLocalBounds().toFloat());
    g.setColour (t.colour (ColourRole::borderSubtle).withAlpha (0.45f));
    g.fillRoundedRectangle (track, 2.0f);

    const auto top = track.getBottom() - track.getHeight() * value;
    g.setColour (dragging ? t.colour (ColourRole::accentLive) : t.colour (ColourRole::accentDisplay).withAlpha (0.85f));
    g.fillRoundedRectangle ({ track.getX(), top, track.getWidth(), juce::jmax (track.getBottom() - top, 0.0f) }, 2.0f);
}
} // namespace wicker::widgets
