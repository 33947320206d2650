#pragma once

#include <cstdint>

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

// The voice LFO's rate and shape; the control unit runs its phase. This record owns the rate rule.
struct Lfo
{
    float inverseSampleRate = 1.0f / 44100.0f;
    float phaseIncrement = 0.0f;
    float rateHz = 1.0f;
    float bpm = 120.0f;
    float phaseOffset = 0.0f;
    std::int32_t shape = 0;
    float syncBeats = 0.5f;
    bool synced = false;

    void updateRate() noexcept
    {
        const auto hz = synced ? (syncBeats > 0.0f ? (bpm / 60.0f) / syncBeats : 0.0f) : rateHz;
        phaseIncrement = inverseSampleRate * hz;
    }
};
} // namespace lantern::dsp
