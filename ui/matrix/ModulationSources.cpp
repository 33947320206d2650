/*
 * Holds the editor's fixed table of modulation sources and the lookups over it. An id, as carried
 * by a chip's drag payload, resolves to a row by linear search, and a row's index then picks a
 * palette colour.
 */
#include "ui/matrix/ModulationSources.h"

#include "ui/theme/Palette.h"

namespace lantern::ui::matrix
{
// The index column repeats each row's position, 0 to 16, so row->index and array position agree;
// inserting a row means renumbering every row after it.
const std::array<ModulationSourceInfo, numModulationSources> modulationSources { {
    { 0, "off", "OFF", "OFF", "OFF", "OFF" },
    { 1, "velocity", "Velocity", "VEL", "VEL", "Velocity" },
    { 2, "key", "Key", "KEY", "KEY", "Key" },
    { 3, "modwheel", "Mod wheel", "MWHL", "MWHL", "Wheel" },
    { 4, "aftertouch", "Aftertouch", "AT", "AT", "After" },
    { 5, "lfo1", "LFO 1", "LFO 1", "LFO1", "LFO 1" },
    { 6, "dcw1Env", "DCW env osc 1", "DCW 1", "DCW1 ENV", "DCW 1" },
    { 7, "dcw2Env", "DCW env osc 2", "DCW 2", "DCW2 ENV", "DCW 2" },
    { 8, "filterEnv", "Filter env", "FENV", "FILTER ENV", "Filter" },
    { 9, "ampEnv", "Amp env", "AENV", "AMP ENV", "Amp" },
    { 10, "noteRandom", "Note random", "NRND", "NOTE RND", "Random" },
    { 11, "smoothRandom", "Smooth random", "SRND", "SMOOTH RND", "Smooth" },
    { 12, "beatPhase", "Beat phase", "BEAT", "BEAT", "Beat" },
    { 13, "macro1", "Macro 1", "M1", "M1", "M1" },
    { 14, "macro2", "Macro 2", "M2", "M2", "M2" },
    { 15, "macro3", "Macro 3", "M3", "M3", "M3" },
    { 16, "macro4", "Macro 4", "M4", "M4", "M4" },
} };

// Scans all 17 rows and returns the first exact match; an unknown or empty id gives null.
const ModulationSourceInfo* findModulationSource (const juce::String& id)
{
    for (const auto& row : modulationSources)
        if (id == row.id)
            return &row;

    return nullptr;
}

juce::Colour sourceColour (int source)
{
    namespace p = palette;

    // Only seven source colours exist, so the later sources borrow one each.
    switch (source)
    {
        // Sources share colours by these case lists: 9 (amp env) takes the velocity colour and 12
        // (beat phase) the LFO 1 colour, while macros 13..16 take accents instead.
        case 1: case 9:   return p::sourceVelocity;
        case 2: case 8:   return p::sourceKey;
        case 3: case 11:  return p::sourceModwheel;
        case 4: case 10:  return p::sourceAftertouch;
        case 5: case 12:  return p::sourceLfo1;
        case 6:           return p::sourceDcw1;
        case 7:           return p::sourceDcw2;
        case 13:          return p::accentEmber;
        case 14:          return p::accentModRing;
        case 15:          return p::accentDisplay;
        case 16:          return p::accentLive;
        // Source 0, negative numbers and anything above 16 land here.
        default:          return p::accentModRing;
    }
}

// An unknown id gets the primary accent, unlike source 0, which sourceColour maps to the ring
// accent.
juce::Colour sourceColourForId (const juce::String& id)
{
    if (const auto* row = findModulationSource (id))
        return sourceColour (row->index);

    return palette::accentPrimary;
}
} // namespace lantern::ui::matrix
