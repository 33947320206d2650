/*
 * Checks the table that maps a matrix source index to an id, labels and colours. Its rows must
 * line up one for one with the slot source choice names, and lookup by id must match exactly.
 * Colours must be read from the palette at each call rather than captured once. Both the
 * index-based and the id-based colour functions are covered, including values outside the table.
 */
#include "processor/ChoiceLists.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace lantern::ui::matrix;
namespace palette = lantern::ui::palette;

TEST (ModulationSources, RowsFollowTheSlotSourceChoicesAndAreFoundByExactId)
{
    // Row position is the source index the matrix stores, so the table must match the choice list.
    ASSERT_EQ ((int) modulationSources.size(), modSourceNames.size());

    for (const auto& row : modulationSources)
    {
        // Each row's stored index must equal its position in the array.
        EXPECT_EQ (&row - modulationSources.data(), row.index);
        EXPECT_EQ (findModulationSource (row.id), &row) << row.id;
    }

    // Case, spacing, a display name, the empty id and a macro past the last one all miss.
    for (const auto* missing : { "LFO1", "lfo 1", "Velocity", "", "macro5", " off" })
        EXPECT_EQ (findModulationSource (missing), nullptr) << missing;

    // Each row has five label forms besides its id, and the cases pin each one for several
    // sources.
    struct Case { const char* id; int index; const char* display; const char* shortLabel; const char* upper; const char* chip; };
    const Case cases[] = {
        { "off", 0, "OFF", "OFF", "OFF", "OFF" },
        { "modwheel", 3, "Mod wheel", "MWHL", "MWHL", "Wheel" },
        { "lfo1", 5, "LFO 1", "LFO 1", "LFO1", "LFO 1" },
        { "dcw2Env", 7, "DCW env osc 2", "DCW 2", "DCW2 ENV", "DCW 2" },
        { "smoothRandom", 11, "Smooth random", "SRND", "SMOOTH RND", "Smooth" },
        { "macro4", 16, "Macro 4", "M4", "M4", "M4" },
    };

    for (const auto& c : cases)
    {
        const auto* row = findModulationSource (c.id);
        ASSERT_NE (row, nullptr) << c.id;
        EXPECT_EQ (row->index, c.index);
        EXPECT_STREQ (row->displayName, c.display);
        EXPECT_STREQ (row->shortLabel, c.shortLabel);
        EXPECT_STREQ (row->upperLabel, c.upper);
        EXPECT_STREQ (row->chipLabel, c.chip);
    }
}

TEST (ModulationSources, ColoursComeFromTheLivePalette)
{
    struct Case { int source; juce::Colour* colour; };
    // Several indexes share one palette entry. Index 0, 17 and −1 all fall back to the mod ring
    // accent.
    const Case cases[] = {
        { 1, &palette::sourceVelocity }, { 9, &palette::sourceVelocity },
        { 2, &palette::sourceKey }, { 8, &palette::sourceKey },
        { 3, &palette::sourceModwheel }, { 11, &palette::sourceModwheel },
        { 4, &palette::sourceAftertouch }, { 10, &palette::sourceAftertouch },
        { 5, &palette::sourceLfo1 }, { 12, &palette::sourceLfo1 },
        { 6, &palette::sourceDcw1 }, { 7, &palette::sourceDcw2 },
        { 13, &palette::accentEmber }, { 14, &palette::accentModRing },
        { 15, &palette::accentDisplay }, { 16, &palette::accentLive },
        { 0, &palette::accentModRing }, { 17, &palette::accentModRing }, { -1, &palette::accentModRing },
    };

    for (const auto& c : cases)
    {
        // Recolour the entry so that a colour captured once, or a neighbour's, cannot pass.
        const auto saved = *c.colour;
        *c.colour = juce::Colour (0xff123456);
        // The new colour must show up at once, which fails if the function returns a stored copy
        // or reads a neighbouring entry.
        EXPECT_EQ (sourceColour (c.source), juce::Colour (0xff123456)) << c.source;
        *c.colour = saved;
        EXPECT_EQ (sourceColour (c.source), saved) << c.source;
    }
}

TEST (ModulationSources, ChipColourByIdFallsBackToThePrimaryAccent)
{
    EXPECT_EQ (sourceColourForId ("lfo1"), palette::sourceLfo1);
    EXPECT_EQ (sourceColourForId ("macro1"), palette::accentEmber);
    EXPECT_EQ (sourceColourForId ("off"), palette::accentModRing);
    // Id lookup is exact here too, so any unknown id, including the empty one, gets the primary
    // accent.
    EXPECT_EQ (sourceColourForId ("LFO1"), palette::accentPrimary);
    EXPECT_EQ (sourceColourForId ({}), palette::accentPrimary);
}
} // namespace
