/*
 * A horizontal bar shows a signed amount from -1 to 1 as a fill growing left or right from a
 * centre tick, with an optional percent readout beside the track. Press and drag map x across the
 * track to a value. Wheel and arrow keys step by 0.02, Return, space or a double-click reset to
 * zero, and a double-click on the readout opens an inline text editor. Each user edit is bracketed
 * by onDragStart and onDragEnd, and onValueChange fires only when the value changes; setValue
 * updates silently. paint stores the readout's hit box, which the mouse handlers test.
 */
#include "wicker/widgets/BipolarBar.h"

#include "compat/JuceCompat.h"
#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/InlineValueEditor.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace wicker::widgets
{
namespace
{
juce::Colour barRole (theme::ColourRole r)
{
    return theme::current().colour (r);
}

// The wheel moves five times this step per unit of deltaY.
constexpr float keyStep = 0.02f;
} // namespace

BipolarBar::BipolarBar()
{
    setSize (304, 44);
    setTitle ("Bipolar amount");
    setTooltip ("Adjust signed amount.");
    setWantsKeyboardFocus (false);
}

BipolarBar::~BipolarBar() = default;

juce::String BipolarBar::valueText (float v)
{
    // Rounded to whole percent: 0.126 shows "+13 %", while -0.004 rounds to 0 and shows "0 %"
    // without a sign.
    const auto p = juce::roundToInt (v * 100.0f);
    return p == 0 ? juce::String ("0 %") : juce::String::formatted ("%+d %%", p);
}

float BipolarBar::valueForPosition (float x) const
{
    // Before the track has a width, every position reads as zero.
    if (trackWidth <= 0)
        return 0.0f;

    const auto half = (float) trackWidth / 2.0f;
    // The track's centre is zero and its ends are ±1, and positions past the ends clamp. On a 200
    // px track, x = 150 gives (150 - 100) / 100 = 0.5.
    return juce::jlimit (-1.0f, 1.0f, (x - half) / half);
}

void BipolarBar::setValue (float newValue)
{
    value = juce::jlimit (-1.0f, 1.0f, newValue);
    repaint();
}

void BipolarBar::setValueAndNotify (float newValue)
{
    const auto clamped = juce::jlimit (-1.0f, 1.0f, newValue);

    // Equal values skip the repaint and the callback, so a drag that stays in place notifies only
    // once.
    if (compat::approximatelyEqual (clamped, value))
        return;

    value = clamped;
    repaint();

    if (onValueChange)
        onValueChange (value);
}

void BipolarBar::setEditable (bool shouldBeEditable)
{
    if (editable == shouldBeEditable)
        return;

    editable = shouldBeEditable;
    setMouseCursor (editable ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    setWantsKeyboardFocus (editable);
}

void BipolarBar::setShowValueText (bool shouldShow)
{
    showValueText = shouldShow;
    repaint();
}

void BipolarBar::editStep (float newValue)
{
    // One discrete edit is reported as a whole gesture, start and end included, even when the
    // value does not change.
    if (onDragStart)
        onDragStart();

    setValueAndNotify (newValue);

    if (onDragEnd)
        onDragEnd();
}

bool BipolarBar::isOverValueText (juce::Point<int> p) const
{
    // valueTextBox is set by paint, so nothing counts as over the readout before the first paint
    // or while it is hidden.
    return showValueText && ! valueTextBox.isEmpty() && valueTextBox.contains (p);
}

void BipolarBar::mouseMove (const juce::MouseEvent& e)
{
    if (! editable)
        return;

    setMouseCursor (isOverValueText (e.getPosition()) ? juce::MouseCursor::IBeamCursor
                                                      : juce::MouseCursor::LeftRightResizeCursor);
}

void BipolarBar::mouseEnter (const juce::MouseEvent&)
{
    if (! editable)
        return;

    hovered = true;
    repaint();
}

void BipolarBar::mouseExit (const juce::MouseEvent&)
{
    if (! editable)
        return;

    hovered = false;
    dragging = false;
    repaint();
}

void BipolarBar::mouseDown (const juce::MouseEvent& e)
{
    if (! editable)
        return;

    dragging = true;

    if (onDragStart)
        onDragStart();

    // The press itself sets the value, so a click without a drag jumps to the clicked position.
    setValueAndNotify (valueForPosition (e.position.x));
}

void BipolarBar::mouseDrag (const juce::MouseEvent& e)
{
    if (editable && dragging)
        setValueAndNotify (valueForPosition (e.position.x));
}

void BipolarBar::mouseUp (const juce::MouseEvent&)
{
    if (! editable || ! dragging)
        return;

    dragging = false;

    if (onDragEnd)
        onDragEnd();
}

void BipolarBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! editable)
        return;

    if (isOverValueText (e.getPosition()))
        beginInlineEdit();
    else
        editStep (0.0f);
}

void BipolarBar::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! editable)
        return;

    // Each wheel event is its own gesture: deltaY 0.2 moves by 0.02 × 0.2 × 5 = 0.02, and a
    // reversed wheel steps the other way.
    editStep (value + (wheel.isReversed ? -keyStep : keyStep) * wheel.deltaY * 5.0f);
}

