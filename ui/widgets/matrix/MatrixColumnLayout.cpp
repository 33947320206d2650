#include "ui/widgets/matrix/MatrixColumnLayout.h"

namespace lantern::ui::widgets
{
namespace
{
constexpr int sideInset = 16;
constexpr int layoutGap = 8;
constexpr int minDepthWidth = 96;

juce::Rectangle<int> takeColumnLeft (juce::Rectangle<int>& area, int width)
{
    auto column = area.removeFromLeft (juce::jmin (width, area.getWidth()));
    area.removeFromLeft (juce::jmin (layoutGap, area.getWidth()));
    return column;
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width)
{
    auto column = area.removeFromRight (juce::jmin (width, area.getWidth()));
    area.removeFromRight (juce::jmin (layoutGap, area.getWidth()));
    return column;
}
} // namespace

MatrixColumns matrixColumnLayout (juce::Rectangle<int> row)
{
    const int innerWidth = row.getWidth() > 2 * sideInset ? row.getWidth() - 2 * sideInset : 0;
    auto inner = juce::Rectangle<int> (row.getX() + sideInset, row.getY(), innerWidth, row.getHeight());

    // Depth keeps at least its bar's shortest track; in a row too narrow for that and the fixed
    // columns, the fixed columns give up width in proportion to their nominal widths.
    int widths[] { 44, 96, 148, 44, 88, 152 }; // slot, source, destination, clear, curve, mode
    const int nominal = 572;
    const int fixedRoom = innerWidth - 6 * layoutGap - minDepthWidth;

    if (fixedRoom < nominal)
        for (auto& w : widths)
            w = juce::jmax (0, fixedRoom) * w / nominal;

    MatrixColumns c;
    c.slot = takeColumnLeft (inner, widths[0]);
    c.source = takeColumnLeft (inner, widths[1]);
    c.destination = takeColumnLeft (inner, widths[2]);
    c.clear = takeRight (inner, widths[3]);
    c.curve = takeRight (inner, widths[4]);
    c.mode = takeRight (inner, widths[5]);
    c.depth = inner;
    return c;
}
} // namespace lantern::ui::widgets
