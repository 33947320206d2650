/*
 * Lays out and paints the macro table: a header strip of at most 22 px with three column titles,
 * then four MacroRow children stacked below it. The constructor makes and owns one row for each
 * macro index from 0 to 3. refresh only forwards to each row. paint draws the titles into the
 * boxes headerAreas returns, and any title whose box comes out empty is skipped.
 */
#include "ui/widgets/perform/MacroAssignmentInspector.h"

#include "ui/StyledText.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/perform/MacroRowColumns.h"

namespace lantern::ui::widgets
{
namespace
{
// The union of the non-empty rectangles; empty when all are.
juce::Rectangle<int> unionOfNonEmpty (std::initializer_list<juce::Rectangle<int>> areas)
{
    // Empty rectangles are skipped, so a collapsed column never widens the result, and the first
    // non-empty one is taken as it stands.
    juce::Rectangle<int> result;

    for (const auto& r : areas)
        if (! r.isEmpty())
            result = result.isEmpty() ? r : result.getUnion (r);

    return result;
}
} // namespace

MacroAssignmentInspector::MacroAssignmentInspector (LanternAudioProcessor& processor)
{
    for (int i = 0; i < 4; ++i)
    {
        rows[(size_t) i] = std::make_unique<MacroRow> (processor, i);
        addAndMakeVisible (*rows[(size_t) i]);
    }
}

MacroAssignmentInspector::~MacroAssignmentInspector() = default;

void MacroAssignmentInspector::refresh()
{
    for (auto& row : rows)
        if (row != nullptr)
            row->refresh();
}

std::array<juce::Rectangle<int>, 3> MacroAssignmentInspector::headerAreas() const
{
    // The header strip is 22 px tall, or the whole height when the component is shorter.
    const auto strip = getLocalBounds().withHeight (juce::jmin (22, getHeight()));
    const auto columns = macroRowColumns (strip);
    // MACRO covers the badge and the dot, and TARGETS runs from the first target column to the
    // last.
    return { unionOfNonEmpty ({ columns.badge, columns.dot }),
             columns.name,
             unionOfNonEmpty ({ columns.targets.front(), columns.targets.back() }) };
}

void MacroAssignmentInspector::paint (juce::Graphics& g)
{
    const auto areas = headerAreas();
    const char* const titles[] = { "MACRO", "NAME", "TARGETS" };
    g.setFont (smallTextFont());
    g.setColour (palette::textTertiary);

    for (size_t i = 0; i < areas.size(); ++i)
        if (! areas[i].isEmpty())
            g.drawText (titles[i], areas[i].toFloat(), juce::Justification::centredLeft, true);
}

void MacroAssignmentInspector::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (juce::jmin (22, area.getHeight()));

    // The 8 px gap under the header is taken only when more than 8 px remain, so a very short
    // inspector keeps its space for rows.
    if (area.getHeight() > 8)
        area.removeFromTop (8);

    auto block = area.removeFromTop (juce::jmin (252, area.getHeight()));
    // Four rows share the block minus 12 px for the three 4 px gaps: a full 252 px block gives
    // (252 - 12) / 4 = 60 px per row.
    const auto rowHeight = juce::jmax (0, (block.getHeight() - 12) / 4);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // The first three rows are cut from the top and the last row gets whatever is left, so
        // rounding leftovers land there: a 250 px block gives rows of 59, 59, 59 and 61.
        const auto bounds = i < 3 ? block.removeFromTop (juce::jmin (rowHeight, block.getHeight())) : block;

        if (rows[i] != nullptr)
            rows[i]->setBounds (bounds);

        if (i < 3)
            block.removeFromTop (juce::jmin (4, block.getHeight()));
    }
}
} // namespace lantern::ui::widgets