bool BipolarBar::keyPressed (const juce::KeyPress& key)
{
    if (! editable)
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        editStep (value - keyStep);
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        editStep (value + keyStep);
    else if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
        editStep (0.0f);
    else
        return false;

    return true;
}

void BipolarBar::focusGained (FocusChangeType) { repaint(); }
void BipolarBar::focusLost (FocusChangeType) { repaint(); }

void BipolarBar::beginInlineEdit()
{
    inline_value_editor::Config config;
    const auto percent = juce::roundToInt (value * 100.0f);
    // The editor opens on the signed percent without its unit, such as "+13"; on commit the text
    // is accepted within -100 to 100.
    config.text = percent == 0 ? juce::String ("0") : juce::String::formatted ("%+d", percent);
    config.font = typography::font (typography::TextStyle::value);
    config.justification = juce::Justification::centredLeft;

    juce::Component::SafePointer<BipolarBar> safe (this);

    config.onCommit = [safe] (const juce::String& text)
    {
        auto* bar = safe.getComponent();

        if (bar == nullptr)
            return;

        // The typed percent is scaled to -1..1 and applied as one gesture. safe is checked after
        // each callback, since any of them may delete the bar.
        if (const auto typed = parseValueText (text, -100.0, 100.0); typed.ok)
        {
            if (bar->onDragStart)
                bar->onDragStart();

            if (safe != nullptr)
                bar->setValueAndNotify ((float) typed.value * 0.01f);

            if (safe != nullptr && bar->onDragEnd)
                bar->onDragEnd();
        }

        // The editor is closed even when the text did not parse.
        if (safe != nullptr)
        {
            bar->inlineEditor.reset();
            bar->repaint();
        }
    };

    config.onCancel = [safe]
    {
        if (auto* bar = safe.getComponent())
        {
            bar->inlineEditor.reset();
            bar->repaint();
        }
    };

    // The readout's box, not its grown hit box.
    inlineEditor = inline_value_editor::begin (*this, valueTextBox.reduced (2), std::move (config));
}

void BipolarBar::paint (juce::Graphics& g)
{
    using theme::ColourRole;

    const auto b = getLocalBounds();
    const auto x = (float) b.getX();
    const auto y = (float) b.getY();
    const auto w = b.getWidth();
    const auto h = b.getHeight();
    // The track is no wider than the component and is 8 px tall, centred vertically; cx, its
    // midpoint, is the zero.
    const auto tw = juce::jmin (w, trackWidth);
    const auto ty = y + (float) (h - 8) / 2.0f;
    const auto cx = x + (float) tw / 2.0f;
    const auto focused = showsFocusOutline (*this);

    // The bar lies on cards, on rows and on an active row's selection fill; its track has to show
    // its range on each of them, and its fill its amount on the track.
    const auto colours = theme::contrast::barColours (barRole (ColourRole::borderSubtle), barRole (ColourRole::accentDisplay),
                                                      { barRole (ColourRole::surfaceRaised), barRole (ColourRole::surfaceOverlay),
                                                        barRole (ColourRole::accentSelection) });
    g.setColour (colours.track);
    g.fillRoundedRectangle (x, ty, (float) tw, 8.0f, 2.0f);

    if (editable && (hovered || dragging || focused))
    {
        g.setColour (barRole (focused ? ColourRole::borderFocus : ColourRole::textMuted));
        // The outline sits 2 px outside the track and is 2 px thick when focused.
        g.drawRoundedRectangle (x - 2.0f, ty - 2.0f, (float) juce::jmax (tw + 4, 0), 12.0f, 2.0f, focused ? 2.0f : 1.0f);
    }

    // The fill runs from the centre toward the value's sign: -0.5 on a 200 px track fills the 50
    // px that end at the centre.
    const auto extent = std::abs (value) * (float) tw / 2.0f;
    g.setColour (colours.fill);
    g.fillRoundedRectangle (value >= 0.0f ? cx : cx - extent, ty, extent, 8.0f, 2.0f);

    g.setColour (barRole (ColourRole::textMuted));
    // A 22 px tick marks zero, drawn over the fill.
    g.fillRect (cx - 0.5f, y + (float) h / 2.0f - 11.0f, 1.0f, 22.0f);

    if (! showValueText)
    {
        // Cleared so that hit tests stop matching while the readout is hidden.
        valueTextBox = {};
        return;
    }

    // The readout starts up to 8 px right of the track and is at most 44 px wide. With width 304
    // and a 240 px track, it spans x 248 to 292.
    const auto gap = juce::jmin (w - tw, 8);
    const juce::Rectangle<int> box (b.getX() + tw + gap, b.getY(), juce::jmin (w - tw - gap, 44), h);
    // The hit box is grown 2 px on each side. The inline editor takes reduced(2) of it, which
    // gives back the drawn box.
    valueTextBox = box.expanded (2).withSize (juce::jmax (0, box.getWidth() + 4), juce::jmax (0, box.getHeight() + 4));

    typography::drawText (g, typography::TextStyle::value, valueText (value), box,
                          barRole (ColourRole::textPrimary), juce::Justification::centredLeft);
}
} // namespace wicker::widgets
