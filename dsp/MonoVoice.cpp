#include "dsp/MonoVoice.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;
constexpr float ln10Over20 = 0.11512925464970228420f;
constexpr float silenceThreshold = 1.0e-5f;
// Far beyond any level a stable patch reaches inside the voice (about +100 dB over full scale).
constexpr float runawayLimit = 1.0e5f;

// 10^(dB/20), with everything at or below the floor silent.
float gainFromDb (float dB, float floorDb = -90.0f) noexcept
{
    if (dB == 0.0f)
        return 1.0f;
    return dB > floorDb ? std::exp (dB * ln10Over20) : 0.0f;
}

float semitoneRatio (float semitones) noexcept { return semitones != 0.0f ? std::exp2 (semitones * (1.0f / 12.0f)) : 1.0f; }

// Smoothstep of the progress 1 - remaining/length, in floating point throughout.
float smoothstepProgress (int remaining, int length) noexcept
{
    const auto w = 1.0f - (float) remaining / (float) length;
    return w * w * (3.0f - 2.0f * w);
}

float quarterCycleAngle (int remaining, int length) noexcept
{
    return (1.0f - (float) remaining / (float) length) * halfPi;
}

float subSample (SubOscillator& sub) noexcept
{
    const auto shape = [] (int mode, int waveform, float phase, float dcw, float gain)
    {
        return mode == (int) SubMode::pd ? pdWaveform (waveform, phase, dcw, PdOscillator::maxResonance) * gain
                                         : std::sin (twoPi * phase);
    };

    auto s = shape (sub.mode, sub.waveform, sub.phase, sub.dcw, sub.gain);

    if (sub.fadeRemaining > 0)
    {
        const auto old = shape (sub.oldMode, sub.oldWaveform, sub.oldPhase, sub.oldDcw, sub.oldGain);
        sub.oldPhase += sub.oldPhaseIncrement;
        if (sub.oldPhase >= 1.0f)
            sub.oldPhase -= std::floor (sub.oldPhase);

        const auto w = smoothstepProgress (sub.fadeRemaining, sub.fadeLength);
        s = (1.0f - w) * old + w * s;
        --sub.fadeRemaining;
    }

    sub.phase += sub.phaseIncrement;
    if (sub.phase >= 1.0f)
        sub.phase -= std::floor (sub.phase);

    return s;
}

// The post EQ keeps its filters clear while it is switched off, so switching it off and back on
// is its reset.
void clearFilterState (PostEq& eq) noexcept
{
    const auto enabled = eq.isEnabled();
    eq.setEnabled (false);
    eq.setEnabled (enabled);
}

bool sameState (const SubOscillator& a, const SubOscillator& b) noexcept
{
    return a.phase == b.phase && a.phaseIncrement == b.phaseIncrement && a.mode == b.mode && a.waveform == b.waveform
        && a.dcw == b.dcw && a.gain == b.gain && a.fadeRemaining == b.fadeRemaining && a.fadeLength == b.fadeLength
        && (a.fadeRemaining == 0
            || (a.oldPhase == b.oldPhase && a.oldPhaseIncrement == b.oldPhaseIncrement && a.oldMode == b.oldMode
                && a.oldWaveform == b.oldWaveform && a.oldDcw == b.oldDcw && a.oldGain == b.oldGain));
}

template <typename Drive, typename Filter>
float driveAndFilter (Drive& drive, Filter& filter, int order, float x, float makeup, float driveMix, float filterShare) noexcept
{
    if (order == (int) DrivePosition::postFilter)
    {
        auto f = filter.process (x);
        f = (f - x) * filterShare + x;
        const auto d = drive.process (f);
        return (d * makeup - f) * driveMix + f;
    }

    auto d = drive.process (x);
    d = (d * makeup - x) * driveMix + x;
    const auto f = filter.process (d);
    return (f - d) * filterShare + d;
}
} // namespace

const char* const MonoVoice::parameterIds[MonoVoice::numParams] = {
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
    "postEqEnable", "postEqTilt", "postEqNotchHz", "postEqNotchDepth"
};

static_assert (MonoVoice::numParams == 86);

//==============================================================================
MonoVoice::MonoVoice (VoiceParameterSource* source)
    : parameterSource (source),
      gains (waveformGains()),
      oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
{
    static_assert (numLinearSmoothers == 53);
    appliedEnvelopes.fill ({ 0.1f, 0.1f, 1.0f, 0.1f });
    targets.clear();
}

int MonoVoice::getLatencySamples() const noexcept
{
    return (int) oversampler.getLatencyInSamples();
}

bool MonoVoice::isSilent() const noexcept
{
    return ! ampEnvelope.isActive() && modFx[0].getTailLevel() <= silenceThreshold && modFx[1].getTailLevel() <= silenceThreshold;
}

//==============================================================================
void MonoVoice::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    const auto rate2x = 2.0 * newSampleRate;

    for (auto& oscillator : oscillators)
        oscillator.prepare (rate2x);

    oscillators[0].syncSource = &oscillators[2];
    oscillators[2].syncSource = &oscillators[0];
    oscillators[1].syncSource = &oscillators[3];
    oscillators[3].syncSource = &oscillators[1];
    oscillators[1].copyStateFrom (oscillators[0]);
    oscillators[3].copyStateFrom (oscillators[2]);
    oscillatorPairLinked = { true, true };

    const auto fadeLength2x = std::max (1, (int) std::floor (0.005 * rate2x + 0.5));

    for (auto& sub : subOscillators)
    {
        sub.sampleRate = rate2x;
        sub.inverseSampleRate = rate2x > 0.0 ? (float) (1.0 / rate2x) : 0.0f;
        sub.phase = sub.phaseIncrement = 0.0f;
        sub.fadeRemaining = 0;
        sub.oldPhase = sub.oldPhaseIncrement = 0.0f;
        sub.fadeLength = fadeLength2x;
    }

    for (auto* fade : { &drivePositionFade, &subRoutingFade, &feedbackPositionFade })
        *fade = { 0, fadeLength2x };

    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
            stage.prepare (rate2x);

    driftRandom.setSeed (0x5A0D1234);
    driftValue = driftTarget = 0.0f;
    driftCountdown = 0;
    driftPeriod = std::max (1, (int) std::floor (0.22 * newSampleRate + 0.5));
    driftCoefficient = newSampleRate > 0.0 ? (float) (1.0 - std::exp (-1.0 / (0.035 * newSampleRate))) : 1.0f;
    noteRandomGenerator.setSeed (0x51A7E11);
    smoothRandomGenerator.setSeed (0x5A771CE);
    smoothRandom = smoothRandomTarget = 0.0f;
    smoothRandomCountdown = 0;
    smoothRandomPeriod = std::max (1, (int) std::floor (0.125 * newSampleRate + 0.5));
    smoothRandomCoefficient = newSampleRate > 0.0 ? (float) (1.0 - std::exp (-1.0 / (0.05 * newSampleRate))) : 1.0f;
    beatPhase = 0.0f;

    for (auto* filterPair : { &filters, &crossfadeFilters })
        for (auto& filter : *filterPair)
            filter.prepare (rate2x);
    for (auto& coefficients : filterCoefficients)
        coefficients.prepare (rate2x);

    for (auto& band : multiband)
        band.prepare (rate2x);

    for (auto& effect : modFx)
        effect.prepare (newSampleRate);
    modFx[0].setLfoPhaseOffset (0.0f);
    modFx[1].setLfoPhaseOffset (halfPi);

    for (auto& eq : postEq)
        eq.prepare (newSampleRate);

    noise[0].prepare (newSampleRate, 0xA1B2C3D4u);
    noise[1].prepare (newSampleRate, 0xD4C3B2A1u);

    for (auto& blocker : dcBlockers2x)
        blocker.prepare (rate2x, 15.0f);
    for (auto& blocker : dcBlockers)
        blocker.prepare (newSampleRate, 10.0f);
    monoLowFilter.prepare (newSampleRate, 120.0f);
    monoLowCutoff = 120.0f;

    if (newSampleRate > 0.0)
        for (auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
            envelope->setSampleRate (newSampleRate);
    // Envelope rates follow a new sample rate only when their parameters are set again.
    appliedValid.fill (false);

    lfo.sampleRate = newSampleRate;
    lfo.inverseSampleRate = newSampleRate > 0.0 ? (float) (1.0 / newSampleRate) : 0.0f;
    lfo.phase = 0.0f;
    lfo.sampleHoldValue = 0.0f;
    lfo.updateRate();
    lfoRandom.setSeed (0x10F010F);

    chunkLength = std::max (64, maxBlockSize);
    oversampler.initProcessing ((size_t) chunkLength);
    oversampler.reset();
    vcaGain.assign ((size_t) chunkLength, 0.0f);
    postNoiseLeft.assign ((size_t) chunkLength, 0.0f);
    postNoiseRight.assign ((size_t) chunkLength, 0.0f);
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != chunkLength)
        workBuffer.setSize (2, chunkLength);

    fadeInLength = std::max (1, (int) std::floor (0.003 * newSampleRate + 0.5));
    fadeInRemaining = 0;

    bindParameters();
    bindModulationParameters();
    bindEnvelopeParameters (ampParameters, "amp");
    bindEnvelopeParameters (filterParameters, "filter");
    bindEnvelopeParameters (osc1DcwParameters, "osc1Dcw");
    bindEnvelopeParameters (osc2DcwParameters, "osc2Dcw");
    bindLfoParameters();

    const auto steps = (int) std::floor (0.005 * newSampleRate);
    for (auto& smoother : smoothers)
        smoother.reset (steps);
    for (auto& smoother : multiplicativeSmoothers)
        smoother.reset (steps);

    updateSmootherTargets();
    refreshModulationSlots();
    jumpSmoothersToTargets();

    lastRateKnobHz = -1.0f;
    for (auto* memo : { &noteRatioMemo, &bendRatioMemo, &detuneRatioMemo, &mirrorRatioMemo, &subRatioMemo, &toneMemo })
        *memo = {};
    updateLfoRate (smoothers[sLfoRate].getCurrentValue(), smoothers[sLfoRate].getCurrentValue(),
                   smoothers[sLfoPhase].getCurrentValue());
}

