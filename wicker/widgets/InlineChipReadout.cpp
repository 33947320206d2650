/*
 * Shows a label and value through paintInlineChip with no surface and no indicator, so all width
 * past the padding goes to text. Setters store and repaint; the value colour is resolved only when
 * painting.
 */
#include "wicker/widgets/InlineChipReadout.h"

#include "wicker/widgets/InlineChip.h"

namespace wicker::widgets
{
InlineChipReadout::InlineChipReadout (juce::String text)
    : label (std::move (text))
{
    // Clicks pass through to whatever lies underneath.
    setInterceptsMouseClicks (false, false);
}

InlineChipReadout::~InlineChipReadout() = default;

void InlineChipReadout::setLabel (const juce::String& text)
{
    label = text;
    repaint();
}

void InlineChipReadout::setValueText (const juce::String& text)
{
    valueText = text;
    repaint();
}

void InlineChipReadout::setValueColour (juce::Colour colour)
{
    valueColour = colour;
    hasValueColour = true;
    repaint();
}

void InlineChipReadout::setValueRole (theme::ColourRole role)
{
    valueRole = role;
    hasValueColour = false;
    repaint();
}

void InlineChipReadout::setValueStyle (int textStyle)
{
    valueStyle = textStyle;
    repaint();
}

void InlineChipReadout::paint (juce::Graphics& g)
{
    InlineChipSpec spec;
    spec.label = label;
    spec.value = valueText;
    spec.enabled = true;
    spec.showSurface = false;
    spec.displayMode = 0;
    spec.indicator = 2;
    spec.valueTextStyle = valueStyle;
    // An explicit colour wins; a role is read from the current theme at paint; with neither,
    // hasValueColour stays false and paintInlineChip draws the value in text.primary.
    spec.valueColour = hasValueColour || ! valueRole.has_value() ? valueColour : theme::current().colour (*valueRole);
    spec.hasValueColour = hasValueColour || valueRole.has_value();
    paintInlineChip (g, getLocalBounds(), spec);
}
} // namespace wicker::widgets
