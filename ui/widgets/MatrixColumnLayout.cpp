/*
 * Splits one matrix row into seven columns. Slot, source and destination are cut from the left,
 * then clear, curve and mode from the right, each followed by an 8 px gap, and depth takes
 * whatever is left in the middle.
 */
#include "ui/widgets/MatrixColumnLayout.h"

namespace lantern::ui::widgets
{
namespace
{
constexpr int sideInset = 16;
constexpr int gap = 8;

juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width)
{
    // Each cut is clamped to the remaining width, so on a narrow row the later columns shrink
    // toward zero instead of overlapping.
    auto column = area.removeFromLeft (juce::jmin (width, area.getWidth()));
    area.removeFromLeft (juce::jmin (gap, area.getWidth()));
    return column;
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width)
{
    auto column = area.removeFromRight (juce::jmin (width, area.getWidth()));
    area.removeFromRight (juce::jmin (gap, area.getWidth()));
    return column;
}
} // namespace

MatrixColumns matrixColumnLayout (juce::Rectangle<int> row)
{
    // A row 32 px wide or narrower gets a zero-width inner area, so every column comes out empty.
    const int innerWidth = row.getWidth() > 2 * sideInset ? row.getWidth() - 2 * sideInset : 0;
    auto inner = juce::Rectangle<int> (row.getX() + sideInset, row.getY(), innerWidth, row.getHeight());

    MatrixColumns c;
    c.slot = takeLeft (inner, 44);
    c.source = takeLeft (inner, 96);
    c.destination = takeLeft (inner, 148);
    c.clear = takeRight (inner, 44);
    c.curve = takeRight (inner, 88);
    c.mode = takeRight (inner, 152);
    c.depth = inner;
    return c;
}
} // namespace lantern::ui::widgets
