#pragma once

#include "dsp/DspTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <vector>

// The fixed vocabulary of the choice parameters. A choice parameter stores the index of its
// choice, so the order of every list is part of the state and preset format and matches the
// engine's enumerations; entries may only ever be appended.

extern const juce::StringArray waveformIds;
extern const juce::StringArray oscMixModeNames;
extern const juce::StringArray detuneModeNames;
extern const juce::StringArray oscRelationNames;
extern const juce::StringArray subModeNames;
extern const juce::StringArray subOctaveNames;
extern const juce::StringArray subRoutingNames;
extern const juce::StringArray noiseColourNames;
extern const juce::StringArray driveModeNames;
extern const juce::StringArray drivePositionNames;
extern const juce::StringArray feedbackPositionNames;
extern const juce::StringArray filterModelNames;
extern const juce::StringArray phaseModeNames;
extern const juce::StringArray stereoModeNames;
extern const juce::StringArray octaveNames;
extern const juce::StringArray lfoShapeNames;
extern const juce::StringArray lfoSyncNames;
extern const juce::StringArray lfoRetrigNames;
extern const juce::StringArray bandDriveModeNames;
extern const juce::StringArray modFxModeNames;
extern const juce::StringArray delayModeNames;
extern const juce::StringArray ditherNames;
extern const juce::StringArray noteNames;
extern const juce::StringArray scaleNames;
extern const juce::StringArray performModeNames;
extern const juce::StringArray holdReleaseNames;
extern const juce::StringArray syncDivisionNames;
extern const juce::StringArray arpModeNames;
extern const juce::StringArray matrixModeNames;
extern const juce::StringArray matrixCurveNames;
extern const juce::StringArray modSourceNames;
extern const juce::StringArray modDestinationNames;

// One row of a list of choices the engine numbers: its engine value (equal to the row's position),
// the id stored as the parameter's choice text, and the editor's captions. Each table is sized by
// the engine's count, and its unit checks at compile time that every row sits at its value, so a
// value the engine adds without a row does not build.
template <typename Value>
struct ChoiceInfo
{
    Value value;
    const char* id;
    const char* shortLabel;
    const char* longName;
};

using WaveformInfo = ChoiceInfo<lantern::dsp::Waveform>;
using FilterModelInfo = ChoiceInfo<lantern::dsp::FilterModel>;
using DriveModeInfo = ChoiceInfo<lantern::dsp::DriveMode>;
using LfoShapeInfo = ChoiceInfo<lantern::dsp::LfoShape>;

extern const std::array<WaveformInfo, lantern::dsp::numWaveforms> waveformTable;
extern const std::array<FilterModelInfo, lantern::dsp::numFilterModels> filterModelTable;
extern const std::array<DriveModeInfo, lantern::dsp::numDriveModes> driveModeTable;
extern const std::array<LfoShapeInfo, lantern::dsp::numLfoShapes> lfoShapeTable;

// The row of a waveform value; values outside the table give row 0 (saw), the parameters' default.
const WaveformInfo& waveformInfoFor (int value) noexcept;

// The row a knob's value stands for: rounded to the nearest row, clamped to the table.
template <typename Value, std::size_t size>
const ChoiceInfo<Value>& nearestChoice (const std::array<ChoiceInfo<Value>, size>& table, double value) noexcept
{
    return table[(std::size_t) juce::jlimit (0, (int) size - 1, juce::roundToInt (value))];
}

// The knob detents of a table: one per row, at its value.
template <typename Value, std::size_t size>
std::vector<double> choiceDetents (const std::array<ChoiceInfo<Value>, size>&)
{
    std::vector<double> detents;
    for (std::size_t i = 0; i < size; ++i)
        detents.push_back ((double) i);
    return detents;
}

// Parameter ID to modulation-destination index. Destinations 0 ("off"), 3 ("amp") and
// 7 ("pitch") belong to no parameter.
struct ModDestinationEntry
{
    const char* parameterId;
    int destination;
};

extern const std::array<ModDestinationEntry, 56> modDestinationTable;

// The destination index of a parameter ID (exact, case-sensitive match), 0 when it is none.
int modDestinationIndexFor (const juce::String& parameterId);
