#pragma once

#include <utility>

namespace lantern::bench
{
// Every stage and effect on, the diode filter resonating and swept by envelope and LFO. The
// benchmark measures it; the reference render test holds its sound, so that speed work on it
// cannot change what it plays.
inline constexpr std::pair<const char*, float> heavyPatch[] = {
    { "osc1Wave", 5 }, { "osc2Wave", 0 }, { "osc1DcwDepth", 0.7f }, { "osc2DcwDepth", 0.5f },
    { "osc2Level", -4 }, { "osc2Detune", 14 }, { "stereoWidth", 0.7f }, { "oscDrift", 0.3f },
    { "subLevel", -8 }, { "subMode", 1 }, { "noiseLevel", -24 }, { "noiseColour", 1 }, { "noiseRouting", 0.5f },
    { "filterModel", 1 }, { "filterCutoff", 1200 }, { "filterReso", 0.7f }, { "filterEnvAmount", 24 },
    { "drive", 12 }, { "driveMode", 1 }, { "drivePosition", 0 }, { "driveAutoMakeup", 1 },
    { "feedbackAmount", 0.6f }, { "feedbackTone", 3000 },
    { "mbdEnable", 1 }, { "mbdLowAmount", 6 }, { "mbdMidAmount", 10 }, { "mbdHighAmount", 4 },
    { "modFxEnable", 1 }, { "modFxMode", 2 }, { "modFxDepth", 0.7f }, { "modFxFeedback", 0.5f },
    { "postEqEnable", 1 }, { "postEqTilt", 3 }, { "postEqNotchDepth", 0.6f },
    { "delayEnable", 1 }, { "delayTimeMs", 180 }, { "delayFeedback", 0.5f },
    { "reverbEnable", 1 }, { "reverbMix", 0.35f },
    { "crushEnable", 1 }, { "crushBits", 10 }, { "crushJitter", 0.3f }, { "crushDither", 1 },
    { "limiterEnable", 1 },
    { "lfo1Rate", 4 }, { "lfo1Depth", 0.8f }, { "mod2Source", 5 }, { "mod2Target1Dest", 1 }, { "mod2Target1Depth", 0.3f },
};
} // namespace lantern::bench
