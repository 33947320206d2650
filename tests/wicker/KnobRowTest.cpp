/*
 * Tests KnobRow layout: the width is split into equal slots separated by the gap, the last slot
 * takes the remainder, and each component is centred in its slot at the preset size, shrunk to
 * fit. setKnobs keeps at most eight entries, skips nulls and removes the children it replaces
 * without deleting them. setSpacing maps tokens to gap widths.
 */
#include "wicker/widgets/KnobRow.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace wicker;
using widgets::Knob;

TEST (KnobRow, EqualSlotsWithTheLastTakingTheRestAndKnobsCentred)
{
    widgets::KnobRow row (Knob::Size::standard);
    Knob a (Knob::Size::standard, false, false), b (Knob::Size::standard, false, false), c (Knob::Size::standard, false, false);
    row.setSize (320, 120);
    row.setKnobs ({ &a, &b, &c });

    // Slots 98, 98 and 100 px at x 0, 110 and 220.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (1, 10, 96, 100));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (111, 10, 96, 100));
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (222, 10, 96, 100));
    EXPECT_EQ (a.getParentComponent(), &row);
}

TEST (KnobRow, PresetSizeCapsEachComponentAndTheSlotShrinksIt)
{
    struct Case
    {
        Knob::Size size;
        int rowWidth, rowHeight;
        juce::Rectangle<int> first;
    };

    const Case cases[] = {
        { Knob::Size::compact, 200, 120, { 25, 12, 44, 96 } },  // slots 94 and 94
        { Knob::Size::large, 200, 120, { 0, 0, 94, 120 } },      // row lower than the preset
        { Knob::Size::tall, 100, 108, { 0, 0, 44, 108 } },       // slots 44 and 44
        { (Knob::Size) 7, 300, 100, { 24, 0, 96, 100 } },        // unknown presets read as standard
    };

    for (const auto& c : cases)
    {
        widgets::KnobRow row (c.size);
        juce::Component first, second;
        row.setSize (c.rowWidth, c.rowHeight);
        row.setKnobs ({ &first, &second });
        EXPECT_EQ (first.getBounds(), c.first) << (int) c.size;
    }
}

TEST (KnobRow, KeepsEightSkipsNullsAndReleasesReplacedKnobs)
{
    widgets::KnobRow row (Knob::Size::compact);
    std::array<juce::Component, 10> many;
    juce::Array<juce::Component*> list;

    for (auto& c : many)
        list.add (&c);

    list.set (2, nullptr);
    row.setSize (800, 100);
    row.setKnobs (list);
    // Of ten entries the first eight are kept; the null still takes a slot, so eight slots hold
    // seven children.
    EXPECT_EQ (row.getNumUsedSlots(), 8);
    EXPECT_EQ (row.getNumChildComponents(), 7);
    EXPECT_EQ (many[8].getParentComponent(), nullptr);

    row.setKnobs ({ &many[9] });
    EXPECT_EQ (row.getNumChildComponents(), 1);
    EXPECT_EQ (many[0].getParentComponent(), nullptr) << "removed, not deleted";
}

TEST (KnobRow, SpacingTokens)
{
    widgets::KnobRow row (Knob::Size::standard);
    EXPECT_EQ (row.getGap(), 12);

    // Pairs of token and expected gap: unknown tokens 0 and 9 give 0, and the row starts with a
    // gap of 12.
    const std::pair<int, int> tokens[] = { { 1, 4 }, { 2, 8 }, { 6, 8 }, { 3, 12 }, { 7, 12 }, { 4, 16 }, { 5, 24 }, { 9, 0 }, { 0, 0 } };

    for (auto [token, gap] : tokens)
    {
        row.setSpacing (token);
        EXPECT_EQ (row.getGap(), gap) << token;
    }
}
} // namespace
