/*
 * Provides what the performance slider and wheel share: value clamping, pointer and key input, and
 * the frame around each control's body. All mouse and key input ends in setValue. setValue clamps
 * to 0..1 or -1..1, drops changes within approximate equality, repaints and reports through
 * onValueChange. Mouse down and up also fire onDragStart and onDragEnd around those values. paint
 * draws the frame with its readout and label, then calls the subclass's paintControl; the free
 * helpers in performance_control hold the mapping, text, key and drawing rules.
 */
#include "wicker/widgets/PerformanceControl.h"

#include "compat/JuceCompat.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace wicker::widgets
{
namespace performance_control
{
float valueFromY (int y, int height, float lo, float hi, float fallback)
{
    if (height <= 1)
        return fallback;

    // The top pixel maps to hi and the last pixel, height - 1, to lo. For 0..1 over 101 px, y = 25
    // gives 1 - 0.25 = 0.75; a y outside the control is clamped.
    const auto fromTop = (float) y / (float) (height - 1);
    return juce::jlimit (lo, hi, hi - (hi - lo) * fromTop);
}

bool sameValue (float a, float b)
{
    return compat::approximatelyEqual (a, b);
}

juce::String defaultValueText (float value, bool signedText)
{
    // 0.004 rounds to 0 and shows no plus sign, 0.256 shows +26 when signed, and negatives carry
    // their own minus.
    const auto percent = juce::roundToInt (value * 100.0f);

    if (signedText && percent >= 1)
        return "+" + juce::String (percent);

    return juce::String (percent);
}

bool handleKey (const juce::KeyPress& key, float value, const std::function<void (float)>& setValueNotifying)
{
    const auto mods = key.getModifiers();

    // Returning false lets a modified key pass on to other handlers.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    // The caller's setter clamps, so a step past either end stops at the limit.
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
    // The readout and label strips are 22 px tall, or the whole height when the control is
    // shorter.
    const auto strip = juce::jmin (b.getHeight(), 22.0f);

    g.setColour (t.colour (ColourRole::surfacePanel));
    g.fillRoundedRectangle (b, 2.0f);

    // Inset by half a pixel, so a 1 px outline falls on whole pixels.
    const juce::Rectangle<float> outline (b.getX() + 0.5f, b.getY() + 0.5f,
                                          juce::jmax (b.getWidth() - 1.0f, 0.0f), juce::jmax (b.getHeight() - 1.0f, 0.0f));
    const auto focused = showsFocusOutline (control);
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
    // The track sits between the strips. For a 44 × 96 control, t = 22 and q = 96 - 22 - 8 = 66,
    // giving a track at x 11, y 26 that is 22 wide and 66 - 22 = 44 tall.
    const auto t = juce::jmin (b.getHeight(), 22.0f);
    const auto q = juce::jmax (b.getHeight() - t - 8.0f, 0.0f);
    return { b.getX() + 11.0f, b.getY() + t + 4.0f, juce::jmax (b.getWidth() - 22.0f, 0.0f), q - juce::jmin (q, 22.0f) };
}

void paintTrack (juce::Graphics& g, juce::Rectangle<float> track)
{
    g.setColour (theme::current().colour (theme::ColourRole::borderSubtle).withAlpha (0.45f));
    g.fillRoundedRectangle (track, 2.0f);
}
} // namespace performance_control

PerformanceControl::PerformanceControl (const Behaviour& b)
    : behaviour (b), label (b.label)
{
    setSize (behaviour.width, 96);
    setMouseCursor (behaviour.cursor);
    setTitle (behaviour.title);
    setWantsKeyboardFocus (true);
}

PerformanceControl::~PerformanceControl() = default;

void PerformanceControl::setLabel (const juce::String& text)
{
    label = text;
    setTitle (text);
    setHelpText (text);
    repaint();
}

void PerformanceControl::setValueFormatter (std::function<juce::String (float)> formatter)
{
    valueFormatter = std::move (formatter);
    repaint();
}

void PerformanceControl::setValue (float v, bool notify)
{
    // Clamping first means the equality test and the callback see only in-range values.
    v = juce::jlimit (behaviour.bipolar ? -1.0f : 0.0f, 1.0f, v);

    // Repeated drag events at the same pixel return here, so they neither repaint nor notify.
    if (performance_control::sameValue (v, value))
        return;

    value = v;
    repaint();

    if (notify && onValueChange)
        onValueChange (value);
}

juce::String PerformanceControl::getValueText() const
{
    return valueFormatter ? valueFormatter (value) : performance_control::defaultValueText (value, behaviour.bipolar);
}

float PerformanceControl::valueAt (int y) const
{
    // Too short to map, the wheel rests at its centre and the others keep their value.
    return behaviour.bipolar ? performance_control::valueFromY (y, getHeight(), -1.0f, 1.0f, 0.0f)
                             : performance_control::valueFromY (y, getHeight(), 0.0f, 1.0f, value);
}

void PerformanceControl::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PerformanceControl::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PerformanceControl::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    dragging = true;

    if (onDragStart)
        onDragStart();

    // A press jumps straight to the value under the pointer, reported after onDragStart.
    setValue (valueAt (e.getPosition().y), true);
}

void PerformanceControl::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setValue (valueAt (e.getPosition().y), true);
}

void PerformanceControl::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    // A springing control reports 0 while still dragging, so the owner sees the return before
    // onDragEnd.
    if (behaviour.springsBack)
        setValue (0.0f, true);

    dragging = false;

    if (onDragEnd)
        onDragEnd();

    repaint();
}

void PerformanceControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (behaviour.doubleClickResets)
        setValue (0.0f, true);
}

bool PerformanceControl::keyPressed (const juce::KeyPress& key)
{
    // Keys step from the current value and notify, just as a mouse edit does.
    return performance_control::handleKey (key, value, [this] (float v) { setValue (v, true); });
}

void PerformanceControl::focusGained (FocusChangeType)
{
    repaint();
}

void PerformanceControl::focusLost (FocusChangeType)
{
    repaint();
}

void PerformanceControl::paint (juce::Graphics& g)
{
    performance_control::paintFrame (g, *this, getValueText(), label, dragging, hovered);
    paintControl (g);
}
} // namespace wicker::widgets
