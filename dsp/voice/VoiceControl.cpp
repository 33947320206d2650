#include "dsp/voice/VoiceControl.h"

#include "dsp/voice/ControlMath.h"

#include "dsp/DspTypes.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace lantern::dsp
{
using namespace controls;
using namespace params;
using namespace controlMath;

namespace
{
constexpr int controlInterval = ControlSegment::length;

// count steps of a walk that draws a new target every period steps and glides towards it.
template <typename Random>
void stepRandomWalk (float& value, float& target, std::int32_t& countdown, float coefficient, std::int32_t period, Random& random,
                     int count) noexcept
{
    auto v = value, t = target;
    auto left = countdown;
    // Mostly no new target is due within the steps: then they are glides alone.
    if (left >= count)
    {
        for (int i = 0; i < count; ++i)
            v += (t - v) * coefficient;
        left -= count;
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            if (left < 1)
            {
                t = 2.0f * random.nextFloat() - 1.0f;
                left = period;
            }
            --left;
            v += (t - v) * coefficient;
        }
    }
    value = v;
    target = t;
    countdown = left;
}

template <typename Stored, typename Live>
void exchange (bool save, Stored& stored, Live& live) noexcept
{
    if (save)
        stored = live;
    else
        live = stored;
}

// Frequencies, cutoff and gains mostly follow exponentials of linear envelopes and smoothers,
// which a geometric ramp follows exactly; the rest moves linearly.
constexpr bool rampsGeometrically (Control c) noexcept
{
    return c == cOsc1Hz || c == cOsc2aHz || c == cOsc2bHz || c == cSubIncrement || c == cCutoff || c == cMakeup
        || c == cLevel1 || c == cLevel2 || c == cLevelSub || c == cPreNoise || c == cPostNoise || c == cOutput;
}
} // namespace

//==============================================================================
//==============================================================================
VoiceControl::VoiceControl() noexcept
{
    static_assert (numLinearSmoothers == 53);
    appliedEnvelopes.fill ({ 0.1f, 0.1f, 1.0f, 0.1f });
}

void VoiceControl::prepare (double newSampleRate, const VoiceParameters& voiceParameters, const VoiceParameterSource* source,
                            const ControllerValues& controllers)
{
    parameters = &voiceParameters;
    sampleRate = newSampleRate;
    prepareRandomSources (newSampleRate);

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

    matrix.bind (source);
    bindEnvelopeParameters (ampParameters, source, "amp");
    bindEnvelopeParameters (filterParameters, source, "filter");
    bindEnvelopeParameters (osc1DcwParameters, source, "osc1Dcw");
    bindEnvelopeParameters (osc2DcwParameters, source, "osc2Dcw");
    bindLfoParameters (source);

    const auto steps = (int) std::floor (0.005 * newSampleRate);
    for (auto& smoother : smoothers)
        smoother.reset (steps);
    for (auto& smoother : multiplicativeSmoothers)
        smoother.reset (steps);

    updateSmootherTargets (controllers);
    matrix.refresh (controllers.macros);
    jumpSmoothersToTargets();

    controlRestart = true;
    current.position = controlInterval;
    lastRateKnobHz = -1.0f;
    for (auto* memo : { &noteRatioMemo, &bendRatioMemo, &detuneRatioMemo, &mirrorRatioMemo, &subRatioMemo, &toneMemo })
        *memo = {};
    updateLfoRate (smoothers[sLfoRate].getCurrentValue(), smoothers[sLfoRate].getCurrentValue(),
                   smoothers[sLfoPhase].getCurrentValue());
}

