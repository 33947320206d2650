#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace lantern::ui::widgets
{
// The columns of one line of the macro assignment table, shared by the rows and the table's
// column headers. Every column spans the row's inner height.
struct MacroRowColumns
{
    juce::Rectangle<int> badge, dot, name;
    std::array<juce::Rectangle<int>, 4> targets;
    juce::Rectangle<int> clear;
};

MacroRowColumns macroRowColumns (juce::Rectangle<int> row);
} // namespace lantern::ui::widgets
