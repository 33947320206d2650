/*
 * Checks the choice lists and tables that stored parameter values index into, and the mapping from
 * parameter ids to modulation destinations. A saved choice value is a position in one of these
 * lists, so the tests pin each list's size and the entries at positions that states depend on.
 * They also check that each info table lines up row for row with its list. Against the real
 * parameter layout, every destination except 0, 3 and 7 must have exactly one parameter.
 */
#include "processor/ChoiceLists.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <set>

TEST (ChoiceLists, SizesAndTheEntriesThatStoredIndicesDependOn)
{
    using namespace lantern::dsp;
    // The list is held by pointer so lists of different lengths fit one array; size is the
    // expected count, and index with text is one entry a stored value resolves to.
    struct Case { const juce::StringArray* list; int size; int index; const char* text; };
    // A list appears more than once to pin several positions: modDestinationNames has 59 entries,
    // so 58 ("osc2 fine") is its last, with "amp" at 3 and "pitch" at 7.
    const Case cases[] = {
        { &waveformIds, numWaveforms, 8, "pwm" },    { &waveformIds, numWaveforms, 9, "respulse" },
        { &oscMixModeNames, 2, 1, "ring" },          { &detuneModeNames, 2, 1, "hz" },
        { &oscRelationNames, 3, 2, "follow" },       { &subModeNames, 2, 1, "pd" },
        { &subOctaveNames, 5, 1, "-1" },             { &subRoutingNames, 2, 1, "clean post" },
        { &noiseColourNames, 3, 2, "brown" },        { &driveModeNames, numDriveModes, 2, "fold" },
        { &drivePositionNames, 2, 1, "post filter" }, { &feedbackPositionNames, 2, 0, "pre drive" },
        { &filterModelNames, numFilterModels, 3, "phase" }, { &phaseModeNames, 3, 2, "per" },
        { &stereoModeNames, 2, 1, "mono" },          { &octaveNames, 5, 2, "0" },
        { &lfoShapeNames, numLfoShapes, 3, "s&h" },  { &lfoSyncNames, 2, 1, "sync" },
        { &lfoRetrigNames, 2, 1, "retrig" },         { &bandDriveModeNames, numDriveModes + 1, 0, "follow" },
        { &modFxModeNames, 3, 2, "phaser" },         { &delayModeNames, 2, 1, "ping-pong" },
        { &ditherNames, 2, 1, "tpdf" },              { &noteNames, 12, 11, "b" },
        { &scaleNames, 12, 3, "harm minor" },        { &scaleNames, 12, 11, "blues" },
        { &performModeNames, 3, 2, "arp" },          { &holdReleaseNames, 3, 1, "finish loop" },
        { &syncDivisionNames, 7, 4, "1/16" },        { &syncDivisionNames, 7, 6, "1/32" },
        { &arpModeNames, 5, 4, "as played" },        { &matrixModeNames, 4, 3, "abs" },
        { &matrixCurveNames, 2, 1, "exp" },          { &modSourceNames, 17, 8, "filter env" },
        { &modSourceNames, 17, 16, "macro 4" },      { &modDestinationNames, 59, 15, "filter env" },
        { &modDestinationNames, 59, 3, "amp" },      { &modDestinationNames, 59, 7, "pitch" },
        { &modDestinationNames, 59, 58, "osc2 fine" },
    };

    for (const auto& c : cases)
    {
        // The text is streamed so a size failure names the case.
        EXPECT_EQ (c.list->size(), c.size) << c.text;
        // juce::StringArray's operator[] gives an empty string for an index past the end, so a
        // too-short list fails this comparison instead of reading out of bounds.
        EXPECT_EQ ((*c.list)[c.index], juce::String (c.text));
    }

    // Band modes are the drive modes behind "follow".
    for (int i = 1; i < bandDriveModeNames.size(); ++i)
        EXPECT_EQ (bandDriveModeNames[i], driveModeNames[i - 1]);

    // Both lists have five entries, and the sub's octave choices must match the main octave
    // choices in content and order.
    EXPECT_EQ (subOctaveNames, octaveNames);
}

