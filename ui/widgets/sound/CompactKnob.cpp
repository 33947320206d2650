/*
 * Builds a compact knob with its label and value formatter, adds detents and a tooltip only when
 * they are given, and hands ownership to the caller.
 */
#include "ui/widgets/sound/CompactKnob.h"

namespace lantern::ui::widgets
{
std::unique_ptr<wicker::widgets::Knob> makeCompactKnob (const juce::String& label, std::function<juce::String (double)> format,
                                                        const juce::String& tooltip, std::vector<double> detents)
{
    auto knob = std::make_unique<wicker::widgets::Knob> (wicker::widgets::Knob::Size::compact, false, false);
    knob->setLabel (label);

    // An empty detent list leaves the knob's own detent setting untouched.
    if (! detents.empty())
        knob->setDetents (std::move (detents));

    knob->setValueFormatter (std::move (format));

    if (tooltip.isNotEmpty())
        knob->setTooltip (tooltip);

    return knob;
}
} // namespace lantern::ui::widgets
