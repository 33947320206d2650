/*
 * Paints a summary card for one matrix slot, using a Summary that it builds from the parameters at
 * every paint. For an active slot the summary holds the source and Target 1 destination texts, the
 * depth as a percentage, and the mode and curve. Partial and empty slots get placeholder texts and
 * a disabled dot. setSlot clamps the slot and repaints only on a change, and the owning page
 * repaints the inspector when the parameters change.
 */
#include "ui/widgets/matrix/MatrixSlotInspector.h"

#include "ui/StyledText.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/matrix/RoutingRow.h"
#include "wicker/typography/Typography.h"

namespace lantern::ui::widgets
{
namespace
{
// The item text of a choice parameter, or the fallback when it is missing or its index lies
// outside its items.
juce::String choiceTextOr (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& fallback)
{
    // The cast gives null both for a missing id and for a parameter that is not a choice.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id));

    if (choice == nullptr)
        return fallback;

    const auto index = choice->getIndex();
    // isPositiveAndBelow rejects negative indices as well as indices at or past the item count.
    return juce::isPositiveAndBelow (index, choice->choices.size()) ? choice->choices[index] : fallback;
}

void drawText (juce::Graphics& g, TextStyle style, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour)
{
    drawStyledText (g, style, text, area.toFloat(), colour, juce::Justification::centredLeft);
}
} // namespace

// The slot is clamped here as in setSlot, so it is always between 1 and 8.
MatrixSlotInspector::MatrixSlotInspector (juce::AudioProcessorValueTreeState& state, int slotToShow)
    : valueTreeState (state),
      slot (juce::jlimit (1, 8, slotToShow))
{
}

MatrixSlotInspector::~MatrixSlotInspector() = default;

void MatrixSlotInspector::setSlot (int newSlot)
{
    newSlot = juce::jlimit (1, 8, newSlot);

    // No repaint when the clamped slot is unchanged, for example setSlot(12) while already on slot
    // 8.
    if (newSlot == slot)
        return;

    slot = newSlot;
    repaint();
}

MatrixSlotInspector::Summary MatrixSlotInspector::summary() const
{
    auto& state = valueTreeState;
    const auto s = juce::String (slot);
    const auto source = choiceTextOr (state, slotSourceParamId (slot), "OFF");
    // Only Target 1's destination is shown, whatever the other seven targets hold.
    const auto destination = choiceTextOr (state, targetDestParamId (slot, 1), "OFF");

    Summary result;
    result.state = RoutingRow::slotState (state, slot);

    if (result.state == RoutingRow::active)
    {
        auto* depth = state.getRawParameterValue (targetDepthParamId (slot, 1));
        result.route = source + " -> " + destination;
        // The sign is dropped and the value rounded: a raw -0.375 becomes 0.375, then 37.5, then
        // "38%". A missing parameter gives "0%".
        result.depth = juce::String (juce::roundToInt (std::abs (depth != nullptr ? depth->load() : 0.0f) * 100.0f)) + "%";
        // "+" and "LIN" are shown when the mode or curve parameter is missing or out of range.
        result.mode = choiceTextOr (state, "matrix" + s + "Mode", "+");
        result.curve = choiceTextOr (state, "matrix" + s + "Curve", "LIN");
        // The source index is clamped to at least 0 before the colour is looked up.
        result.dot = matrix::sourceColour (juce::jmax (0, choiceParameterIndex (state, slotSourceParamId (slot))));
    }
    else
    {
        // A partial slot reads "INCOMPLETE ROUTE" and an empty slot "NO ROUTE SELECTED"; both use
        // "--" for the three values.
        result.route = result.state == RoutingRow::partial ? "INCOMPLETE ROUTE" : "NO ROUTE SELECTED";
        result.depth = result.mode = result.curve = "--";
        result.dot = palette::textDisabled;
    }

    return result;
}

void MatrixSlotInspector::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette::bgSurface.withAlpha (0.72f));
    g.fillRoundedRectangle (bounds, 2.0f);
    g.setColour (palette::borderHair.withAlpha (0.72f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 2.0f, 1.0f);

    const auto info = summary();
    // Vertical layout: a 16 px inset, a 22 px caption, an 8 px gap if there is room, a 44 px route
    // line, then a 22 px row of values.
    auto content = getLocalBounds().reduced (16);

    // %02d pads the slot number, so slot 3 reads "SELECTED ROUTE 03".
    drawText (g, TextStyle::chip, juce::String::formatted ("SELECTED ROUTE %02d", slot), content.removeFromTop (22), palette::textTertiary);

    if (content.getHeight() > 8)
        content.removeFromTop (8);

    auto routeLine = content.removeFromTop (44);
    const auto dotArea = routeLine.removeFromLeft (8);
    g.setColour (info.dot);
    // The 8 × 8 dot is centred vertically in the 44 px route line.
    g.fillEllipse (dotArea.withSizeKeepingCentre (8, 8).toFloat());
    routeLine.removeFromLeft (8);

    const auto routeColour = info.state == RoutingRow::active    ? palette::textPrimary
                             : info.state == RoutingRow::partial ? palette::textSecondary
                                                                 : palette::textDisabled;
    drawText (g, TextStyle::overline, info.route, routeLine, routeColour);

    auto values = content.removeFromTop (22);
    // The pointers refer to the strings in info, which lives until the end of paint.
    const std::pair<const char*, const juce::String*> cells[] = { { "DEPTH", &info.depth }, { "MODE", &info.mode }, { "CURVE", &info.curve } };

    for (const auto& [label, value] : cells)
    {
        // Each cell is 96 px: a 44 px label and a 52 px value, followed by an 8 px gap. The three
        // cells need 304 px.
        auto cell = values.removeFromLeft (96);
        drawText (g, TextStyle::chip, label, cell.removeFromLeft (44), palette::textTertiary);
        // Mode and curve are choices, shown in capitals like every choice; the depth keeps its unit.
        drawText (g, TextStyle::value, wicker::typography::upperCaseKeepingUnits (*value), cell, palette::textSecondary);
        values.removeFromLeft (juce::jmin (8, values.getWidth()));
    }
}
} // namespace lantern::ui::widgets
