/*
 * Draws a juce::Button toggle as an inline chip: each paint packs the label, the text stateText
 * gives for the toggle state, and the hover, press, focus and enabled flags into an InlineChipSpec
 * for paintInlineChip. Clicks flip the state through the button itself, and attach can bind that
 * state to a parameter through a ButtonAttachment.
 */
#include "wicker/widgets/InlineChipToggle.h"

#include "wicker/theme/Theme.h"
#include "wicker/widgets/InlineChip.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace wicker::widgets
{
namespace
{
juce::String onOffText (bool on)
{
    return on ? "ON" : "OFF";
}
} // namespace

InlineChipToggle::InlineChipToggle (juce::String labelText)
    : juce::Button (labelText), label (std::move (labelText)), stateText (onOffText)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (label);
}

InlineChipToggle::~InlineChipToggle()
{
    // Drops the parameter binding before any other member is destroyed.
    attachment.reset();
}

void InlineChipToggle::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // The old binding goes first, so an unknown ID leaves the chip unbound rather than still on
    // its previous parameter.
    attachment.reset();

    // An unknown ID would leave the attachment dereferencing a null parameter; the chip stays unbound.
    if (state.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<wicker::widgets::ButtonAttachment> (state, parameterId, *this);
}

void InlineChipToggle::setValueRole (theme::ColourRole role)
{
    valueRole = role;
    repaint();
}

void InlineChipToggle::setValueStyle (int textStyle)
{
    valueStyle = textStyle;
    repaint();
}

void InlineChipToggle::setStateText (std::function<juce::String (bool)> newStateText)
{
    // An empty function restores the ON/OFF text, so paintButton can always call stateText.
    stateText = newStateText != nullptr ? std::move (newStateText) : std::function<juce::String (bool)> (onOffText);
    repaint();
}

void InlineChipToggle::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    InlineChipSpec spec;
    spec.label = label;
    spec.value = stateText (getToggleState());
    spec.hovered = shouldDrawButtonAsHighlighted;
    spec.pressed = shouldDrawButtonAsDown;
    spec.active = getToggleState();
    // Focus alone does not draw the outline; the keyboard must also have been the last thing used.
    spec.focused = showsFocusOutline (*this);
    spec.enabled = isEnabled();
    spec.showSurface = true;
    spec.displayMode = 0;
    spec.indicator = 1;
    spec.valueTextStyle = valueStyle;

    if (valueRole.has_value() && spec.enabled)
    {
        spec.valueColour = theme::current().colour (*valueRole);
        spec.hasValueColour = true;
    }
    paintInlineChip (g, getLocalBounds(), spec);
}
} // namespace wicker::widgets
