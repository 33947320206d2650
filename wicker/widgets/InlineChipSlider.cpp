/*
 * A juce::Slider drawn entirely as an inline chip through paintInlineChip, with hover and press
 * tracked in the mouse overrides. Double-clicking a bound chip opens an inline editor whose commit
 * parses the text and applies it as a gesture. Both editor callbacks reach the slider through
 * SafePointers.
 */
#include "wicker/widgets/InlineChipSlider.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/InlineChip.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace wicker::widgets
{
InlineChipSlider::InlineChipSlider (juce::String text)
    : label (std::move (text)), formatter (defaultValueText)
{
    // Vertical style so dragging up and down changes the value; no text box because paint draws
    // the value.
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setVelocityBasedMode (true);
    // Sensitivity 0.25 and threshold 1, with no key to switch out of velocity mode.
    setVelocityModeParameters (0.25, 1, 0.0, false);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setTitle (label);
}

// The editor is destroyed before the attachment, and both before the Slider base.
InlineChipSlider::~InlineChipSlider()
{
    inlineEditor.reset();
    attachment.reset();
}

void InlineChipSlider::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // The old binding is dropped first, so a failed rebind leaves the chip unbound rather than
    // still on the old parameter.
    attachment.reset();

    // An unknown ID would leave the attachment dereferencing a null parameter; the chip stays unbound.
    if (state.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<wicker::widgets::SliderAttachment> (state, parameterId, *this);
}

void InlineChipSlider::setLabel (const juce::String& text)
{
    label = text;
    setTitle (text);
    repaint();
}

void InlineChipSlider::setValueFormatter (std::function<juce::String (double)> newFormatter)
{
    // A null formatter restores the default text.
    formatter = newFormatter != nullptr ? std::move (newFormatter) : std::function<juce::String (double)> (defaultValueText);
    repaint();
}

void InlineChipSlider::setValueRole (theme::ColourRole role)
{
    valueRole = role;
    repaint();
}

void InlineChipSlider::setValueStyle (int textStyle)
{
    valueStyle = textStyle;
    repaint();
}

void InlineChipSlider::setDisplayMode (int mode)
{
    displayMode = mode;
    repaint();
}

void InlineChipSlider::setValueParser (ValueTextParser parser)
{
    valueParser = std::move (parser);
}

void InlineChipSlider::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    repaint();
    juce::Slider::mouseEnter (e);
}

void InlineChipSlider::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    // Both flags clear, so the chip is not left drawn as pressed after the pointer leaves.
    pressed = false;
    repaint();
    juce::Slider::mouseExit (e);
}

void InlineChipSlider::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    repaint();
    juce::Slider::mouseDown (e);
}

void InlineChipSlider::mouseUp (const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    juce::Slider::mouseUp (e);
}

void InlineChipSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // An unbound chip ignores double-clicks, and the base Slider's double-click handling is never
    // called.
    if (attachment == nullptr)
        return;

    inline_value_editor::Config config;
    config.text = formatter (getValue());
    config.font = wicker::typography::font (wicker::typography::TextStyle::value);
    config.justification = juce::Justification::centredRight;
    config.leftIndent = 8;
    // A callback that arrives after the slider is deleted does nothing.
    config.onCommit = [safe = juce::Component::SafePointer<InlineChipSlider> (this)] (const juce::String& text)
    {
        if (safe != nullptr)
            safe->commitText (text);
    };
    config.onCancel = [safe = juce::Component::SafePointer<InlineChipSlider> (this)]
    {
        if (safe != nullptr)
            safe->closeEditor();
    };

    // Any open editor is destroyed before a new one replaces it.
    inlineEditor.reset();
    inlineEditor = inline_value_editor::begin (*this, getLocalBounds(), std::move (config));
}

void InlineChipSlider::commitText (const juce::String& text)
{
    const auto parsed = valueParser != nullptr ? valueParser (text, getMinimum(), getMaximum())
                                               : parseValueText (text, getMinimum(), getMaximum());

    // Text that fails to parse closes the editor unchanged; parsed text that setValueAsGesture
    // rejects keeps it open.
    if (parsed.ok && ! setValueAsGesture (*this, parsed.value))
        return;

    closeEditor();
}

void InlineChipSlider::closeEditor()
{
    inlineEditor.reset();
    repaint();
}

void InlineChipSlider::paint (juce::Graphics& g)
{
    InlineChipSpec spec;
    spec.label = label;
    spec.value = formatter (getValue());
    spec.hovered = hovered;
    spec.pressed = pressed;
    spec.active = false;
    spec.focused = showsFocusOutline (*this);
    spec.enabled = isEnabled();
    spec.showSurface = true;
    spec.displayMode = displayMode;
    spec.indicator = 0;
    spec.valueTextStyle = valueStyle;

    // The role colours the value only while the chip is enabled; otherwise paintInlineChip picks
    // it by state.
    if (valueRole.has_value() && spec.enabled)
    {
        spec.valueColour = theme::current().colour (*valueRole);
        spec.hasValueColour = true;
    }
    paintInlineChip (g, getLocalBounds(), spec);
}
} // namespace wicker::widgets
