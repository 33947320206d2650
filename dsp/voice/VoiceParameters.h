/*
 * Lists every voice parameter once in an X-macro and expands it into both an enum of indices and a
 * matching array of string IDs, so index p and ids[p] always name the same parameter. bind looks
 * each ID up in a VoiceParameterSource and caches the returned atomic pointers. The read methods
 * then load through those pointers with relaxed ordering, or return a fallback where a pointer is
 * null. Until bind has run with a source, every read returns its fallback.
 */
#pragma once

#include "dsp/VoiceParameterSource.h"

#include <array>
#include <atomic>

// The voice's plain parameters by their IDs, in binding order.
#define LANTERN_VOICE_PARAMETERS(X) \
    X (phaseMode) X (mode) X (detuneMode) X (stereoWidth) X (osc1Wave) X (osc2Wave) X (subWave) X (subMode) \
    X (subOctave) X (subSemitone) X (subFine) X (syncOsc1) X (syncOsc2) X (oscRelation) X (driveMode) \
    X (drivePosition) X (driveAutoMakeup) X (filterModel) X (noiseColour) X (subRouting) X (velToFilterEnv) \
    X (velToDrive) X (osc2PhaseOffset) X (lfo1Retrig) X (glideTime) X (octave) X (osc1Level) X (osc2Level) \
    X (subLevel) X (subDriveSend) X (drive) X (osc2Detune) X (osc2DetuneHz) X (osc1DcwDepth) X (osc2DcwDepth) \
    X (oscDrift) X (subDcwDepth) X (filterCutoff) X (filterReso) X (filterEnvAmount) X (lfo1Rate) X (lfo1Depth) \
    X (lfo1Phase) X (noiseLevel) X (noiseRouting) X (osc1PulseWidth) X (osc2PulseWidth) X (osc1Semitone) \
    X (osc1Fine) X (osc2Semitone) X (osc2Fine) X (driveGain) X (driveMix) X (filterEnabled) X (monoLowEnabled) \
    X (monoLowFreq) X (reeseBeat) X (reeseSpread) X (reeseLock) X (pdMorphAmount) X (phaseMix) X (phaseStereo) \
    X (phaseNotch) X (feedbackAmount) X (feedbackTone) X (feedbackPosition) X (mbdEnable) X (mbdMix) \
    X (mbdLowAmount) X (mbdMidAmount) X (mbdHighAmount) X (mbdLowCross) X (mbdHighCross) X (mbdLowMode) \
    X (mbdMidMode) X (mbdHighMode) X (modFxEnable) X (modFxMode) X (modFxRate) X (modFxDepth) X (modFxFeedback) \
    X (modFxMix) X (postEqEnable) X (postEqTilt) X (postEqNotchHz) X (postEqNotchDepth) X (lfo1Shape) \
    X (lfo1Sync) X (ampAttack) X (ampDecay) X (ampSustain) X (ampRelease) X (filterAttack) X (filterDecay) \
    X (filterSustain) X (filterRelease) X (osc1DcwAttack) X (osc1DcwDecay) X (osc1DcwSustain) \
    X (osc1DcwRelease) X (osc2DcwAttack) X (osc2DcwDecay) X (osc2DcwSustain) X (osc2DcwRelease)

namespace lantern::dsp
{
namespace params
{
#define LANTERN_VOICE_PARAMETER_NAME(id) id,
// The enumerators count up from 0 in list order, so numParams ends up equal to the number of
// listed parameters.
enum Param
{
    LANTERN_VOICE_PARAMETERS (LANTERN_VOICE_PARAMETER_NAME)
    numParams
};
#undef LANTERN_VOICE_PARAMETER_NAME
} // namespace params

// The voice's plain parameters, resolved to value pointers once in prepare and read by every
// unit of the voice; nothing here is written on the audio thread.
class VoiceParameters
{
public:
    using Param = params::Param;
    static constexpr int numParams = params::numParams;

#define LANTERN_VOICE_PARAMETER_ID(id) #id,
    // Each name is stringized, so ids[p] is the enumerator's own name spelled as text.
    static constexpr const char* ids[numParams] = { LANTERN_VOICE_PARAMETERS (LANTERN_VOICE_PARAMETER_ID) };
#undef LANTERN_VOICE_PARAMETER_ID

    // With a null source every pointer becomes null, and all reads fall back to their defaults.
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
    // The cast truncates toward zero, so a stored 2.9 reads as 2; the fallback goes through float
    // and comes back unchanged.
    int readInt (Param p, int fallback = 0) const noexcept { return (int) read (p, (float) fallback); }
    // Values above 0.5 count as on, so 0.6 gives true; the fallback is encoded as 1 or 0 so it
    // survives the threshold.
    bool readSwitch (Param p, bool fallback = false) const noexcept { return read (p, fallback ? 1.0f : 0.0f) > 0.5f; }
    // The second oscillator follows the first one's settings.
    bool isFollow() const noexcept { return read (params::oscRelation) >= 1.5f; }

private:
    // Starts all null, so reads before bind use their fallbacks.
    std::array<std::atomic<float>*, numParams> values {};
};
} // namespace lantern::dsp
