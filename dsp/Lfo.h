#pragma once

namespace lantern::dsp
{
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