void MonoVoice::reset() noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.reset();
    oscillators[1].copyStateFrom (oscillators[0]);
    oscillators[3].copyStateFrom (oscillators[2]);
    oscillatorPairLinked = { true, true };

    for (auto& sub : subOscillators)
    {
        sub.phase = sub.phaseIncrement = 0.0f;
        sub.fadeRemaining = 0;
        sub.oldPhase = sub.oldPhaseIncrement = 0.0f;
    }

    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
            stage.reset();
    for (auto* filterPair : { &filters, &crossfadeFilters })
        for (auto& filter : *filterPair)
            filter.reset();
    for (auto& band : multiband)
        band.reset();
    for (auto& effect : modFx)
        effect.reset();
    for (auto& eq : postEq)
        clearFilterState (eq);
    for (auto& generator : noise)
        generator.reset();
    for (auto& blocker : dcBlockers2x)
        blocker.reset();
    for (auto& blocker : dcBlockers)
        blocker.reset();
    monoLowFilter.reset();

    feedbackTap = {};
    feedbackToneState = {};

    for (auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
        envelope->reset();
    appliedValid.fill (false);

    lfo.phase = 0.0f;
    lfo.sampleHoldValue = 0.0f;
    if (lfo.shape == (int) LfoShape::sampleAndHold)
        lfo.sampleHoldValue = nextSampleHoldValue();
    oversampler.reset();

    drivePositionFrom = drivePositionCurrent;
    subRoutingFrom = subRoutingCurrent;
    feedbackPostFrom = feedbackPostCurrent;
    drivePositionFade.remaining = subRoutingFade.remaining = feedbackPositionFade.remaining = 0;
    fadeInRemaining = 0;

    lfoRateOffset = lfoDepthOffset = osc2PhaseOffsetMod = 0.0f;
    envelopeOffsets.fill (0.0f);
    glidedNote = targetNote = 0.0f;
    glideCoefficient = 1.0f;
    velocity = 1.0f;
    keyValue = 0.5f;
    velocityFilterEnvScale = velocityDriveScale = 1.0f;
    currentNote = -1;

    driftRandom.setSeed (0x5A0D1234);
    noteRandomGenerator.setSeed (0x51A7E11);
    smoothRandomGenerator.setSeed (0x5A771CE);
    driftValue = driftTarget = 0.0f;
    driftCountdown = 0;
    noteRandom = smoothRandom = smoothRandomTarget = 0.0f;
    smoothRandomCountdown = 0;
    beatPhase = 0.0f;

    liveModulation.clear();
}

//==============================================================================
void MonoVoice::bindParameters()
{
    for (int i = 0; i < numParams; ++i)
        parameters[(size_t) i] = parameterSource != nullptr ? parameterSource->getRawParameterValue (parameterIds[i]) : nullptr;
}

void MonoVoice::bindModulationParameters()
{
    const auto find = [this] (const juce::String& id)
    {
        return parameterSource != nullptr ? parameterSource->getRawParameterValue (id) : nullptr;
    };

    for (int i = 1; i <= 8; ++i)
    {
        auto& binding = matrixSlotBindings[(size_t) i - 1];
        const auto slot = juce::String (i);
        binding.source = find ("mod" + slot + "Source");
        binding.mode = find ("matrix" + slot + "Mode");
        binding.curve = find ("matrix" + slot + "Curve");

        for (int j = 1; j <= 8; ++j)
        {
            binding.destinations[(size_t) j - 1] = find ("mod" + slot + "Target" + juce::String (j) + "Dest");
            binding.depths[(size_t) j - 1] = find ("mod" + slot + "Target" + juce::String (j) + "Depth");
        }
    }

    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 8; ++j)
        {
            auto& binding = macroSlotBindings[(size_t) k - 1];
            const auto stem = "macro" + juce::String (k) + "Target" + juce::String (j);
            binding.destinations[(size_t) j - 1] = find (stem + "Dest");
            binding.depths[(size_t) j - 1] = find (stem + "Depth");
        }
}

void MonoVoice::bindEnvelopeParameters (EnvelopeParameterGroup& group, const juce::String& prefix)
{
    const auto find = [this, &prefix] (const char* suffix)
    {
        return parameterSource != nullptr ? parameterSource->getRawParameterValue (prefix + suffix) : nullptr;
    };

    group.attack = find ("Attack");
    group.decay = find ("Decay");
    group.sustain = find ("Sustain");
    group.release = find ("Release");
}

void MonoVoice::bindLfoParameters()
{
    if (parameterSource == nullptr)
        return;

    lfoShapeValue = parameterSource->getRawParameterValue ("lfo1Shape");
    lfoSyncValue = parameterSource->getRawParameterValue ("lfo1Sync");
    lfoRateRange = parameterSource->getParameterRange ("lfo1Rate", lfoRateRange);
}

//==============================================================================
void MonoVoice::updateSmootherTargets() noexcept
{
    const auto follow = isFollow();
    const auto clamped = [this] (Param p, float low, float high, float fallback = 0.0f)
    {
        return std::clamp (read (p, fallback), low, high);
    };
    const auto set = [this] (Smoother s, float target) { smoothers[(size_t) s].setTargetValue (target); };

    set (sOsc1Level, gainFromDb (read (osc1Level)));
    set (sOsc2Level, gainFromDb (read (follow ? osc1Level : osc2Level)));
    set (sSubLevel, gainFromDb (read (subLevel), -110.0f));
    set (sDrive, read (drive));
    set (sOsc2Detune, read (osc2Detune));
    set (sOsc2DetuneHz, read (osc2DetuneHz));
    set (sStereoWidth, clamped (stereoWidth, 0.0f, 1.0f));
    set (sOsc1Dcw, clamped (osc1DcwDepth, 0.0f, 1.0f));
    set (sOsc2Dcw, clamped (follow ? osc1DcwDepth : osc2DcwDepth, 0.0f, 1.0f));
    set (sDrift, clamped (oscDrift, 0.0f, 1.0f));
    set (sSubDcw, clamped (subDcwDepth, 0.0f, 1.0f));
    multiplicativeSmoothers[mCutoff].setTargetValue (clamped (filterCutoff, 20.0f, 20000.0f));
    set (sResonance, clamped (filterReso, 0.0f, 1.0f));
    set (sFilterEnvAmount, read (filterEnvAmount));
    set (sModWheel, modWheel.load (std::memory_order_relaxed));
    set (sAftertouch, aftertouch.load (std::memory_order_relaxed));
    set (sPitchBend, pitchBendSemitones);
    set (sLfoRate, clamped (lfo1Rate, 0.05f, 20.0f));
    set (sLfoDepth, clamped (lfo1Depth, 0.0f, 1.0f));
    set (sLfoPhase, clamped (lfo1Phase, -180.0f, 180.0f));
    set (sNoiseLevel, gainFromDb (read (noiseLevel)));
    set (sNoiseRouting, clamped (noiseRouting, 0.0f, 1.0f));
    set (sOsc1Pw, clamped (osc1PulseWidth, 0.05f, 0.95f));
    set (sOsc2Pw, clamped (follow ? osc1PulseWidth : osc2PulseWidth, 0.05f, 0.95f));
    set (sOsc1Pitch, read (osc1Semitone) + 0.01f * read (osc1Fine));
    set (sOsc2Pitch, follow ? read (osc1Semitone) + 0.01f * read (osc1Fine) : read (osc2Semitone) + 0.01f * read (osc2Fine));
    set (sDriveGain, gainFromDb (read (driveGain)));
    set (sDriveMix, clamped (driveMix, 0.0f, 1.0f));
    set (sFilterEnable, read (filterEnabled) > 0.5f ? 1.0f : 0.0f);
    set (sSubDriveSend, clamped (subDriveSend, 0.0f, 1.0f, 1.0f));
    set (sMonoLowEnable, readSwitch (monoLowEnabled, true) ? 1.0f : 0.0f);
    set (sMonoLowFreq, clamped (monoLowFreq, 40.0f, 300.0f, 120.0f));
    set (sReeseBeat, clamped (reeseBeat, 0.0f, 20.0f));
    set (sReeseSpread, clamped (reeseSpread, 0.0f, 1.0f));
    set (sPdMorph, clamped (pdMorphAmount, 0.0f, 1.0f));
    set (sPhaseMix, clamped (phaseMix, 0.0f, 1.0f, 0.5f));
    set (sPhaseStereo, clamped (phaseStereo, 0.0f, 1.0f));
    set (sPhaseNotch, clamped (phaseNotch, 0.0f, 1.0f, 1.0f));
    set (sFeedbackAmount, clamped (feedbackAmount, 0.0f, 1.0f));
    set (sFeedbackTone, clamped (feedbackTone, 80.0f, 12000.0f, 2500.0f));
    set (sMbdMix, clamped (mbdMix, 0.0f, 1.0f, 1.0f));
    set (sMbdLow, clamped (mbdLowAmount, 0.0f, 24.0f));
    set (sMbdMid, clamped (mbdMidAmount, 0.0f, 24.0f));
    set (sMbdHigh, clamped (mbdHighAmount, 0.0f, 24.0f));
    multiplicativeSmoothers[mLowCross].setTargetValue (clamped (mbdLowCross, 60.0f, 600.0f, 200.0f));
    multiplicativeSmoothers[mHighCross].setTargetValue (clamped (mbdHighCross, 800.0f, 8000.0f, 2200.0f));
    set (sModFxRate, clamped (modFxRate, 0.05f, 8.0f, 0.6f));
    set (sModFxDepth, clamped (modFxDepth, 0.0f, 1.0f, 0.5f));
    set (sModFxFeedback, clamped (modFxFeedback, 0.0f, 0.95f));
    set (sModFxMix, clamped (modFxMix, 0.0f, 1.0f, 0.5f));
    set (sPostEqTilt, clamped (postEqTilt, -12.0f, 12.0f));
    multiplicativeSmoothers[mNotchHz].setTargetValue (clamped (postEqNotchHz, 80.0f, 8000.0f, 800.0f));
    set (sNotchDepth, clamped (postEqNotchDepth, 0.0f, 1.0f));

    const auto envelopeValue = [] (std::atomic<float>* value, float low, float high, float fallback)
    {
        return std::clamp (value != nullptr ? value->load (std::memory_order_relaxed) : fallback, low, high);
    };
    set (sFilterAttack, envelopeValue (filterParameters.attack, 0.001f, 8.0f, 0.005f));
    set (sFilterDecay, envelopeValue (filterParameters.decay, 0.001f, 8.0f, 0.5f));
    set (sFilterSustain, envelopeValue (filterParameters.sustain, 0.0f, 1.0f, 0.6f));
    set (sFilterRelease, envelopeValue (filterParameters.release, 0.001f, 8.0f, 0.3f));
}

