#pragma once

#include "dsp/VoiceParameterSource.h"

#include <array>
#include <atomic>

namespace lantern::dsp
{
namespace params
{
// In binding order.
enum Param
{
    phaseMode, mode, detuneMode, stereoWidth, osc1Wave, osc2Wave, subWave, subMode, subOctave,
    subSemitone, subFine, syncOsc1, syncOsc2, oscRelation, driveMode, drivePosition,
    driveAutoMakeup, filterModel, noiseColour, subRouting, velToFilterEnv, velToDrive,
    osc2PhaseOffset, lfo1Retrig, glideTime, octave, osc1Level, osc2Level, subLevel,
    subDriveSend, drive, osc2Detune, osc2DetuneHz, osc1DcwDepth, osc2DcwDepth, oscDrift,
    subDcwDepth, filterCutoff, filterReso, filterEnvAmount, lfo1Rate, lfo1Depth, lfo1Phase,
    noiseLevel, noiseRouting, osc1PulseWidth, osc2PulseWidth, osc1Semitone, osc1Fine,
    osc2Semitone, osc2Fine, driveGain, driveMix, filterEnabled, monoLowEnabled, monoLowFreq,
    reeseBeat, reeseSpread, reeseLock, pdMorphAmount, phaseMix, phaseStereo, phaseNotch,
    feedbackAmount, feedbackTone, feedbackPosition, mbdEnable, mbdMix, mbdLowAmount,
    mbdMidAmount, mbdHighAmount, mbdLowCross, mbdHighCross, mbdLowMode, mbdMidMode,
    mbdHighMode, modFxEnable, modFxMode, modFxRate, modFxDepth, modFxFeedback, modFxMix,
    postEqEnable, postEqTilt, postEqNotchHz, postEqNotchDepth, lfo1Shape, lfo1Sync,
    ampAttack, ampDecay, ampSustain, ampRelease, filterAttack, filterDecay, filterSustain, filterRelease,
    osc1DcwAttack, osc1DcwDecay, osc1DcwSustain, osc1DcwRelease, osc2DcwAttack, osc2DcwDecay, osc2DcwSustain, osc2DcwRelease,
    numParams
};
} // namespace params

// The voice's plain parameters, resolved to value pointers once in prepare and read by every
// unit of the voice; nothing here is written on the audio thread.
class VoiceParameters
{
public:
    using Param = params::Param;
    static constexpr int numParams = params::numParams;

    static constexpr const char* ids[numParams] = {
        "phaseMode", "mode", "detuneMode", "stereoWidth", "osc1Wave", "osc2Wave", "subWave", "subMode", "subOctave",
        "subSemitone", "subFine", "syncOsc1", "syncOsc2", "oscRelation", "driveMode", "drivePosition",
        "driveAutoMakeup", "filterModel", "noiseColour", "subRouting", "velToFilterEnv", "velToDrive",
        "osc2PhaseOffset", "lfo1Retrig", "glideTime", "octave", "osc1Level", "osc2Level", "subLevel",
        "subDriveSend", "drive", "osc2Detune", "osc2DetuneHz", "osc1DcwDepth", "osc2DcwDepth", "oscDrift",
        "subDcwDepth", "filterCutoff", "filterReso", "filterEnvAmount", "lfo1Rate", "lfo1Depth", "lfo1Phase",
        "noiseLevel", "noiseRouting", "osc1PulseWidth", "osc2PulseWidth", "osc1Semitone", "osc1Fine",
        "osc2Semitone", "osc2Fine", "driveGain", "driveMix", "filterEnabled", "monoLowEnabled", "monoLowFreq",
        "reeseBeat", "reeseSpread", "reeseLock", "pdMorphAmount", "phaseMix", "phaseStereo", "phaseNotch",
        "feedbackAmount", "feedbackTone", "feedbackPosition", "mbdEnable", "mbdMix", "mbdLowAmount",
        "mbdMidAmount", "mbdHighAmount", "mbdLowCross", "mbdHighCross", "mbdLowMode", "mbdMidMode",
        "mbdHighMode", "modFxEnable", "modFxMode", "modFxRate", "modFxDepth", "modFxFeedback", "modFxMix",
        "postEqEnable", "postEqTilt", "postEqNotchHz", "postEqNotchDepth", "lfo1Shape", "lfo1Sync",
        "ampAttack", "ampDecay", "ampSustain", "ampRelease", "filterAttack", "filterDecay", "filterSustain", "filterRelease",
        "osc1DcwAttack", "osc1DcwDecay", "osc1DcwSustain", "osc1DcwRelease", "osc2DcwAttack", "osc2DcwDecay", "osc2DcwSustain", "osc2DcwRelease"
    };

    void bind (const VoiceParameterSource* source)
    {
        for (int i = 0; i < numParams; ++i)
            values[(size_t) i] = source != nullptr ? source->getRawParameterValue (ids[i]) : nullptr;
    }

    float read (Param p, float fallback = 0.0f) const noexcept
    {
        const auto* value = values[(size_t) p];
        return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    }
    int readInt (Param p, int fallback = 0) const noexcept { return (int) read (p, (float) fallback); }
    bool readSwitch (Param p, bool fallback = false) const noexcept { return read (p, fallback ? 1.0f : 0.0f) > 0.5f; }
    // The second oscillator follows the first one's settings.
    bool isFollow() const noexcept { return read (params::oscRelation) >= 1.5f; }

private:
    std::array<std::atomic<float>*, numParams> values {};
};
} // namespace lantern::dsp
