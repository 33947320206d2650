/*
 * Splits a row's bounds into the table's columns. The row is first inset by 16 px at the sides and
 * 8 px at the top and bottom. Fixed-width columns are then peeled from the left for the badge, dot
 * and name, with gaps between them. The clear column is taken from the right, and four target
 * columns fill what is left. Every take is clamped to the remaining width, so a narrow row yields
 * empty columns rather than negative ones.
 */
#include "ui/widgets/perform/MacroRowColumns.h"

namespace lantern::ui::widgets
{
namespace
{
juce::Rectangle<int> takeMacroColumn (juce::Rectangle<int>& area, int width)
{
    return area.removeFromLeft (juce::jmin (width, area.getWidth()));
}
} // namespace

MacroRowColumns macroRowColumns (juce::Rectangle<int> row)
{
    // A row 32 px wide or less gets a zero-width inner area rather than a negative one, and
    // likewise for a height of 16 px or less.
    const int w = row.getWidth() >= 33 ? row.getWidth() - 32 : 0;
    const int h = row.getHeight() >= 17 ? row.getHeight() - 16 : 0;
    auto inner = juce::Rectangle<int> (row.getX() + 16, row.getY() + 8, w, h);

    MacroRowColumns c;
    c.badge = takeMacroColumn (inner, 44);
    c.dot = takeMacroColumn (inner, 22);
    takeMacroColumn (inner, 16);
    c.name = takeMacroColumn (inner, 108);
    takeMacroColumn (inner, 8);

    c.clear = inner.removeFromRight (juce::jmin (44, inner.getWidth()));
    inner.removeFromRight (juce::jmin (8, inner.getWidth()));

    // Four equal columns fill the space, but never narrower than a 96 px control while it lasts.
    const int t = juce::jmax (96, (inner.getWidth() - 12) / 4);

    for (size_t k = 0; k < c.targets.size(); ++k)
    {
        if (k > 0)
            takeMacroColumn (inner, 4);

        c.targets[k] = takeMacroColumn (inner, t);
    }

    return c;
}
} // namespace lantern::ui::widgets
