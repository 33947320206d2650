#pragma once

#include <juce_core/juce_core.h>

#include <array>

// One macro's metadata. The sound follows only the macro value and its target parameters; the
// name, destination and depth are what the editor shows and what documents carry.
struct MacroInfo
{
    juce::String name;
    juce::String dest;
    float depth = 0.0f;
};

// One of a macro's eight targets as the editor shows it.
struct MacroTargetInfo
{
    int targetNumber = 0;
    int destinationIndex = 0;
    juce::String label;
    float depth = 0.0f;
    bool assigned = false;
};

inline std::array<MacroInfo, 4> makeDefaultMacros()
{
    return { { { "GROW", "drive", 0.35f },
               { "MOTION", "oscDrift", 0.4f },
               { "WEIGHT", "filterCutoff", -0.4f },
               { "AIR", "noiseLevel", 0.55f } } };
}