void MonoVoice::jumpSmoothersToTargets() noexcept
{
    for (auto& smoother : smoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
    for (auto& smoother : multiplicativeSmoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
}

void MonoVoice::applyWaveforms() noexcept
{
    const auto w1 = readInt (osc1Wave);
    const auto w2 = isFollow() || readSwitch (reeseLock) ? w1 : readInt (osc2Wave);

    oscillators[0].setWaveform (w1);
    oscillators[1].setWaveform (w1);
    oscillators[2].setWaveform (w2);
    oscillators[3].setWaveform (w2);

    const auto subWaveform = readInt (subWave);
    const auto subGain = subWaveform >= 0 && subWaveform < numWaveforms ? gains[subWaveform] : 1.0f;

    for (auto& sub : subOscillators)
    {
        sub.mode = readInt (subMode);
        sub.waveform = subWaveform;
        sub.gain = subGain;
    }
}

void MonoVoice::requestDriveMode() noexcept
{
    const auto m = readInt (driveMode);
    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
            stage.requestMode (m);
}

void MonoVoice::requestFilterModel() noexcept
{
    const auto m = readInt (filterModel);
    for (auto* filterPair : { &filters, &crossfadeFilters })
        for (auto& filter : *filterPair)
            filter.requestModel (m);
}

void MonoVoice::updateDiscreteSettings() noexcept
{
    applyWaveforms();
    requestDriveMode();
    requestFilterModel();

    for (auto& generator : noise)
        generator.setColour (readInt (noiseColour));

    const auto position = readInt (drivePosition);
    if (position != drivePositionCurrent)
    {
        if (drivePositionFade.running())
        {
            swapDriveFilterPairs();
            clearCrossfadePair();
        }

        drivePositionFrom = drivePositionCurrent;
        drivePositionFade.remaining = drivePositionFade.length;
        drivePositionCurrent = position;
    }

    const auto routing = readInt (subRouting);
    if (routing != subRoutingCurrent)
    {
        subRoutingFrom = subRoutingCurrent;
        subRoutingCurrent = routing;
        subRoutingFade.remaining = subRoutingFade.length;
    }

    const auto post = readSwitch (feedbackPosition);
    if (post != feedbackPostCurrent)
    {
        feedbackPostFrom = feedbackPostCurrent;
        feedbackPostCurrent = post;
        feedbackPositionFade.remaining = feedbackPositionFade.length;
    }
}

void MonoVoice::swapDriveFilterPairs() noexcept
{
    std::swap (driveStages, crossfadeDriveStages);
    std::swap (filters, crossfadeFilters);
}

void MonoVoice::clearCrossfadePair() noexcept
{
    for (auto& stage : crossfadeDriveStages)
        stage.reset();
    for (auto& filter : crossfadeFilters)
        filter.reset();
}

void MonoVoice::applyEnvelopeAndWaveSettings() noexcept
{
    applyWaveforms();

    updateEnvelopeParameters();

    const auto sync1 = readSwitch (syncOsc1);
    const auto sync2 = readSwitch (syncOsc2);
    oscillators[0].syncEnabled = oscillators[1].syncEnabled = sync1;
    oscillators[2].syncEnabled = oscillators[3].syncEnabled = sync2;

    requestDriveMode();
    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
            stage.finishCrossfade();

    requestFilterModel();
    for (auto* filterPair : { &filters, &crossfadeFilters })
        for (auto& filter : *filterPair)
            filter.finishCrossfade();

    for (auto& generator : noise)
        generator.setColour (readInt (noiseColour));

    drivePositionCurrent = drivePositionFrom = readInt (drivePosition);
    subRoutingCurrent = subRoutingFrom = readInt (subRouting);
    feedbackPostCurrent = feedbackPostFrom = readSwitch (feedbackPosition);
    drivePositionFade.remaining = subRoutingFade.remaining = feedbackPositionFade.remaining = 0;
}

//==============================================================================
MonoVoice::EnvelopeValues MonoVoice::envelopeValues (const EnvelopeParameterGroup& group, const float* offsets,
                                                     EnvelopeValues fallback) const noexcept
{
    const auto load = [] (std::atomic<float>* value, float defaultValue)
    {
        return value != nullptr ? value->load (std::memory_order_relaxed) : defaultValue;
    };

    return { std::exp2 (offsets[0]) * load (group.attack, fallback.attack),
             std::exp2 (offsets[1]) * load (group.decay, fallback.decay),
             std::clamp (load (group.sustain, fallback.sustain) + offsets[2], 0.0f, 1.0f),
             std::exp2 (offsets[3]) * load (group.release, fallback.release) };
}

MonoVoice::EnvelopeValues MonoVoice::filterEnvelopeValues() const noexcept
{
    const auto* offsets = envelopeOffsets.data() + 12;
    return { std::exp2 (offsets[0]) * smoothers[sFilterAttack].getCurrentValue(),
             std::exp2 (offsets[1]) * smoothers[sFilterDecay].getCurrentValue(),
             std::clamp (smoothers[sFilterSustain].getCurrentValue() + offsets[2], 0.0f, 1.0f),
             std::exp2 (offsets[3]) * smoothers[sFilterRelease].getCurrentValue() };
}

void MonoVoice::setEnvelopeSet (int set, const EnvelopeValues& values) noexcept
{
    auto& applied = appliedEnvelopes[(size_t) set];

    // A NaN never compares equal, so it counts as a change.
    const auto same = applied.attack == values.attack && applied.decay == values.decay
                   && applied.sustain == values.sustain && applied.release == values.release;

    // Unchanged values would only cost the rate divisions again.
    if (appliedValid[(size_t) set] && same)
        return;

    const Envelope::Parameters adsr { values.attack, values.decay, values.sustain, values.release };

    switch (set)
    {
        case 0: ampEnvelope.setParameters (adsr); break;
        case 1: filterEnvelope.setParameters (adsr); break;
        case 2:
            oscillators[0].dcwEnvelope.setParameters (adsr);
            oscillators[1].dcwEnvelope.setParameters (adsr);
            dcwEnvelope1.setParameters (adsr);
            break;
        default:
            oscillators[2].dcwEnvelope.setParameters (adsr);
            oscillators[3].dcwEnvelope.setParameters (adsr);
            dcwEnvelope2.setParameters (adsr);
            break;
    }

    applied = values;
    appliedValid[(size_t) set] = true;
}

void MonoVoice::updateEnvelopeParameters() noexcept
{
    const auto fallback = EnvelopeValues { 0.1f, 0.1f, 1.0f, 0.1f };
    const auto dcw1 = envelopeValues (osc1DcwParameters, envelopeOffsets.data(), fallback);
    setEnvelopeSet (0, envelopeValues (ampParameters, envelopeOffsets.data() + 8, fallback));
    setEnvelopeSet (1, filterEnvelopeValues());
    setEnvelopeSet (2, dcw1);
    setEnvelopeSet (3, isFollow() ? dcw1 : envelopeValues (osc2DcwParameters, envelopeOffsets.data() + 4, fallback));
}

//==============================================================================
float MonoVoice::nextSampleHoldValue() noexcept
{
    return 2.0f * lfoRandom.nextFloat() - 1.0f;
}

void MonoVoice::updateLfoRate (float rateHz, float rateKnobHz, float phaseDegrees) noexcept
{
    lfo.rateHz = std::clamp (rateHz, 0.001f, 200.0f);

    // The sync division follows the unmodulated knob, so it only moves when the knob does.
    if (! (rateKnobHz == lastRateKnobHz))
    {
        lastRateKnobHz = rateKnobHz;
        const auto position = std::clamp (lfoRateRange.convertTo0to1 (rateKnobHz), 0.0f, 1.0f);
        const auto index = std::clamp ((int) std::floor (position * 9.0f + 0.5f), 0, numLfoSyncDivisions - 1);
        lfo.syncBeats = std::clamp (lfoSyncDivisions[index].beats, 1.0f / 32.0f, 16.0f);
    }

    const auto shape = std::clamp (lfoShapeValue != nullptr ? (int) lfoShapeValue->load (std::memory_order_relaxed) : 0, 0, 3);
    if (shape != lfo.shape && shape == (int) LfoShape::sampleAndHold)
        lfo.sampleHoldValue = nextSampleHoldValue();
    lfo.shape = shape;
    lfo.synced = lfoSyncValue != nullptr && (int) lfoSyncValue->load (std::memory_order_relaxed) == 1;
    lfo.updateRate();
    lfo.phaseOffset = phaseDegrees / 360.0f;
}

void MonoVoice::updateGlideCoefficient() noexcept
{
    const auto t = read (glideTime);
    const auto limited = std::min (t, 2.0f);

    if (t < 0.0f || limited <= 0.0f || sampleRate <= 0.0)
        glideCoefficient = 1.0f;
    else
        glideCoefficient = (float) (1.0 - std::exp (-1.0 / (sampleRate * (double) limited)));
}

//==============================================================================
void MonoVoice::noteOn (int note, float noteVelocity, bool legato) noexcept
{
    const auto wasIdle = ! ampEnvelope.isActive();
    currentNote = note;

    targetNote = (float) std::clamp (note + 12 * readInt (octave) - 24, 0, 127);
    if (wasIdle)
        glidedNote = targetNote;

    velocity = std::clamp (noteVelocity, 0.0f, 1.0f);
    keyValue = targetNote / 127.0f;
    noteRandom = 2.0f * noteRandomGenerator.nextFloat() - 1.0f;
    velocityFilterEnvScale = 1.0f + (velocity - 1.0f) * std::clamp (read (velToFilterEnv), 0.0f, 1.0f);
    velocityDriveScale = 1.0f + (velocity - 1.0f) * std::clamp (read (velToDrive), 0.0f, 1.0f);
    updateGlideCoefficient();

    if (! legato)
    {
        const auto phaseModeValue = readInt (phaseMode);
        if (phaseModeValue == (int) PhaseMode::per || (phaseModeValue == (int) PhaseMode::first && wasIdle))
            resetOscillatorPhases ((read (osc2PhaseOffset) + osc2PhaseOffsetMod) / 360.0f);

        if (readInt (lfo1Retrig) == (int) LfoRetrig::retrig)
        {
            lfo.phase = 0.0f;
            lfo.sampleHoldValue = 0.0f;
            if (lfo.shape == (int) LfoShape::sampleAndHold)
                lfo.sampleHoldValue = nextSampleHoldValue();
        }
    }

    applyEnvelopeAndWaveSettings();

    if (wasIdle)
    {
        updateSmootherTargets();
        jumpSmoothersToTargets();
        fadeInRemaining = fadeInLength;
    }

    if (! legato)
    {
        for (auto& oscillator : oscillators)
            oscillator.dcwEnvelope.noteOn();
        for (auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
            envelope->noteOn();
    }
}

void MonoVoice::releaseAll() noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.dcwEnvelope.noteOff();
    for (auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
        envelope->noteOff();
    currentNote = -1;
}

void MonoVoice::resetOscillatorPhases (float osc2PhaseCycles) noexcept
{
    const auto osc2Phase = osc2PhaseCycles - std::floor (osc2PhaseCycles);
    oscillators[0].restartPhase (0.0f);
    oscillators[1].restartPhase (0.0f);
    oscillators[2].restartPhase (osc2Phase);
    oscillators[3].restartPhase (osc2Phase);

    for (auto& sub : subOscillators)
    {
        sub.oldPhase = sub.phase;
        sub.oldPhaseIncrement = sub.phaseIncrement;
        sub.oldMode = sub.mode;
        sub.oldWaveform = sub.waveform;
        sub.oldDcw = sub.dcw;
        sub.oldGain = sub.gain;
        sub.fadeRemaining = sub.fadeLength;
        sub.phase = 0.0f;
    }

    lfo.phase = 0.0f;
    lfo.sampleHoldValue = 0.0f;
    if (lfo.shape == (int) LfoShape::sampleAndHold)
        lfo.sampleHoldValue = nextSampleHoldValue();
}

//==============================================================================
void MonoVoice::refreshModulationSlots() noexcept
{
    const auto load = [] (std::atomic<float>* value) { return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f; };

    for (size_t i = 0; i < matrixSlots.size(); ++i)
    {
        auto& slot = matrixSlots[i];
        const auto& binding = matrixSlotBindings[i];
        slot.source = (int) load (binding.source);
        slot.mode = (int) load (binding.mode);
        slot.curve = (int) load (binding.curve);

        for (size_t j = 0; j < slot.targets.size(); ++j)
        {
            slot.targets[j].destination = (int) load (binding.destinations[j]);
            slot.targets[j].depth = std::clamp (load (binding.depths[j]), -1.0f, 1.0f);
        }
    }

    for (size_t k = 0; k < macroSlots.size(); ++k)
    {
        auto& slot = macroSlots[k];
        slot.source = toInt (ModSource::macro1) + (int) k;
        slot.mode = (int) MatrixMode::up;
        slot.curve = (int) MatrixCurve::linear;

        for (size_t j = 0; j < slot.targets.size(); ++j)
        {
            slot.targets[j].destination = (int) load (macroSlotBindings[k].destinations[j]);
            slot.targets[j].depth = std::clamp (load (macroSlotBindings[k].depths[j]), -1.0f, 1.0f);
        }
    }

    compactModulationRoutes();
}

void MonoVoice::compactModulationRoutes() noexcept
{
    activeSlotCount = 0;
    int routeCount = 0;

    const auto addSlot = [&] (int slotIndex, const ModulationSlot& slot)
    {
        if (slot.source == 0)
            return;

        const auto first = routeCount;
        for (const auto& target : slot.targets)
        {
            const auto d = target.destination;
            if (d == 0 || target.depth == 0.0f)
                continue;

            const auto inRange = d > 0 && d < numModDestinations;
            const auto fine = d == toInt (ModDestination::osc1Fine) || d == toInt (ModDestination::osc2Fine);
            activeRoutes[(size_t) routeCount++] = { d, target.depth, inRange ? (fine ? d - 1 : d) : -1,
                                                    ModulationTargets::takesAbsolute (d) ? d : -1 };
        }

        if (routeCount > first)
            activeSlots[(size_t) activeSlotCount++] = { slotIndex, slot.source, slot.mode, slot.curve, first, routeCount - first, false };
    };

    for (size_t i = 0; i < matrixSlots.size(); ++i)
        addSlot ((int) i, matrixSlots[i]);
    for (const auto& slot : macroSlots)
        addSlot (-1, slot);

    targets.clear();
}

void MonoVoice::runMatrix (const std::array<float, numModSources>& sources) noexcept
{
    // Only entries written in the last sample can hold values (the follow copies are rewritten
    // every sample, and every chunk starts from a full clear).
    for (int s = 0; s < activeSlotCount; ++s)
    {
        auto& slot = activeSlots[(size_t) s];
        if (! slot.wrote)
            continue;

        for (int r = slot.firstRoute; r < slot.firstRoute + slot.routeCount; ++r)
        {
            const auto& route = activeRoutes[(size_t) r];
            if (route.sumIndex >= 0)
                targets.sums[(size_t) route.sumIndex] = 0.0f;
            if (route.absoluteIndex >= 0)
                targets.absolutes[(size_t) route.absoluteIndex] = -1.0f;
        }

        slot.wrote = false;
    }

    targets.ampFactor = 1.0f;
    slotAmounts.fill (0.0f);

    for (int s = 0; s < activeSlotCount; ++s)
    {
        auto& slot = activeSlots[(size_t) s];
        auto v = slot.source > 0 && slot.source < numModSources ? sources[(size_t) slot.source] : 0.0f;
        const auto bipolar = slot.source == toInt (ModSource::lfo1) || slot.source == toInt (ModSource::noteRandom)
                          || slot.source == toInt (ModSource::smoothRandom) || slot.source == toInt (ModSource::beatPhase);

        if (slot.mode == (int) MatrixMode::bidir)
        {
            if (! bipolar)
                v = 2.0f * v - 1.0f;
        }
        else if (bipolar)
        {
            v = 0.5f * v + 0.5f;
        }

        if (slot.curve == (int) MatrixCurve::exponential)
            v *= std::abs (v);

        // Every amount would be zero (a macro at rest, a wheel at its stop): nothing to add.
        if (v == 0.0f && slot.mode != (int) MatrixMode::absolute)
            continue;

        slot.wrote = true;
        auto amountSum = 0.0f;

        for (int r = slot.firstRoute; r < slot.firstRoute + slot.routeCount; ++r)
        {
            const auto& route = activeRoutes[(size_t) r];

            if (slot.mode == (int) MatrixMode::absolute)
            {
                amountSum += v;
                if (targets.setAbsolute (route.destination, v))
                    continue;
            }

            auto amount = route.depth * v;
            if (slot.mode == (int) MatrixMode::down)
                amount = -amount;

            // A zero amount adds nothing and leaves the amp factor at 1.
            if (amount == 0.0f)
                continue;

            amountSum += amount;
            targets.add (route.destination, amount, v);
        }

        if (slot.slot >= 0)
            slotAmounts[(size_t) slot.slot] = amountSum;
    }
}

//==============================================================================
void MonoVoice::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (numSamples <= 0 || chunkLength < 1 || isSilent() || buffer.getNumChannels() < 1 || startSample < 0)
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples() - startSample);

    while (numSamples > 0)
    {
        const auto length = std::min (numSamples, chunkLength);
        renderChunk (buffer, startSample, length);
        startSample += length;
        numSamples -= length;
    }
}

void MonoVoice::recoverFromRunaway (juce::dsp::AudioBlock<float>& upBlock) noexcept
{
    // The chunk is lost to silence and every state the loop ran through starts afresh.
    upBlock.clear();
    for (auto* stages : { &driveStages, &crossfadeDriveStages })
        for (auto& stage : *stages)
            stage.clearSignalState();
    for (auto* filterPair : { &filters, &crossfadeFilters })
        for (auto& filter : *filterPair)
            filter.reset();
    for (auto& band : multiband)
        band.reset();
    for (auto& blocker : dcBlockers2x)
        blocker.reset();
    feedbackTap = {};
    feedbackToneState = {};
}

void MonoVoice::applyEffectSettings (bool modFxOn, int modFxModeValue, float rate, float depth, float feedback, float mix,
                                     bool eqOn, float tilt, float notchHz, float notchDepth) noexcept
{
    for (auto& effect : modFx)
    {
        effect.setEnabled (modFxOn);
        effect.setMode (modFxModeValue);
        effect.setRate (rate);
        effect.setDepth (depth);
        effect.setFeedback (feedback);
        effect.setMix (mix);
    }

    for (auto& eq : postEq)
    {
        eq.setEnabled (eqOn);
        eq.setTilt (tilt);
        eq.setNotchFrequency (notchHz);
        eq.setNotchDepth (notchDepth);
    }
}

std::array<float, 2> MonoVoice::tickPair (int pair, bool heard) noexcept
{
    auto& left = oscillators[(size_t) (2 * pair)];
    auto& right = oscillators[(size_t) (2 * pair + 1)];
    auto& linked = oscillatorPairLinked[(size_t) pair];
    const auto partnerLinked = oscillatorPairLinked[(size_t) (1 - pair)];

    // While a pair is linked only its left oscillator runs, so a right oscillator that syncs to
    // a linked pair reads that pair's left one.
    right.syncSource = &oscillators[(size_t) (2 * (1 - pair) + (partnerLinked ? 0 : 1))];

    if (linked && left.frequency == right.frequency && (! left.syncEnabled || partnerLinked))
    {
        if (! heard)
        {
            left.advance();
            return { 0.0f, 0.0f };
        }

        const auto y = left.tick();
        return { y, y };
    }

    if (linked)
    {
        // The right oscillator stood still while linked: it takes over the state it would have.
        const auto frequency = right.frequency;
        right.copyStateFrom (left);
        right.frequency = frequency;
        linked = false;
    }

    if (! heard)
    {
        left.advance();
        right.advance();
        return { 0.0f, 0.0f };
    }

    const auto y = left.tick();
    return { y, right.tick() };
}

void MonoVoice::renderChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto sounding = ampEnvelope.isActive();
    if (! sounding && modFx[0].getTailLevel() <= silenceThreshold && modFx[1].getTailLevel() <= silenceThreshold)
        return;

    updateDiscreteSettings();
    updateSmootherTargets();

    if (sounding)
    {
        refreshModulationSlots();
        updateEnvelopeParameters();

        if (currentNote >= 0)
        {
            targetNote = (float) std::clamp (currentNote + 12 * readInt (octave) - 24, 0, 127);
            keyValue = targetNote / 127.0f;
            updateGlideCoefficient();
        }
    }

    lfo.bpm = bpm > 0.0f ? bpm : 120.0f;
    if (lfo.synced)
        lfo.updateRate();
    updateLfoRate (smoothers[sLfoRate].getCurrentValue(), smoothers[sLfoRate].getCurrentValue(),
                   smoothers[sLfoPhase].getCurrentValue());

    const auto ring = readInt (mode) == (int) OscMixMode::ring;
    const auto hzDetune = readInt (detuneMode) != 0;
    const auto follow = isFollow();
    const auto autoMakeup = readSwitch (driveAutoMakeup);
    const auto inverseFs = sampleRate > 0.0 ? (float) (1.0 / sampleRate) : 0.0f;
    const auto inverse2Fs = 0.5f * inverseFs;

    workBuffer.clear (0, numSamples);
    juce::dsp::AudioBlock<float> workBlock (workBuffer);
    auto chunkBlock = workBlock.getSubBlock (0, (size_t) numSamples);

    auto& sm = smoothers;
    auto& cutoffSmoother = multiplicativeSmoothers[mCutoff];

    bool modFxOn = false, eqOn = false;
    int modFxModeValue = 0;
    float fxRate = 0.0f, fxDepth = 0.0f, fxFeedback = 0.0f, fxMix = 0.0f, eqTilt = 0.0f, eqNotch = 800.0f, eqNotchDepth = 0.0f;

    if (! sounding)
    {
        std::fill_n (vcaGain.begin(), numSamples, 0.0f);
        std::fill_n (postNoiseLeft.begin(), numSamples, 0.0f);
        std::fill_n (postNoiseRight.begin(), numSamples, 0.0f);
    }
    else
    {
        auto upBlock = oversampler.processSamplesUp (chunkBlock);
        upBlock.clear();
        auto* upLeft = upBlock.getChannelPointer (0);
        auto* upRight = upBlock.getChannelPointer (1);

        std::array<float, numModSources> sources {};
        std::copy (macroValues.begin(), macroValues.end(), sources.begin() + toInt (ModSource::macro1));
        const auto readsSource = [this] (ModSource source)
        {
            for (int s = 0; s < activeSlotCount; ++s)
                if (activeSlots[(size_t) s].source == toInt (source))
                    return true;
            return false;
        };
        const auto lfoRead = readsSource (ModSource::lfo1);
        const auto beatPhaseRead = readsSource (ModSource::beatPhase);
        bool runaway = false;

        for (int k = 0; k < numSamples; ++k)
        {
            glidedNote += (targetNote - glidedNote) * glideCoefficient;

            const auto filterEnvValue = filterEnvelope.getNextSample();
            const auto ampEnvValue = ampEnvelope.getNextSample();
            const auto wheelValue = sm[sModWheel].getNextValue();
            const auto pressureValue = sm[sAftertouch].getNextValue();
            const auto dcwEnv1Value = dcwEnvelope1.getNextSample();
            const auto dcwEnv2Value = dcwEnvelope2.getNextSample();

            // LFO: the offsets carried from the previous sample's modulation.
            const auto rateKnob = sm[sLfoRate].getNextValue();
            const auto phaseKnob = sm[sLfoPhase].getNextValue();
            updateLfoRate (std::clamp (rateKnob + lfoRateOffset, 0.001f, 200.0f), rateKnob, phaseKnob);
            const auto depthKnob = sm[sLfoDepth].getNextValue();
            const auto lfoDepthValue = std::clamp (depthKnob + lfoDepthOffset, 0.0f, 1.0f);
            // The sines of the LFO and the beat phase are only worked out where a route reads them,
            // and on the chunk's last sample for the editor.
            const auto lastSample = k == numSamples - 1;
            auto shapeValue = 0.0f;
            if (lfoRead || lastSample)
            {
                const auto p = lfo.phase + lfo.phaseOffset - std::floor (lfo.phase + lfo.phaseOffset);
                switch (lfo.shape)
                {
                    case 0:  shapeValue = std::sin (twoPi * p); break;
                    case 1:  shapeValue = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p; break;
                    case 2:  shapeValue = p < 0.5f ? 1.0f : -1.0f; break;
                    default: shapeValue = lfo.sampleHoldValue; break;
                }
            }
            lfo.phase += lfo.phaseIncrement;
            if (lfo.phase >= 1.0f)
            {
                lfo.phase -= std::floor (lfo.phase);
                if (lfo.shape == (int) LfoShape::sampleAndHold)
                    lfo.sampleHoldValue = nextSampleHoldValue();
            }

            if (smoothRandomCountdown < 1)
            {
                smoothRandomTarget = 2.0f * smoothRandomGenerator.nextFloat() - 1.0f;
                smoothRandomCountdown = smoothRandomPeriod;
            }
            --smoothRandomCountdown;
            smoothRandom += (smoothRandomTarget - smoothRandom) * smoothRandomCoefficient;

            sources[1] = velocity;
            sources[2] = keyValue;
            sources[3] = wheelValue;
            sources[4] = pressureValue;
            sources[5] = lfoDepthValue * shapeValue;
            sources[6] = dcwEnv1Value;
            sources[7] = dcwEnv2Value;
            sources[8] = filterEnvValue;
            sources[9] = ampEnvValue;
            sources[10] = noteRandom;
            sources[11] = smoothRandom;
            sources[12] = beatPhaseRead || lastSample ? std::sin (twoPi * beatPhase) : 0.0f;

            runMatrix (sources);
            auto& t = targets;

            if (follow)
            {
                using D = ModDestination;
                const std::pair<D, D> copies[] = { { D::osc2Dcw, D::osc1Dcw }, { D::osc2Pw, D::osc1Pw },
                                                   { D::osc2Level, D::osc1Level }, { D::osc2Semi, D::osc1Semi },
                                                   { D::osc2DcwAttack, D::osc1DcwAttack }, { D::osc2DcwDecay, D::osc1DcwDecay },
                                                   { D::osc2DcwSustain, D::osc1DcwSustain }, { D::osc2DcwRelease, D::osc1DcwRelease } };
                for (const auto& [to, from] : copies)
                    t.sums[(size_t) toInt (to)] = t.sums[(size_t) toInt (from)];
                for (const auto& [to, from] : { std::pair<D, D> { D::osc2Dcw, D::osc1Dcw }, { D::osc2Pw, D::osc1Pw }, { D::osc2Level, D::osc1Level } })
                    t.absolutes[(size_t) toInt (to)] = t.absolutes[(size_t) toInt (from)];
            }

            osc2PhaseOffsetMod = t.sum (ModDestination::osc2Phase);
            std::copy_n (t.sums.begin() + toInt (ModDestination::osc1DcwAttack), envelopeOffsets.size(), envelopeOffsets.begin());

            if (lastSample)
            {
                for (size_t s = 0; s < sources.size(); ++s)
                    liveModulation.sourceValues[s].store (sources[s], std::memory_order_relaxed);
                for (size_t s = 0; s < slotAmounts.size(); ++s)
                    liveModulation.slotAmounts[s].store (slotAmounts[s], std::memory_order_relaxed);
                liveModulation.filterEnvLevel.store (filterEnvValue, std::memory_order_relaxed);
            }

            using D = ModDestination;
            const auto absOr = [&t] (D d, auto&& otherwise) { return t.hasAbsolute (d) ? t.absolute (d) : otherwise(); };

            // Pitch.
            const auto bend = sm[sPitchBend].getNextValue() + t.sum (D::pitch);
            const auto exp2Of = [] (float x) { return std::exp2 (x); };
            const auto f0 = 440.0f * noteRatioMemo ((glidedNote - 69.0f) * (1.0f / 12.0f), exp2Of)
                          * bendRatioMemo (bend, [] (float x) { return semitoneRatio (x); });

            const auto spread = std::clamp (sm[sStereoWidth].getNextValue() + sm[sReeseSpread].getNextValue() + t.sum (D::reeseSpread), 0.0f, 1.0f);
            const auto mirror = 1.0f - 2.0f * spread;
            const auto beat = std::clamp (sm[sReeseBeat].getNextValue() + t.sum (D::reeseBeat), 0.0f, 40.0f);
            float f2a, f2b;

            if (hzDetune)
            {
                sm[sOsc2Detune].getNextValue();
                const auto d = (t.hasAbsolute (D::osc2DetuneHz) ? 40.0f * t.absolute (D::osc2DetuneHz) - 20.0f : sm[sOsc2DetuneHz].getNextValue())
                             + t.sum (D::osc2DetuneHz) + beat;
                f2a = f0 + d;
                f2b = f0 + mirror * d;
            }
            else
            {
                sm[sOsc2DetuneHz].getNextValue();
                const auto c = ((t.hasAbsolute (D::osc2Detune) ? 200.0f * t.absolute (D::osc2Detune) - 100.0f : sm[sOsc2Detune].getNextValue())
                                + t.sum (D::osc2Detune)) / 1200.0f;
                f2a = f0 * detuneRatioMemo (c, exp2Of) + beat;
                f2b = f0 * mirrorRatioMemo (mirror * c, exp2Of) + mirror * beat;
            }

            beatPhase += std::abs (f2a - f2b) * inverseFs;
            if (beatPhase >= 1.0f)
                beatPhase -= std::floor (beatPhase);

            const auto driftAmount = absOr (D::drift, [&] { return sm[sDrift].getNextValue(); }) + t.sum (D::drift);
            auto driftRatio = 1.0f;
            if (! (driftAmount < 0.0f || std::min (driftAmount, 1.0f) == 0.0f))
            {
                if (driftCountdown < 1)
                {
                    driftTarget = 2.0f * driftRandom.nextFloat() - 1.0f;
                    driftCountdown = driftPeriod;
                }
                --driftCountdown;
                driftValue += (driftTarget - driftValue) * driftCoefficient;
                driftRatio = std::exp2 (driftValue * std::min (driftAmount, 1.0f) * (60.0f / 1200.0f));
            }

            const auto r1 = semitoneRatio (sm[sOsc1Pitch].getNextValue() + t.sum (D::osc1Semi));
            const auto r2 = semitoneRatio (sm[sOsc2Pitch].getNextValue() + t.sum (D::osc2Semi));
            oscillators[0].frequency = oscillators[1].frequency = r1 * f0 / driftRatio;
            oscillators[2].frequency = r2 * f2a * driftRatio;
            oscillators[3].frequency = r2 * f2b * driftRatio;

            const auto subRatio = subRatioMemo (read (subSemitone) / 12.0f + (float) (readInt (subOctave) - 2) + read (subFine) / 1200.0f, exp2Of);
            subOscillators[0].phaseIncrement = subOscillators[1].phaseIncrement = subRatio * f0 * inverse2Fs;

            const auto locked = readSwitch (reeseLock);
            const auto d1 = std::clamp (absOr (D::osc1Dcw, [&] { return sm[sOsc1Dcw].getNextValue(); }) + t.sum (D::osc1Dcw), 0.0f, 1.0f);
            const auto d2 = std::clamp (absOr (D::osc2Dcw, [&] { return locked ? sm[sOsc1Dcw].getCurrentValue() : sm[sOsc2Dcw].getNextValue(); })
                                            + t.sum (D::osc2Dcw), 0.0f, 1.0f);
            oscillators[0].dcwDepth = oscillators[1].dcwDepth = d1;
            oscillators[2].dcwDepth = oscillators[3].dcwDepth = d2;

            const auto morphAmount = std::clamp (absOr (D::pdMorph, [&] { return sm[sPdMorph].getNextValue(); }) + t.sum (D::pdMorph), 0.0f, 1.0f);
            for (auto& oscillator : oscillators)
                oscillator.morph = morphAmount;

            subOscillators[0].dcw = subOscillators[1].dcw
                = std::clamp (absOr (D::subDcw, [&] { return sm[sSubDcw].getNextValue(); }) + t.sum (D::subDcw), 0.0f, 1.0f);

            const auto w1 = std::clamp ((t.hasAbsolute (D::osc1Pw) ? 0.05f + 0.9f * t.absolute (D::osc1Pw) : sm[sOsc1Pw].getNextValue())
                                            + t.sum (D::osc1Pw), 0.05f, 0.95f);
            const auto w2 = std::clamp ((t.hasAbsolute (D::osc2Pw) ? 0.05f + 0.9f * t.absolute (D::osc2Pw)
                                                                   : locked ? w1 : sm[sOsc2Pw].getNextValue())
                                            + t.sum (D::osc2Pw), 0.05f, 0.95f);
            oscillators[0].pulseWidth = oscillators[1].pulseWidth = w1;
            oscillators[2].pulseWidth = oscillators[3].pulseWidth = w2;

            // A route adds up to 60 dB; the sum may not lift a level above its parameter's
            // maximum (scale + offset dB), or one route would make a level dangerous. Downwards a
            // route keeps its full range.
            const auto levelGain = [&] (D d, Smoother s, float scale, float offset)
            {
                const auto base = t.hasAbsolute (d) ? gainFromDb (scale * t.absolute (d) + offset) : sm[s].getNextValue();
                const auto sum = t.sum (d);
                return sum != 0.0f ? std::min (base * gainFromDb (sum), gainFromDb (scale + offset)) : base;
            };
            const auto level1 = levelGain (D::osc1Level, sOsc1Level, 96.0f, -90.0f);
            const auto level2 = levelGain (D::osc2Level, sOsc2Level, 96.0f, -90.0f);
            const auto levelSub = levelGain (D::subLevel, sSubLevel, 120.0f, -120.0f);

            const auto driveDb = (t.hasAbsolute (D::drive) ? 24.0f * t.absolute (D::drive) : sm[sDrive].getNextValue()) * velocityDriveScale
                               + t.sum (D::drive);
            const auto mainMode = driveStages[0].getMode();
            const auto makeupSlope = mainMode == (int) DriveMode::diode ? 0.55f : mainMode == (int) DriveMode::fold ? 0.4f : 0.5f;
            const auto makeup = (autoMakeup && driveDb > 0.01f ? std::exp (makeupSlope * driveDb * ln10Over20) : 1.0f)
                              * sm[sDriveGain].getNextValue();
            const auto driveMixValue = std::clamp (sm[sDriveMix].getNextValue(), 0.0f, 1.0f);
            const auto filterShare = std::clamp (sm[sFilterEnable].getNextValue(), 0.0f, 1.0f);
            // The crossfade pair only runs while the drive position fades; it takes the settings then.
            // The main pair hears every change; within a chunk a value that did not move since the
            // previous sample is not passed again (the setters would ignore it).
            const auto positionFadeRunning = drivePositionFade.running();
            const auto firstSample = k == 0;
            const auto stageDb = std::clamp (driveDb, 0.0f, 24.0f);
            if (firstSample || stageDb != lastStageDb)
                for (auto& stage : driveStages)
                    stage.setDriveDb (stageDb);
            lastStageDb = stageDb;
            if (positionFadeRunning)
                for (auto& stage : crossfadeDriveStages)
                    stage.setDriveDb (stageDb);

            const auto cutoffBase = t.hasAbsolute (D::cutoff) ? 20.0f * std::pow (1000.0f, t.absolute (D::cutoff)) : cutoffSmoother.getNextValue();
            const auto envAmount = t.hasAbsolute (D::filterEnv) ? 96.0f * t.absolute (D::filterEnv) - 48.0f : sm[sFilterEnvAmount].getNextValue();
            const auto cutoffOctaves = ((envAmount * velocityFilterEnvScale + t.sum (D::filterEnv)) * filterEnvValue + t.sum (D::cutoff)) / 12.0f;
            const auto cutoff = std::clamp (cutoffOctaves != 0.0f ? cutoffBase * std::exp2 (cutoffOctaves) : cutoffBase, 20.0f, 20000.0f);
            const auto resonance = std::clamp (absOr (D::resonance, [&] { return sm[sResonance].getNextValue(); }) + t.sum (D::resonance), 0.0f, 1.0f);
            const auto phaseMixValue = std::clamp (absOr (D::phaseMix, [&] { return sm[sPhaseMix].getNextValue(); }) + t.sum (D::phaseMix), 0.0f, 1.0f);
            const auto phaseNotchValue = std::clamp (absOr (D::phaseNotch, [&] { return sm[sPhaseNotch].getNextValue(); }) + t.sum (D::phaseNotch), 0.0f, 1.0f);
            const auto phaseStereoValue = std::clamp (sm[sPhaseStereo].getNextValue(), 0.0f, 1.0f);

            // One coefficient set per side serves the main and the crossfade filter alike.
            const auto coefficientsBefore = std::make_pair (filterCoefficients[0].getCutoffHz(), filterCoefficients[0].getOctaveOffset());
            filterCoefficients[0].setCutoff (cutoff);
            filterCoefficients[0].setOctaveOffset (-phaseStereoValue);

            // The phase stages are computed once here for every filter that shares a set, rather
            // than in each filter's copy, and only while a filter runs the phase model.
            auto runsPhaseModel = filters[0].runsPhaseModel() || filters[1].runsPhaseModel();
            if (positionFadeRunning)
                runsPhaseModel = runsPhaseModel || crossfadeFilters[0].runsPhaseModel() || crossfadeFilters[1].runsPhaseModel();
            if (runsPhaseModel)
                filterCoefficients[0].refreshStages();

            if (phaseStereoValue == 0.0f)
            {
                filterCoefficients[1] = filterCoefficients[0];
            }
            else
            {
                filterCoefficients[1].setCutoff (cutoff);
                filterCoefficients[1].setOctaveOffset (phaseStereoValue);
                if (runsPhaseModel)
                    filterCoefficients[1].refreshStages();
            }

            // Both sides move together unless the phase stereo offset moves alone, which the right
            // side's own setters catch; a changed offset always reaches both.
            const auto coefficientsMoved = firstSample || phaseStereoValue != lastPhaseStereo
                                        || coefficientsBefore != std::make_pair (filterCoefficients[0].getCutoffHz(),
                                                                                 filterCoefficients[0].getOctaveOffset());
            const auto settingsMoved = firstSample || resonance != lastResonance || phaseMixValue != lastPhaseMix
                                    || phaseNotchValue != lastPhaseNotch;
            lastPhaseStereo = phaseStereoValue;
            lastResonance = resonance;
            lastPhaseMix = phaseMixValue;
            lastPhaseNotch = phaseNotchValue;

            for (auto* filterPair : { &filters, &crossfadeFilters })
            {
                const auto isMain = filterPair == &filters;
                if (! isMain && ! positionFadeRunning)
                    continue;

                for (size_t side = 0; side < 2; ++side)
                {
                    auto& filter = (*filterPair)[side];
                    if (coefficientsMoved || ! isMain)
                        filter.setCoefficients (filterCoefficients[side]);
                    if (settingsMoved || ! isMain)
                    {
                        filter.setResonance (resonance);
                        filter.setPhaseMix (phaseMixValue);
                        filter.setPhaseNotch (phaseNotchValue);
                    }
                }
            }

            {
                const auto bandAmount = [&] (D d, Smoother s)
                {
                    return std::clamp ((t.hasAbsolute (d) ? 24.0f * t.absolute (d) : sm[s].getNextValue()) + t.sum (d), 0.0f, 24.0f);
                };
                const auto enabled = readSwitch (mbdEnable);
                const auto low = bandAmount (D::mbdLow, sMbdLow);
                const auto mid = bandAmount (D::mbdMid, sMbdMid);
                const auto high = bandAmount (D::mbdHigh, sMbdHigh);
                const auto mix = std::clamp (sm[sMbdMix].getNextValue(), 0.0f, 1.0f);
                const auto lowCross = std::clamp (multiplicativeSmoothers[mLowCross].getNextValue(), 60.0f, 600.0f);
                const auto highCross = std::clamp (multiplicativeSmoothers[mHighCross].getNextValue(), 800.0f, 8000.0f);
                const auto bandMode = [&] (Param choice)
                {
                    const auto m = readInt (choice);
                    return m >= 1 && m <= 3 ? m - 1 : mainMode;
                };
                const auto lowMode = bandMode (mbdLowMode), midMode = bandMode (mbdMidMode), highMode = bandMode (mbdHighMode);

                // A disabled multiband drive passes its input untouched, and enabling it applies
                // every setting before its first sample, so its setters can wait until then.
                for (auto& band : multiband)
                {
                    band.setEnabled (enabled);
                    if (! enabled)
                        continue;
                    band.setMix (mix);
                    band.setCrossovers (lowCross, highCross);
                    band.setBandDrives (low, mid, high);
                    band.setBandModes (lowMode, midMode, highMode);
                }
            }

            // The voice effects run after the chunk; the values of its last sample apply.
            modFxOn = readSwitch (modFxEnable);
            modFxModeValue = readInt (modFxMode);
            fxRate = std::clamp ((t.hasAbsolute (D::modFxRate) ? 0.05f * std::pow (160.0f, t.absolute (D::modFxRate)) : sm[sModFxRate].getNextValue())
                                     + t.sum (D::modFxRate), 0.05f, 8.0f);
            fxDepth = std::clamp (absOr (D::modFxDepth, [&] { return sm[sModFxDepth].getNextValue(); }) + t.sum (D::modFxDepth), 0.0f, 1.0f);
            fxFeedback = std::clamp (sm[sModFxFeedback].getNextValue(), 0.0f, 0.95f);
            fxMix = std::clamp (sm[sModFxMix].getNextValue(), 0.0f, 1.0f);
            eqOn = readSwitch (postEqEnable);
            eqTilt = std::clamp (sm[sPostEqTilt].getNextValue(), -12.0f, 12.0f);
            {
                const auto base = t.hasAbsolute (D::eqNotchHz) ? 80.0f * std::pow (100.0f, t.absolute (D::eqNotchHz))
                                                               : multiplicativeSmoothers[mNotchHz].getNextValue();
                eqNotch = std::clamp (base * semitoneRatio (t.sum (D::eqNotchHz)), 50.0f, 12000.0f);
            }
            eqNotchDepth = std::clamp (sm[sNotchDepth].getNextValue(), 0.0f, 1.0f);

            {
                const auto outputDb = (t.hasAbsolute (D::output) ? 66.0f * t.absolute (D::output) - 60.0f : 0.0f) + t.sum (D::output);
                const auto ampAbsolute = t.hasAbsolute (D::amp) ? t.absolute (D::amp) : 1.0f;
                vcaGain[(size_t) k] = gainFromDb (outputDb) * ampEnvValue * ampAbsolute * t.ampFactor;
            }

            lfoRateOffset = (t.hasAbsolute (D::lfo1Rate) ? 0.05f * std::pow (400.0f, t.absolute (D::lfo1Rate)) - rateKnob : 0.0f) + t.sum (D::lfo1Rate);
            lfoDepthOffset = (t.hasAbsolute (D::lfo1Depth) ? t.absolute (D::lfo1Depth) - depthKnob : 0.0f) + t.sum (D::lfo1Depth);

            const auto noiseShare = std::clamp (sm[sNoiseRouting].getNextValue(), 0.0f, 1.0f);
            const auto noiseGain = levelGain (D::noiseLevel, sNoiseLevel, 90.0f, -90.0f);
            const auto preNoiseGain = (1.0f - noiseShare) * noiseGain;
            postNoiseLeft[(size_t) k] = noise[0].next() * noiseGain * noiseShare;
            postNoiseRight[(size_t) k] = noise[1].next() * noiseGain * noiseShare;

            const auto sendRaw = std::clamp (sm[sSubDriveSend].getNextValue(), 0.0f, 1.0f);
            const auto send = subRoutingCurrent == (int) SubRouting::cleanPost ? 0.0f : sendRaw;
            const auto clean = 1.0f - send;

            const auto feedbackGain = 0.35f * std::clamp (absOr (D::feedback, [&] { return sm[sFeedbackAmount].getNextValue(); }) + t.sum (D::feedback), 0.0f, 1.0f);
            const auto toneCoefficient = toneMemo (sm[sFeedbackTone].getNextValue(),
                                                   [inverse2Fs] (float hz) { return 1.0f - std::exp (-twoPi * hz * inverse2Fs); });

            // An oscillator that cannot be heard (its level 0, or ring-modulated by a silent one)
            // only moves on.
            const auto heard1 = level1 != 0.0f && (! ring || level2 != 0.0f);
            const auto heard2 = level2 != 0.0f && (! ring || level1 != 0.0f);

            for (int j = 0; j < 2; ++j)
            {
                const auto a1 = tickPair (0, heard1);
                const auto a2 = tickPair (1, heard2);
                // The two subs only differ if their records do; one evaluation serves both otherwise.
                const auto subsMatch = sameState (subOscillators[0], subOscillators[1]);
                const auto leftSub = subSample (subOscillators[0]);
                const auto rightSub = subsMatch ? leftSub : subSample (subOscillators[1]);
                if (subsMatch)
                    subOscillators[1] = subOscillators[0];
                const float subs[2] = { leftSub, rightSub };
                const float noises[2] = { noise[0].next(), noise[1].next() };

                auto sendNow = send, cleanNow = clean;
                if (subRoutingFade.running())
                {
                    const auto theta = quarterCycleAngle (subRoutingFade.remaining, subRoutingFade.length);
                    const auto sendOld = subRoutingFrom == (int) SubRouting::cleanPost ? 0.0f : sendRaw;
                    sendNow = send * std::sin (theta) + sendOld * std::cos (theta);
                    cleanNow = (1.0f - sendOld) * std::cos (theta) + clean * std::sin (theta);
                    --subRoutingFade.remaining;
                }

                auto postShare = feedbackPostCurrent ? 1.0f : 0.0f;
                if (feedbackPositionFade.running())
                {
                    const auto theta = quarterCycleAngle (feedbackPositionFade.remaining, feedbackPositionFade.length);
                    postShare = (feedbackPostFrom ? 1.0f : 0.0f) * std::cos (theta) + postShare * std::sin (theta);
                    if (--feedbackPositionFade.remaining == 0)
                        feedbackPostFrom = feedbackPostCurrent;
                }

                const auto positionFading = drivePositionFade.running();
                const auto positionTheta = positionFading ? quarterCycleAngle (drivePositionFade.remaining, drivePositionFade.length) : 0.0f;
                float* const outputs[2] = { upLeft, upRight };

                for (size_t side = 0; side < 2; ++side)
                {
                    auto mixed = preNoiseGain * noises[side]
                               + (ring ? (level2 * a2[side]) * (level1 * a1[side]) : level2 * a2[side] + level1 * a1[side]);
                    mixed = dcBlockers2x[side].process (mixed);

                    const auto subSignal = levelSub * subs[side];
                    const auto x = feedbackGain * feedbackTap[side] * (1.0f - postShare) + sendNow * subSignal + mixed;
                    const auto cleanSub = subSignal * cleanNow;

                    auto y = driveAndFilter (driveStages[side], filters[side], positionFading ? drivePositionFrom : drivePositionCurrent,
                                             x, makeup, driveMixValue, filterShare);
                    if (positionFading)
                    {
                        const auto incoming = driveAndFilter (crossfadeDriveStages[side], crossfadeFilters[side], drivePositionCurrent,
                                                              x, makeup, driveMixValue, filterShare);
                        y = y * std::cos (positionTheta) + incoming * std::sin (positionTheta);
                    }

                    y += feedbackGain * feedbackTap[side] * postShare;
                    feedbackToneState[side] += (y - feedbackToneState[side]) * toneCoefficient;
                    feedbackTap[side] = feedbackToneState[side];

                    // A loop gain above 1 (full feedback, no drive, high make-up) grows without bound
                    // and would leave infinities and NaNs in every state it passes through.
                    if (! (std::abs (feedbackTap[side]) <= runawayLimit))
                    {
                        runaway = true;
                        feedbackTap[side] = feedbackToneState[side] = 0.0f;
                    }

                    y = multiband[side].process (y);
                    outputs[side][2 * k + j] = y + cleanSub;
                }

                if (positionFading && --drivePositionFade.remaining == 0)
                {
                    swapDriveFilterPairs();
                    clearCrossfadePair();
                    drivePositionFrom = drivePositionCurrent;
                }
            }
        }

        if (runaway || ! (std::abs (upLeft[2 * numSamples - 1]) + std::abs (upRight[2 * numSamples - 1]) <= runawayLimit))
            recoverFromRunaway (upBlock);

        oversampler.processSamplesDown (chunkBlock);
        applyEffectSettings (modFxOn, modFxModeValue, fxRate, fxDepth, fxFeedback, fxMix, eqOn, eqTilt, eqNotch, eqNotchDepth);
    }

    const auto* workLeft = workBuffer.getReadPointer (0);
    const auto* workRight = workBuffer.getReadPointer (1);
    auto* outLeft = buffer.getWritePointer (0, startSample);
    auto* outRight = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    for (int k = 0; k < numSamples; ++k)
    {
        auto v = vcaGain[(size_t) k];
        if (fadeInRemaining > 0)
        {
            v *= smoothstepProgress (fadeInRemaining, fadeInLength);
            --fadeInRemaining;
        }

        if (! sounding)
            applyEffectSettings (readSwitch (modFxEnable), readInt (modFxMode), sm[sModFxRate].getNextValue(),
                                 sm[sModFxDepth].getNextValue(), sm[sModFxFeedback].getNextValue(), sm[sModFxMix].getNextValue(),
                                 readSwitch (postEqEnable), sm[sPostEqTilt].getNextValue(),
                                 multiplicativeSmoothers[mNotchHz].getNextValue(), sm[sNotchDepth].getNextValue());

        auto l = modFx[0].process ((postNoiseLeft[(size_t) k] + workLeft[k]) * v);
        auto r = modFx[1].process ((postNoiseRight[(size_t) k] + workRight[k]) * v);
        l = dcBlockers[0].process (postEq[0].process (l));
        r = dcBlockers[1].process (postEq[1].process (r));

        const auto monoLowShare = sm[sMonoLowEnable].getNextValue();
        const auto monoLowHz = sm[sMonoLowFreq].getNextValue();
        if (monoLowHz != monoLowCutoff)
        {
            monoLowCutoff = monoLowHz;
            monoLowFilter.setCutoff (monoLowHz);
        }

        const auto mid = (l + r) * 0.5f;
        auto side = (l - r) * 0.5f;
        side += (monoLowFilter.process (side) - side) * monoLowShare;

        if (outRight != nullptr)
        {
            outLeft[k] += mid + side;
            outRight[k] += mid - side;
        }
        else
        {
            outLeft[k] += 0.7071068f * ((mid - side) + (mid + side));
        }
    }

    for (auto s : { sFilterAttack, sFilterDecay, sFilterSustain, sFilterRelease })
        sm[(size_t) s].skip (numSamples);
}
} // namespace lantern::dsp
