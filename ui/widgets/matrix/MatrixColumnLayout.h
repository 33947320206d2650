#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lantern::ui::widgets
{
// The columns of one Matrix-page row, shared by the rows and the page's column headers so that
// headers and controls line up. Every column spans the row's full height.
struct MatrixColumns
{
    juce::Rectangle<int> slot, source, destination, depth, mode, curve, clear;
};

// Fixed columns from the left (slot, source, destination) and from the right (clear, curve, mode);
// depth takes what is left between them, at least 96 px: in a narrower row the fixed columns
// shrink in proportion, and in a row too narrow even for that they shrink to what remains.
MatrixColumns matrixColumnLayout (juce::Rectangle<int> row);
} // namespace lantern::ui::widgets