void VoiceControl::reset() noexcept
{
    for (auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
        envelope->reset();
    appliedValid.fill (false);
    restartLfo();

    lfoRateOffset = lfoDepthOffset = osc2PhaseOffsetMod = 0.0f;
    envelopeOffsets.fill (0.0f);
    glidedNote = targetNote = 0.0f;
    glideCoefficient = 1.0f;
    velocity = 1.0f;
    keyValue = 0.5f;
    velocityFilterEnvScale = velocityDriveScale = 1.0f;

    driftRandom.setSeed (0x5A0D1234);
    noteRandomGenerator.setSeed (0x51A7E11);
    smoothRandomGenerator.setSeed (0x5A771CE);
    driftValue = driftTarget = 0.0f;
    driftCountdown = 0;
    noteRandom = smoothRandom = smoothRandomTarget = 0.0f;
    smoothRandomCountdown = 0;
    beatPhase = 0.0f;

    controlRestart = true;
    current.position = controlInterval;
}

bool VoiceControl::noteOn (int note, float noteVelocity, bool legato, const ControllerValues& controllers) noexcept
{
    rewind();
    const auto wasIdle = ! ampEnvelope.isActive();

    targetNote = (float) std::clamp (note + 12 * readInt (octave) - 24, 0, 127);
    if (wasIdle)
        glidedNote = targetNote;

    velocity = std::clamp (noteVelocity, 0.0f, 1.0f);
    keyValue = targetNote / 127.0f;
    noteRandom = 2.0f * noteRandomGenerator.nextFloat() - 1.0f;
    velocityFilterEnvScale = 1.0f + (velocity - 1.0f) * std::clamp (read (velToFilterEnv), 0.0f, 1.0f);
    velocityDriveScale = 1.0f + (velocity - 1.0f) * std::clamp (read (velToDrive), 0.0f, 1.0f);
    updateGlideCoefficient();

    if (! legato && readInt (lfo1Retrig) == (int) LfoRetrig::retrig)
        restartLfo();

    updateEnvelopeParameters();

    if (wasIdle)
    {
        updateSmootherTargets (controllers);
        jumpSmoothersToTargets();
    }

    if (! legato)
        for (auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
            envelope->noteOn();

    return wasIdle;
}

void VoiceControl::noteOff() noexcept
{
    rewind();
    for (auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
        envelope->noteOff();
}

void VoiceControl::restartLfo() noexcept
{
    lfo.phase = 0.0f;
    lfo.sampleHoldValue = 0.0f;
    if (lfo.shape == (int) LfoShape::sampleAndHold)
        lfo.sampleHoldValue = nextSampleHoldValue();
}

void VoiceControl::beginChunk (const ControllerValues& controllers, int currentNote) noexcept
{
    updateSmootherTargets (controllers);
    controlDirty = smoothersMayMove = true;

    if (ampEnvelope.isActive())
    {
        matrix.refresh (controllers.macros);
        routesReadMovingSources = routesReadSourcesThatMove();
        updateEnvelopeParameters();

        if (currentNote >= 0)
        {
            targetNote = (float) std::clamp (currentNote + 12 * readInt (octave) - 24, 0, 127);
            keyValue = targetNote / 127.0f;
            updateGlideCoefficient();
        }
    }

    lfo.bpm = controllers.bpm > 0.0f ? controllers.bpm : 120.0f;
    const auto rateKnob = smoothers[sLfoRate].getCurrentValue();
    updateLfoRate (std::clamp (rateKnob + lfoRateOffset, 0.001f, 200.0f), rateKnob, smoothers[sLfoPhase].getCurrentValue());

    hzDetune = readInt (detuneMode) != 0;
    followMode = parameters->isFollow();
    autoMakeupOn = readSwitch (driveAutoMakeup);
    std::copy (controllers.macros.begin(), controllers.macros.end(), sources.begin() + toInt (ModSource::macro1));
}

const VoiceEffectSettings& VoiceControl::finishChunk() noexcept
{
    if (effectControlsPending)
        effectControls();
    return effectSettings;
}

VoiceEffectSettings VoiceControl::nextTailEffectSettings() noexcept
{
    auto& sm = smoothers;
    VoiceEffectSettings s;
    s.modFxOn = readSwitch (modFxEnable);
    s.modFxMode = readInt (modFxMode);
    s.rate = sm[sModFxRate].getNextValue();
    s.depth = sm[sModFxDepth].getNextValue();
    s.feedback = sm[sModFxFeedback].getNextValue();
    s.mix = sm[sModFxMix].getNextValue();
    s.eqOn = readSwitch (postEqEnable);
    s.tilt = sm[sPostEqTilt].getNextValue();
    s.notchHz = multiplicativeSmoothers[mNotchHz].getNextValue();
    s.notchDepth = sm[sNotchDepth].getNextValue();
    return s;
}

void VoiceControl::skipChunkSmoothers (int numSamples) noexcept
{
    for (auto s : { sFilterAttack, sFilterDecay, sFilterSustain, sFilterRelease })
        smoothers[(size_t) s].skip (numSamples);
}

Envelope::Parameters VoiceControl::dcwEnvelopeParameters (int oscillator) const noexcept
{
    const auto& values = appliedEnvelopes[oscillator == 0 ? 2u : 3u];
    return { values.attack, values.decay, values.sustain, values.release };
}

void VoiceControl::publish (LiveModulation& live) noexcept
{
    gatherSources();
    for (size_t s = 0; s < sources.size(); ++s)
        live.sourceValues[s].store (sources[s], std::memory_order_relaxed);
    const auto& amounts = matrix.getSlotAmounts();
    for (size_t s = 0; s < amounts.size(); ++s)
        live.slotAmounts[s].store (amounts[s], std::memory_order_relaxed);
    live.filterEnvLevel.store (sources[(size_t) toInt (ModSource::filterEnv)], std::memory_order_relaxed);
}

void VoiceControl::prepareRandomSources (double newSampleRate) noexcept
{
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
}

void VoiceControl::bindEnvelopeParameters (EnvelopeParameterGroup& group, const VoiceParameterSource* source, const juce::String& prefix)
{
    const auto find = [source, &prefix] (const char* suffix)
    {
        return source != nullptr ? source->getRawParameterValue (prefix + suffix) : nullptr;
    };

    group.attack = find ("Attack");
    group.decay = find ("Decay");
    group.sustain = find ("Sustain");
    group.release = find ("Release");
}

void VoiceControl::bindLfoParameters (const VoiceParameterSource* source)
{
    if (source == nullptr)
        return;

    lfoShapeValue = source->getRawParameterValue ("lfo1Shape");
    lfoSyncValue = source->getRawParameterValue ("lfo1Sync");
    lfoRateRange = source->getParameterRange ("lfo1Rate", lfoRateRange);
}


//==============================================================================
void VoiceControl::updateSmootherTargets (const ControllerValues& controllers) noexcept
{
    const auto follow = parameters->isFollow();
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
    set (sModWheel, controllers.modWheel);
    set (sAftertouch, controllers.aftertouch);
    set (sPitchBend, controllers.pitchBendSemitones);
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

void VoiceControl::jumpSmoothersToTargets() noexcept
{
    for (auto& smoother : smoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
    for (auto& smoother : multiplicativeSmoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
}

VoiceControl::EnvelopeValues VoiceControl::envelopeValues (const EnvelopeParameterGroup& group, const float* offsets,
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

VoiceControl::EnvelopeValues VoiceControl::filterEnvelopeValues() const noexcept
{
    const auto* offsets = envelopeOffsets.data() + 12;
    return { std::exp2 (offsets[0]) * smoothers[sFilterAttack].getCurrentValue(),
             std::exp2 (offsets[1]) * smoothers[sFilterDecay].getCurrentValue(),
             std::clamp (smoothers[sFilterSustain].getCurrentValue() + offsets[2], 0.0f, 1.0f),
             std::exp2 (offsets[3]) * smoothers[sFilterRelease].getCurrentValue() };
}

void VoiceControl::setEnvelopeSet (int set, const EnvelopeValues& values) noexcept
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
        case 2: dcwEnvelope1.setParameters (adsr); break;
        default: dcwEnvelope2.setParameters (adsr); break;
    }
    if (set >= 2)
        changedDcwEnvelopes |= 1u << (set - 2);

    applied = values;
    appliedValid[(size_t) set] = true;
    envelopesHeld = false;
}

void VoiceControl::updateEnvelopeParameters() noexcept
{
    const auto fallback = EnvelopeValues { 0.1f, 0.1f, 1.0f, 0.1f };
    const auto dcw1 = envelopeValues (osc1DcwParameters, envelopeOffsets.data(), fallback);
    setEnvelopeSet (0, envelopeValues (ampParameters, envelopeOffsets.data() + 8, fallback));
    setEnvelopeSet (1, filterEnvelopeValues());
    setEnvelopeSet (2, dcw1);
    setEnvelopeSet (3, parameters->isFollow() ? dcw1 : envelopeValues (osc2DcwParameters, envelopeOffsets.data() + 4, fallback));
}


//==============================================================================
float VoiceControl::nextSampleHoldValue() noexcept
{
    return 2.0f * lfoRandom.nextFloat() - 1.0f;
}

void VoiceControl::updateLfoRate (float rateHz, float rateKnobHz, float phaseDegrees) noexcept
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

void VoiceControl::updateGlideCoefficient() noexcept
{
    const auto t = read (glideTime);
    const auto limited = std::min (t, 2.0f);

    if (t < 0.0f || limited <= 0.0f || sampleRate <= 0.0)
        glideCoefficient = 1.0f;
    else
        glideCoefficient = (float) (1.0 - std::exp (-1.0 / (sampleRate * (double) limited)));
}


//==============================================================================
const ControlSegment& VoiceControl::beginSegment (int samplesLeftInChunk, int mainDriveModeNow) noexcept
{
    mainDriveMode = mainDriveModeNow;
    multibandUpdateCount = 0;
    // Only a segment that runs past the chunk's end can meet a note event; it keeps its state.
    controlSaved = samplesLeftInChunk < controlInterval;
    if (controlSaved)
        exchangeControlState (true);

    // Nothing that feeds the settings moves: the last evaluation stands, only the state moves on.
    if (! controlRestart && ! controlDirty && controlIsSettled())
    {
        advanceControl (0, controlInterval, true);
        current.repeatsLast = current.flat;
        if (! current.flat)
        {
            for (size_t c = 0; c < numControls; ++c)
                current.controls[c].fill (controlTo[c]);
            current.moving = 0;
        }
        current.flat = true;
        current.fresh = false;
        current.position = 0;
        return current;
    }

    // A fresh segment (a note event, the voice waking) starts on the exact values of its first
    // sample, so that a jump in pitch or level stays a jump; later ones ramp on from the previous end.
    const auto fresh = controlRestart || controlDirty;
    if (fresh)
        readChunkSettings();

    ControlValues from;
    auto firstRamped = 0;
    if (controlRestart)
    {
        updateDriftRunning();
        advanceControl (0, 1);
        evaluateControl (from, false);
        firstRamped = 1;
    }
    else
    {
        from = controlTo;
    }

    controlRestart = controlDirty = current.flat = current.repeatsLast = false;
    current.fresh = fresh;
    advanceControl (firstRamped, controlInterval);
    evaluateControl (controlTo, ! fresh && ! smoothersMovedSinceEvaluation);
    smoothersMovedSinceEvaluation = false;

    rampControls (from, firstRamped);
    current.position = 0;
    return current;
}

// Frequencies, cutoff and gains mostly follow exponentials of linear envelopes and smoothers,
// which a geometric ramp follows exactly; the rest moves linearly.
void VoiceControl::rampControls (const ControlValues& from, int firstRamped) noexcept
{
    const auto steps = (float) (controlInterval - firstRamped);

    // One bit per control whose value moved since the last evaluation (a NaN counts as moved).
    std::uint32_t moving = 0;
    static_assert (numControls % 4 == 0);
    for (size_t c = 0; c < numControls; c += 4)
    {
        const auto same = Float4::load (from.data() + c) == Float4::load (controlTo.data() + c);
        moving |= (std::uint32_t) (~same.maskBits() & 0xf) << c;
    }

    // A cutoff ramp beyond one end of the clamp (an open filter swept by a route) is flat after it.
    if ((moving & (1u << cCutoff)) != 0)
    {
        const auto start = from[cCutoff], end = controlTo[cCutoff];
        if ((start >= ControlSegment::highestCutoffHz && end >= ControlSegment::highestCutoffHz) || (start <= ControlSegment::lowestCutoffHz && end <= ControlSegment::lowestCutoffHz))
            moving &= ~(1u << cCutoff);
    }

    // A ramp that stood still in the last segment already holds its value (or, for the cutoff, one
    // beyond the same end of the clamp), unless this segment starts afresh from other values.
    constexpr auto everyControl = (std::uint32_t) ((std::uint64_t { 1 } << numControls) - 1);
    const auto refill = (firstRamped != 0 ? everyControl : current.moving) & ~moving;
    for (auto bits = refill; bits != 0; bits &= bits - 1)
    {
        const auto c = lowestBit (bits);
        current.controls[c].fill (controlTo[c]);
    }

    for (auto bits = moving; bits != 0; bits &= bits - 1)
    {
        const auto c = lowestBit (bits);
        const auto start = from[c], end = controlTo[c];
        auto& ramp = current.controls[c];

        const auto geometric = rampsGeometrically ((Control) c) && start > 0.0f && end > 0.0f;
        if (firstRamped == 0)
        {
            static_assert (controlInterval == 4);
            if (geometric)
            {
                const auto ratio = std::exp2 (std::log2 (end / start) * 0.25f);
                const auto first = start * ratio, second = first * ratio;
                ramp = { first, second, second * ratio, end };
            }
            else
            {
                const auto step = (end - start) * 0.25f;
                ramp = { start + step, start + step * 2.0f, start + step * 3.0f, end };
            }
            continue;
        }

        ramp[0] = start;
        if (geometric)
        {
            const auto ratio = std::exp2 (std::log2 (end / start) / steps);
            auto value = start;
            for (int i = firstRamped; i < controlInterval - 1; ++i)
                ramp[(size_t) i] = value *= ratio;
        }
        else
        {
            const auto step = (end - start) / steps;
            for (int i = firstRamped; i < controlInterval - 1; ++i)
                ramp[(size_t) i] = start + step * (float) (i - firstRamped + 1);
        }

        ramp[controlInterval - 1] = end;
    }

    current.moving = moving;
}

// Whether an evaluation now would repeat the last one: no smoother, envelope, glide or drift
// moves, and no route reads a source that moves by itself. Settings read directly and the matrix's
// routes are taken afresh on every chunk's first evaluation.
bool VoiceControl::controlIsSettled() noexcept
{
    if (glidedNote != targetNote || driftRunning || routesReadMovingSources)
        return false;

    for (const auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
        if (! envelope->isSteady())
            return false;

    // A smoother that has arrived stays put until it gets a new target, once per chunk.
    if (smoothersMayMove)
        smoothersMayMove = anySmootherMoving();

    return ! smoothersMayMove;
}

// The smoothers the control stage steps; the filter envelope's own move once per chunk.
bool VoiceControl::anySmootherMoving() const noexcept
{
    for (size_t s = 0; s < (size_t) sFilterAttack; ++s)
        if (smoothers[s].isSmoothing())
            return true;
    for (const auto& smoother : multiplicativeSmoothers)
        if (smoother.isSmoothing())
            return true;
    return false;
}

bool VoiceControl::routesReadSourcesThatMove() const noexcept
{
    return matrix.reads (ModSource::smoothRandom) || matrix.readsLfo() || matrix.readsBeat();
}

// Moves the modulation state on sample by sample, as the audio would have; cheap scalar steps
// only, each source on its own. The amp envelope's values are kept for the VCA. A steady envelope
// (idle or sustaining) holds its level, so one step is as good as many; in a settled segment the
// smoothers and the glide have arrived too, and once the steady envelopes have taken their step
// nothing but the free-running sources moves.
void VoiceControl::advanceControl (int first, int end, bool settled) noexcept
{
    if (first >= end)
        return;

    if (settled)
    {
        if (! envelopesHeld)
        {
            std::fill (current.amp.begin() + first, current.amp.begin() + end, ampEnvelope.getNextSample());
            for (auto* envelope : { &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
                envelope->getNextSample();
            envelopesHeld = first == 0 && end == controlInterval;
        }
    }
    else
    {
        envelopesHeld = false;

        if (glidedNote != targetNote)
            for (int i = first; i < end; ++i)
                glidedNote += (targetNote - glidedNote) * glideCoefficient;

        // A whole segment, the usual case, steps with its length known to the compiler.
        const auto advanceEnvelopes = [this, first, end] (auto length)
        {
            const int count = length;
            if (ampEnvelope.isSteady())
                std::fill (current.amp.begin() + first, current.amp.begin() + end, ampEnvelope.getNextSample());
            else
                ampEnvelope.advance (count, [amp = current.amp.data() + first] (int i, float level) { amp[i] = level; });

            for (auto* envelope : { &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
            {
                if (envelope->isSteady())
                    envelope->getNextSample();
                else
                    envelope->advance (count);
            }
        };

        if (first == 0 && end == controlInterval)
            advanceEnvelopes (std::integral_constant<int, controlInterval> {});
        else
            advanceEnvelopes (end - first);
    }

    advancePeriodicSources (first, end);

    if (settled || ! smoothersMayMove)
        return;

    smoothersMovedSinceEvaluation = true;
    for (size_t s = 0; s < (size_t) sFilterAttack; ++s)
        smoothers[s].skip (end - first);
    for (auto& smoother : multiplicativeSmoothers)
        smoother.skip (end - first);
    smoothersMayMove = anySmootherMoving();
}

// The LFO, smooth random, drift and beat run freely, read or not; the LFO and beat are read as
// the last sample of the range sees them. Each runs in locals of its own, the same steps in the
// same order as sample by sample.
void VoiceControl::advancePeriodicSources (int first, int end) noexcept
{
    // A whole segment, the usual case, runs with its length known to the compiler.
    const auto advance = [this] (auto length)
    {
        const int count = length;
        auto& reading = periodicReading;

        {
            auto phase = lfo.phase;
            const auto increment = lfo.phaseIncrement;
            const auto step = [&]
            {
                phase += increment;
                if (phase >= 1.0f)
                {
                    phase -= std::floor (phase);
                    if (lfo.shape == (int) LfoShape::sampleAndHold)
                        lfo.sampleHoldValue = nextSampleHoldValue();
                }
            };
            for (int i = 0; i < count - 1; ++i)
                step();
            reading.lfoPhase = phase;
            reading.lfoPhaseOffset = lfo.phaseOffset;
            reading.lfoShape = lfo.shape;
            reading.lfoSampleHold = lfo.sampleHoldValue;
            reading.lfoStale = true;
            step();
            lfo.phase = phase;
        }

        stepRandomWalk (smoothRandom, smoothRandomTarget, smoothRandomCountdown, smoothRandomCoefficient, smoothRandomPeriod,
                        smoothRandomGenerator, count);
        if (driftRunning)
            stepRandomWalk (driftValue, driftTarget, driftCountdown, driftCoefficient, driftPeriod, driftRandom, count);

        {
            auto phase = beatPhase;
            const auto increment = beatIncrement;
            for (int i = 0; i < count - 1; ++i)
            {
                phase += increment;
                if (phase >= 1.0f)
                    phase -= std::floor (phase);
            }
            reading.beatPhase = phase;
            reading.beatStale = true;
            phase += increment;
            if (phase >= 1.0f)
                phase -= std::floor (phase);
            beatPhase = phase;
        }
    };

    if (end - first == controlInterval)
        advance (std::integral_constant<int, controlInterval> {});
    else
        advance (end - first);
}

float VoiceControl::lfoReading() noexcept
{
    auto& reading = periodicReading;
    if (reading.lfoStale)
    {
        const auto p = reading.lfoPhase + reading.lfoPhaseOffset - std::floor (reading.lfoPhase + reading.lfoPhaseOffset);
        switch (reading.lfoShape)
        {
            case 0:  reading.lfoValue = std::sin (twoPi * p); break;
            case 1:  reading.lfoValue = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p; break;
            case 2:  reading.lfoValue = p < 0.5f ? 1.0f : -1.0f; break;
            default: reading.lfoValue = reading.lfoSampleHold; break;
        }
        reading.lfoStale = false;
    }

    return reading.lfoValue;
}

float VoiceControl::beatReading() noexcept
{
    auto& reading = periodicReading;
    if (reading.beatStale)
    {
        reading.beatValue = std::sin (twoPi * reading.beatPhase);
        reading.beatStale = false;
    }

    return reading.beatValue;
}

// A note event inside a segment: the modulation state goes back to the event's sample, and the
// next chunk starts a fresh segment there. Events fall on the same samples whatever the host's
// block size, so the sound does not depend on it.
void VoiceControl::rewind() noexcept
{
    if (! controlRestart && current.position < controlInterval && controlSaved)
    {
        exchangeControlState (false);
        smoothersMayMove = true;
        envelopesHeld = false;
        advanceControl (0, current.position);
    }

    controlRestart = true;
}

void VoiceControl::exchangeControlState (bool save) noexcept
{
    auto& s = controlAtEvaluation;
    for (size_t i = 0; i < s.smoothers.size(); ++i)
        exchange (save, s.smoothers[i], smoothers[i]);
    for (size_t i = 0; i < s.multiplicativeSmoothers.size(); ++i)
        exchange (save, s.multiplicativeSmoothers[i], multiplicativeSmoothers[i]);
    exchange (save, s.amp, ampEnvelope);
    exchange (save, s.filter, filterEnvelope);
    exchange (save, s.dcw1, dcwEnvelope1);
    exchange (save, s.dcw2, dcwEnvelope2);
    exchange (save, s.glidedNote, glidedNote);
    exchange (save, s.lfoPhase, lfo.phase);
    exchange (save, s.lfoSampleHold, lfo.sampleHoldValue);
    exchange (save, s.reading, periodicReading);
    exchange (save, s.smoothRandom, smoothRandom);
    exchange (save, s.smoothRandomTarget, smoothRandomTarget);
    exchange (save, s.driftValue, driftValue);
    exchange (save, s.driftTarget, driftTarget);
    exchange (save, s.beatPhase, beatPhase);
    exchange (save, s.smoothRandomCountdown, smoothRandomCountdown);
    exchange (save, s.driftCountdown, driftCountdown);
    exchange (save, s.lfoRandom, lfoRandom);
    exchange (save, s.smoothRandomGenerator, smoothRandomGenerator);
    exchange (save, s.driftRandom, driftRandom);
}
} // namespace lantern::dsp
