#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace lantern::ui::matrix
{
// One modulation source as the editor names it. Row order is the engine's source order and the
// choice order of every slot's source parameter, so a row's position is its source index.
struct ModulationSourceInfo
{
    int index;
    const char* id;            // drag payload of source chips
    const char* displayName;   // "Modulate from" menus and modulation tooltips
    const char* shortLabel;    // routing-row chips
    const char* upperLabel;    // the preset browser's route list
    const char* chipLabel;     // footer chips
};

constexpr int numModulationSources = 17;

extern const std::array<ModulationSourceInfo, numModulationSources> modulationSources;

// The row whose id equals the text exactly (case-sensitive), or null.
const ModulationSourceInfo* findModulationSource (const juce::String& id);

// A source's colour from the live palette, so it follows theme changes. Sources outside the table
// (and 0, off) take the modulation-ring accent.
juce::Colour sourceColour (int source);

// A source chip's colour: its source's colour, or the primary accent for an id not in the table.
juce::Colour sourceColourForId (const juce::String& id);
} // namespace lantern::ui::matrix
