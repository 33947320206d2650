#pragma once

#include "dsp/DspTypes.h"

#include <cmath>

namespace lantern::dsp
{
// The LFO's value, -1..1, at cycle position p (0 <= p < 1): the voice's LFO and the editor's
// preview both draw their shapes from here. The sample-and-hold shape gives the level it holds.
inline float lfoShapeValue (LfoShape shape, float p, float held) noexcept
{
    constexpr float twoPi = 6.28318530717958647692f;

    switch (shape)
    {
        case LfoShape::sine:          return std::sin (twoPi * p);
        case LfoShape::triangle:      return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        case LfoShape::square:        return p < 0.5f ? 1.0f : -1.0f;
        case LfoShape::sampleAndHold: return held;
    }
    return held;
}

// A shape number as the LFO takes it: clamped to the list.
constexpr LfoShape lfoShapeOf (int number) noexcept
{
    return (LfoShape) (number < 0 ? 0 : number >= numLfoShapes ? numLfoShapes - 1 : number);
}

// Tempo-sync divisions of the LFO, shared with the editor's LFO card.
struct LfoSyncDivision
{
    const char* name;
    float beats;
};

inline constexpr LfoSyncDivision lfoSyncDivisions[] = {
    { "1/1", 4.0f },        { "1/2", 2.0f },  { "1/3", 4.0f / 3.0f }, { "1/4", 1.0f },
    { "1/6", 2.0f / 3.0f }, { "1/8", 0.5f },  { "1/12", 1.0f / 3.0f }, { "1/16", 0.25f },
    { "1/24", 1.0f / 6.0f }, { "1/32", 0.125f },
};
inline constexpr int numLfoSyncDivisions = 10;
} // namespace lantern::dsp