// Each table names its parameter's choices in value order, with short capitals for the knobs.
template <typename Value, std::size_t size>
void expectTableNamesItsChoices (const std::array<ChoiceInfo<Value>, size>& table, const juce::StringArray& choices,
                                 int longestLabel)
{
    // ASSERT returns from this helper only, and it stops the loop before it reads choices past
    // their end.
    ASSERT_EQ ((size_t) choices.size(), size);

    for (size_t i = 0; i < size; ++i)
    {
        const auto& row = table[i];
        // A row's value must equal its position, so a table can be indexed directly by a
        // parameter's stored value.
        EXPECT_EQ ((size_t) row.value, i) << row.id;
        EXPECT_EQ (choices[(int) i], juce::String (row.id));
        // The limit comes from the caller: 4 characters for waveforms and LFO shapes, 6 for filter
        // models and drive modes.
        EXPECT_LE (juce::String (row.shortLabel).length(), longestLabel) << row.id;
        EXPECT_EQ (juce::String (row.shortLabel), juce::String (row.shortLabel).toUpperCase()) << row.id;
        EXPECT_GT (juce::String (row.longName).length(), 0) << row.id;
    }
}

TEST (ChoiceLists, EachTableNamesItsChoicesInValueOrder)
{
    expectTableNamesItsChoices (waveformTable, waveformIds, 4);
    expectTableNamesItsChoices (filterModelTable, filterModelNames, 6);
    expectTableNamesItsChoices (driveModeTable, driveModeNames, 6);
    expectTableNamesItsChoices (lfoShapeTable, lfoShapeNames, 4);

    EXPECT_STREQ (waveformTable[3].longName, "Short pulse");
    EXPECT_STREQ (waveformTable[7].shortLabel, "RTRP");
    EXPECT_STREQ (waveformTable[8].longName, "Pulse-width modulation");

    // Negative values, numWaveforms (one past the last position) and far larger values all fall
    // back to the row whose id is "saw".
    for (int outside : { -1, lantern::dsp::numWaveforms, 1000 })
        EXPECT_STREQ (waveformInfoFor (outside).id, "saw") << outside;

    EXPECT_STREQ (waveformInfoFor (9).longName, "Resonant pulse");
}

TEST (ChoiceLists, ModDestinationIndexForMapsParameterIds)
{
    // Maps each id to the destination index modDestinationIndexFor should return; 0 is returned
    // for every id that is not a destination.
    struct Case { const char* id; int destination; };
    const Case cases[] = {
        { "filterCutoff", 1 }, { "drive", 2 },         { "osc1DcwDepth", 4 },   { "subLevel", 6 },
        { "osc2PhaseOffset", 12 }, { "outputGain", 19 }, { "osc2PulseWidth", 22 }, { "postEqNotchHz", 34 },
        { "osc1DcwAttack", 35 }, { "osc2DcwRelease", 42 }, { "ampAttack", 43 }, { "filterAttack", 47 },
        { "filterRelease", 50 }, { "macro1Value", 51 }, { "macro4Value", 54 }, { "osc1Semitone", 55 },
        { "osc2Fine", 58 },
        // Not destinations: choices, wrong case, matrix depths, nothing at all.
        { "osc1Wave", 0 }, { "FilterCutoff", 0 }, { "filterCutoff ", 0 }, { "mod1Target1Depth", 0 }, { "", 0 },
    };

    // The match is exact: "FilterCutoff" and "filterCutoff " with a trailing space both give 0.
    for (const auto& c : cases)
        EXPECT_EQ (modDestinationIndexFor (c.id), c.destination) << c.id;
}

TEST (ChoiceLists, EveryDestinationButOffAmpAndPitchHasExactlyOneParameter)
{
    // The ids come from the layout the processor builds, so a table row naming a removed or
    // renamed parameter fails here.
    const auto parameters = createParameterList();
    std::set<juce::String> ids;
    for (const auto& p : parameters)
        ids.insert (p->getParameterID());

    std::multiset<int> destinations;
    for (const auto& row : modDestinationTable)
    {
        EXPECT_TRUE (ids.count (row.parameterId) == 1) << row.parameterId << " is no parameter";
        // The multiset counts how many rows share each destination, which catches both duplicate
        // rows and destinations with no row.
        destinations.insert (row.destination);
    }

    // Destinations 0, 3 ("amp") and 7 ("pitch") must have no row; every other index must have
    // exactly one.
    for (int d = 0; d < modDestinationNames.size(); ++d)
        EXPECT_EQ ((int) destinations.count (d), (d == 0 || d == 3 || d == 7) ? 0 : 1) << modDestinationNames[d];

    // Walking the whole layout: no parameter maps to amp (3) or pitch (7), none past the list.
    for (const auto& id : ids)
    {
        // This is the reverse direction: an id outside the table maps to 0, which passes both
        // checks.
        const auto d = modDestinationIndexFor (id);
        EXPECT_TRUE (d != 3 && d != 7) << id;
        EXPECT_TRUE (juce::isPositiveAndBelow (d, modDestinationNames.size())) << id;
    }
}
