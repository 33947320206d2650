#pragma once

#include "wicker/widgets/Knob.h"

#include <functional>
#include <memory>
#include <vector>

namespace lantern::ui::widgets
{
// A compact knob as the Sound page's cards use it: label, value text and, when given, a tooltip
// and the values it rests on.
std::unique_ptr<wicker::widgets::Knob> makeCompactKnob (const juce::String& label, std::function<juce::String (double)> format,
                                                        const juce::String& tooltip = {}, std::vector<double> detents = {});
} // namespace lantern::ui::widgets
