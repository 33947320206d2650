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

// One step of a phase that wraps at 1; returns whether it wrapped.
inline bool stepPhase (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase < 1.0f)
        return false;
    phase -= std::floor (phase);
    return true;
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
void VoiceControl::prepare (double newSampleRate, const VoiceParameters& voiceParameters, const VoiceParameterSource* source,
                            const ControllerValues& controllers)
{
    parameters = &voiceParameters;
    sampleRate = newSampleRate;
    inverseRate = newSampleRate > 0.0 ? (float) (1.0 / newSampleRate) : 0.0f;
    for (auto* walk : { &drift, &smoothRandom })
        walk->prepare (newSampleRate);
    // Envelope rates follow a new sample rate only when their parameters are set again, which the
    // reset below asks for.
    for (auto* envelope : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
        envelope->setSampleRate (newSampleRate);

    matrix.bind (source);
    if (source != nullptr)
        lfoRateRange = source->getParameterRange ("lfo1Rate", lfoRateRange);

    const auto steps = (int) std::floor (0.005 * newSampleRate);
    for (auto& smoother : smoothers)
        smoother.reset (steps);
    for (auto& smoother : filterEnvelopeSmoothers)
        smoother.reset (steps);
    for (auto& smoother : multiplicativeSmoothers)
        smoother.reset (steps);

    updateSmootherTargets (controllers);
    matrix.refresh (controllers.macros);
    jumpSmoothersToTargets();

    reset();
    lfoRandom.setSeed (0x10F010F);
    lastRateKnobHz = -1.0f;
    updateLfoRate();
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

    for (auto* walk : { &drift, &smoothRandom })
        walk->restart();
    noteRandomGenerator.setSeed (0x51A7E11);
    noteRandom = 0.0f;
    beatPhase = 0.0f;

    controlRestart = true;
    envelopesHeld = false;
    current.position = controlInterval;
}

void VoiceControl::setTargetNote (int note) noexcept
{
    targetNote = (float) std::clamp (note + 12 * readInt (octave) - 24, 0, 127);
    keyValue = targetNote / 127.0f;
}

bool VoiceControl::noteOn (int note, float noteVelocity, bool legato, const ControllerValues& controllers) noexcept
{
    rewind();
    const auto wasIdle = ! ampEnvelope.isActive();

    setTargetNote (note);
    velocity = std::clamp (noteVelocity, 0.0f, 1.0f);
    noteRandom = 2.0f * noteRandomGenerator.nextFloat() - 1.0f;
    velocityFilterEnvScale = 1.0f + (velocity - 1.0f) * std::clamp (read (velToFilterEnv), 0.0f, 1.0f);
    velocityDriveScale = 1.0f + (velocity - 1.0f) * std::clamp (read (velToDrive), 0.0f, 1.0f);
    updateGlideCoefficient();

    if (! legato && readInt (lfo1Retrig) == (int) LfoRetrig::retrig)
        restartLfo();

    updateEnvelopeParameters();

    if (wasIdle)
    {
        glidedNote = targetNote;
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
    lfoPhase = lfoSampleHold = 0.0f;
    if (lfoShape == (int) LfoShape::sampleAndHold)
        lfoSampleHold = nextSampleHoldValue();
}

void VoiceControl::beginChunk (const ControllerValues& controllers, int currentNote) noexcept
{
    updateSmootherTargets (controllers);
    controlDirty = smoothersMayMove = true;

    if (ampEnvelope.isActive())
    {
        matrix.refresh (controllers.macros);
        routesReadMovingSources = matrix.reads (ModSource::smoothRandom) || matrix.reads (ModSource::lfo1) || matrix.reads (ModSource::beatPhase);
        updateEnvelopeParameters();

        if (currentNote >= 0)
        {
            setTargetNote (currentNote);
            updateGlideCoefficient();
        }
    }

    bpm = controllers.bpm > 0.0f ? controllers.bpm : 120.0f;
    updateLfoRate();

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
    for (auto& smoother : filterEnvelopeSmoothers)
        smoother.skip (numSamples);
}

void VoiceControl::publish (LiveModulation& live) noexcept
{
    gatherSources();
    for (size_t s = 0; s < sources.size(); ++s)
        live.sourceValues[s].store (sources[s], std::memory_order_relaxed);
    const auto& amounts = matrix.getSlotAmounts();
    for (size_t s = 0; s < amounts.size(); ++s)
        live.slotAmounts[s].store (amounts[s], std::memory_order_relaxed);
}

//==============================================================================
// The smoothers that follow one parameter, clamped to its range.
void VoiceControl::updateClampedTargets() noexcept
{
    struct ClampedTarget
    {
        Smoother smoother;
        Param param;
        float low, high, fallback;
    };
    static constexpr ClampedTarget clampedTargets[] = {
        { sStereoWidth, stereoWidth, 0.0f, 1.0f, 0.0f },           { sOsc1Dcw, osc1DcwDepth, 0.0f, 1.0f, 0.0f },
        { sDrift, oscDrift, 0.0f, 1.0f, 0.0f },                    { sSubDcw, subDcwDepth, 0.0f, 1.0f, 0.0f },
        { sResonance, filterReso, 0.0f, 1.0f, 0.0f },              { sLfoRate, lfo1Rate, 0.05f, 20.0f, 0.0f },
        { sLfoDepth, lfo1Depth, 0.0f, 1.0f, 0.0f },                { sLfoPhase, lfo1Phase, -180.0f, 180.0f, 0.0f },
        { sNoiseRouting, noiseRouting, 0.0f, 1.0f, 0.0f },         { sOsc1Pw, osc1PulseWidth, 0.05f, 0.95f, 0.0f },
        { sDriveMix, driveMix, 0.0f, 1.0f, 0.0f },                 { sSubDriveSend, subDriveSend, 0.0f, 1.0f, 1.0f },
        { sMonoLowFreq, monoLowFreq, 40.0f, 300.0f, 120.0f },      { sReeseBeat, reeseBeat, 0.0f, 20.0f, 0.0f },
        { sReeseSpread, reeseSpread, 0.0f, 1.0f, 0.0f },           { sPdMorph, pdMorphAmount, 0.0f, 1.0f, 0.0f },
        { sPhaseMix, phaseMix, 0.0f, 1.0f, 0.5f },                 { sPhaseStereo, phaseStereo, 0.0f, 1.0f, 0.0f },
        { sPhaseNotch, phaseNotch, 0.0f, 1.0f, 1.0f },             { sFeedbackAmount, feedbackAmount, 0.0f, 1.0f, 0.0f },
        { sFeedbackTone, feedbackTone, 80.0f, 12000.0f, 2500.0f }, { sMbdMix, mbdMix, 0.0f, 1.0f, 1.0f },
        { sMbdLow, mbdLowAmount, 0.0f, 24.0f, 0.0f },              { sMbdMid, mbdMidAmount, 0.0f, 24.0f, 0.0f },
        { sMbdHigh, mbdHighAmount, 0.0f, 24.0f, 0.0f },            { sModFxRate, modFxRate, 0.05f, 8.0f, 0.6f },
        { sModFxDepth, modFxDepth, 0.0f, 1.0f, 0.5f },             { sModFxFeedback, modFxFeedback, 0.0f, 0.95f, 0.0f },
        { sModFxMix, modFxMix, 0.0f, 1.0f, 0.5f },                 { sPostEqTilt, postEqTilt, -12.0f, 12.0f, 0.0f },
        { sNotchDepth, postEqNotchDepth, 0.0f, 1.0f, 0.0f },
    };

    for (const auto& target : clampedTargets)
        smoothers[(size_t) target.smoother].setTargetValue (std::clamp (read (target.param, target.fallback), target.low, target.high));
}

void VoiceControl::updateSmootherTargets (const ControllerValues& controllers) noexcept
{
    updateClampedTargets();
    const auto clamped = [this] (Param p, float low, float high, float fallback = 0.0f) { return std::clamp (read (p, fallback), low, high); };
    const auto set = [this] (Smoother s, float target) { smoothers[(size_t) s].setTargetValue (target); };

    // The second oscillator follows the first one's settings in follow mode.
    const auto follow = parameters->isFollow();
    const auto pitch = [this] (Param semitones, Param fine) { return read (semitones) + 0.01f * read (fine); };
    set (sOsc1Level, gainFromDb (read (osc1Level)));
    set (sOsc2Level, gainFromDb (read (follow ? osc1Level : osc2Level)));
    set (sOsc2Dcw, clamped (follow ? osc1DcwDepth : osc2DcwDepth, 0.0f, 1.0f));
    set (sOsc2Pw, clamped (follow ? osc1PulseWidth : osc2PulseWidth, 0.05f, 0.95f));
    set (sOsc1Pitch, pitch (osc1Semitone, osc1Fine));
    set (sOsc2Pitch, follow ? pitch (osc1Semitone, osc1Fine) : pitch (osc2Semitone, osc2Fine));

    set (sSubLevel, gainFromDb (read (subLevel), -110.0f));
    set (sNoiseLevel, gainFromDb (read (noiseLevel)));
    set (sDriveGain, gainFromDb (read (driveGain)));
    set (sDrive, read (drive));
    set (sOsc2Detune, read (osc2Detune));
    set (sOsc2DetuneHz, read (osc2DetuneHz));
    set (sFilterEnvAmount, read (filterEnvAmount));
    set (sFilterEnable, read (filterEnabled) > 0.5f ? 1.0f : 0.0f);
    set (sMonoLowEnable, readSwitch (monoLowEnabled, true) ? 1.0f : 0.0f);
    set (sModWheel, controllers.modWheel);
    set (sAftertouch, controllers.aftertouch);
    set (sPitchBend, controllers.pitchBendSemitones);

    multiplicativeSmoothers[mCutoff].setTargetValue (clamped (filterCutoff, 20.0f, 20000.0f));
    multiplicativeSmoothers[mLowCross].setTargetValue (clamped (mbdLowCross, 60.0f, 600.0f, 200.0f));
    multiplicativeSmoothers[mHighCross].setTargetValue (clamped (mbdHighCross, 800.0f, 8000.0f, 2200.0f));
    multiplicativeSmoothers[mNotchHz].setTargetValue (clamped (postEqNotchHz, 80.0f, 8000.0f, 800.0f));

    filterEnvelopeSmoothers[0].setTargetValue (clamped (filterAttack, 0.001f, 8.0f, 0.005f));
    filterEnvelopeSmoothers[1].setTargetValue (clamped (filterDecay, 0.001f, 8.0f, 0.5f));
    filterEnvelopeSmoothers[2].setTargetValue (clamped (filterSustain, 0.0f, 1.0f, 0.6f));
    filterEnvelopeSmoothers[3].setTargetValue (clamped (filterRelease, 0.001f, 8.0f, 0.3f));
}

void VoiceControl::jumpSmoothersToTargets() noexcept
{
    for (auto& smoother : smoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
    for (auto& smoother : filterEnvelopeSmoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
    for (auto& smoother : multiplicativeSmoothers)
        smoother.setCurrentAndTargetValue (smoother.getTargetValue());
}

// An envelope's settings as the routes move them: the times by octaves, the sustain by its share.
Envelope::Parameters VoiceControl::withOffsets (Envelope::Parameters values, const float* offsets) noexcept
{
    return { std::exp2 (offsets[0]) * values.attack, std::exp2 (offsets[1]) * values.decay,
             std::clamp (values.sustain + offsets[2], 0.0f, 1.0f), std::exp2 (offsets[3]) * values.release };
}

// An envelope's four parameters, attack first.
Envelope::Parameters VoiceControl::envelopeValues (Param attack, const float* offsets) const noexcept
{
    const Envelope::Parameters fallback;
    return withOffsets ({ read (attack, fallback.attack), read (Param (attack + 1), fallback.decay),
                          read (Param (attack + 2), fallback.sustain), read (Param (attack + 3), fallback.release) },
                        offsets);
}

void VoiceControl::setEnvelopeSet (int set, const Envelope::Parameters& values) noexcept
{
    auto& applied = appliedEnvelopes[(size_t) set];

    // Unchanged values would only cost the rate divisions again. A NaN never compares equal, so it
    // counts as a change.
    if (appliedValid[(size_t) set] && applied.attack == values.attack && applied.decay == values.decay
        && applied.sustain == values.sustain && applied.release == values.release)
        return;

    Envelope* const envelopes[] = { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 };
    envelopes[set]->setParameters (values);
    if (set >= 2)
        changedDcwEnvelopes |= 1u << (set - 2);

    applied = values;
    appliedValid[(size_t) set] = true;
    envelopesHeld = false;
}

void VoiceControl::updateEnvelopeParameters() noexcept
{
    const auto dcw1 = envelopeValues (osc1DcwAttack, envelopeOffsets.data());
    setEnvelopeSet (0, envelopeValues (ampAttack, envelopeOffsets.data() + 8));
    const auto& f = filterEnvelopeSmoothers;
    setEnvelopeSet (1, withOffsets ({ f[0].getCurrentValue(), f[1].getCurrentValue(), f[2].getCurrentValue(), f[3].getCurrentValue() },
                                    envelopeOffsets.data() + 12));
    setEnvelopeSet (2, dcw1);
    setEnvelopeSet (3, parameters->isFollow() ? dcw1 : envelopeValues (osc2DcwAttack, envelopeOffsets.data() + 4));
}


//==============================================================================
float VoiceControl::nextSampleHoldValue() noexcept
{
    return 2.0f * lfoRandom.nextFloat() - 1.0f;
}

// The rate knob and the routes' offset set the LFO's rate, or in sync the tempo and the division
// the knob points at; the phase knob sets its offset.
void VoiceControl::updateLfoRate() noexcept
{
    const auto rateKnobHz = smoothed (sLfoRate);

    // The sync division follows the unmodulated knob, so it only moves when the knob does.
    if (! (rateKnobHz == lastRateKnobHz))
    {
        lastRateKnobHz = rateKnobHz;
        const auto position = std::clamp (lfoRateRange.convertTo0to1 (rateKnobHz), 0.0f, 1.0f);
        const auto index = std::clamp ((int) std::floor (position * 9.0f + 0.5f), 0, numLfoSyncDivisions - 1);
        lfoSyncBeats = lfoSyncDivisions[index].beats;
    }
    const auto hz = readInt (lfo1Sync) == 1 ? (bpm / 60.0f) / lfoSyncBeats : std::clamp (rateKnobHz + lfoRateOffset, 0.001f, 200.0f);
    lfoIncrement = inverseRate * hz;

    const auto shape = (int) lfoShapeOf (readInt (lfo1Shape));
    if (shape != lfoShape && shape == (int) LfoShape::sampleAndHold)
        lfoSampleHold = nextSampleHoldValue();
    lfoShape = shape;
    lfoPhaseOffset = smoothed (sLfoPhase) / 360.0f;
}

// A glide of at most 2 s; none jumps to the note.
void VoiceControl::updateGlideCoefficient() noexcept
{
    const auto t = std::min (read (glideTime), 2.0f);
    glideCoefficient = t > 0.0f && sampleRate > 0.0 ? (float) (1.0 - std::exp (-1.0 / (sampleRate * (double) t))) : 1.0f;
}


//==============================================================================
const ControlSegment& VoiceControl::beginSegment (int samplesLeftInChunk, int mainDriveModeNow) noexcept
{
    mainDriveMode = mainDriveModeNow;
    multibandUpdateCount = 0;
    // Only a segment that runs past the chunk's end can meet a note event; it keeps its state.
    controlSaved = samplesLeftInChunk < controlInterval;
    if (controlSaved)
        stateAtEvaluation = *this;

    if (! controlRestart && ! controlDirty && controlIsSettled())
        return holdSegment();

    // A fresh segment (a note event, the voice waking) starts on the exact values of its first
    // sample, so that a jump in pitch or level stays a jump; later ones ramp on from the previous end.
    const auto fresh = controlRestart || controlDirty;
    if (fresh)
        readChunkSettings();

    auto from = controlTo;
    auto firstRamped = 0;
    if (controlRestart)
    {
        updateDriftRunning();
        advanceControl (0, 1);
        evaluateControl (from, false);
        firstRamped = 1;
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

// Nothing that feeds the settings moves: the last evaluation stands, only the state moves on.
const ControlSegment& VoiceControl::holdSegment() noexcept
{
    advanceControl (0, controlInterval);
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

// One bit per control whose value moved since from (a NaN counts as moved).
std::uint32_t VoiceControl::movedControls (const ControlValues& from) const noexcept
{
    std::uint32_t moved = 0;
    static_assert (numControls % 4 == 0);
    for (size_t c = 0; c < numControls; c += 4)
    {
        const auto same = Float4::load (from.data() + c) == Float4::load (controlTo.data() + c);
        moved |= (std::uint32_t) (~same.maskBits() & 0xf) << c;
    }

    // A cutoff ramp beyond one end of the clamp (an open filter swept by a route) is flat after it.
    const auto start = from[cCutoff], end = controlTo[cCutoff];
    if ((start >= ControlSegment::highestCutoffHz && end >= ControlSegment::highestCutoffHz)
        || (start <= ControlSegment::lowestCutoffHz && end <= ControlSegment::lowestCutoffHz))
        moved &= ~(1u << cCutoff);
    return moved;
}

// Each moving control ramps from its value at sample firstRamped - 1 (from) to its value at the
// segment's end (controlTo); the others hold.
void VoiceControl::rampControls (const ControlValues& from, int firstRamped) noexcept
{
    const auto moving = movedControls (from);

    // A ramp that stood still in the last segment already holds its value (or, for the cutoff, one
    // beyond the same end of the clamp), unless this segment starts afresh from other values.
    constexpr auto everyControl = (std::uint32_t) ((std::uint64_t { 1 } << numControls) - 1);
    const auto refill = (firstRamped != 0 ? everyControl : current.moving) & ~moving;
    for (auto bits = refill; bits != 0; bits &= bits - 1)
    {
        const auto c = lowestBit (bits);
        current.controls[c].fill (controlTo[c]);
    }

    // A segment ramps from its first sample (firstRamped 1: a fresh one's first sample holds its
    // own value) or from the last segment's end (0, the usual case).
    const auto steps = (float) (controlInterval - firstRamped);
    for (auto bits = moving; bits != 0; bits &= bits - 1)
    {
        const auto c = lowestBit (bits);
        const auto start = from[c], end = controlTo[c];
        auto& ramp = current.controls[c];
        ramp[0] = start;
        if (rampsGeometrically ((Control) c) && start > 0.0f && end > 0.0f)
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
bool VoiceControl::controlIsSettled() const noexcept
{
    // Held envelopes stay steady until an event or new settings. The last step found whether a
    // smoother still moves; one that has arrived stays put until it gets a new target, once per chunk.
    return glidedNote == targetNote && ! driftRunning && ! routesReadMovingSources && envelopesHeld && ! smoothersMayMove;
}

// The smoothers the control stage steps; the filter envelope's own move once per chunk.
bool VoiceControl::anySmootherMoving() const noexcept
{
    for (const auto& smoother : smoothers)
        if (smoother.isSmoothing())
            return true;
    for (const auto& smoother : multiplicativeSmoothers)
        if (smoother.isSmoothing())
            return true;
    return false;
}

// Moves the modulation state on sample by sample, as the audio would have; cheap scalar steps
// only, each source on its own. The amp envelope's values are kept for the VCA; a steady one
// (idle or sustaining) holds its level. Once all four envelopes have taken a whole segment's steps
// while steady, they and the amp's values hold until an event or new settings move them.
void VoiceControl::advanceControl (int first, int end) noexcept
{
    // A whole segment, the usual case, steps with its length known to the compiler.
    if (first == 0 && end == controlInterval)
        advanceBy (first, std::integral_constant<int, controlInterval> {});
    else if (first < end)
        advanceBy (first, end - first);
}

template <typename Count>
void VoiceControl::advanceBy (int first, Count count) noexcept
{
    if (glidedNote != targetNote)
        for (int i = 0; i < count; ++i)
            glidedNote += (targetNote - glidedNote) * glideCoefficient;

    // Whatever moves an envelope but its steps lets go of the hold (an event, new settings).
    if (! envelopesHeld)
    {
        const auto steady = ampEnvelope.isSteady() && filterEnvelope.isSteady() && dcwEnvelope1.isSteady() && dcwEnvelope2.isSteady();
        auto* amp = current.amp.data() + first;
        if (ampEnvelope.isSteady())
            std::fill (amp, amp + count, ampEnvelope.getNextSample());
        else
            ampEnvelope.advance (count, [amp] (int i, float level) { amp[i] = level; });
        for (auto* envelope : { &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
            envelope->advance (count);
        envelopesHeld = steady && count == controlInterval;
    }

    advancePeriodicSources (count);

    if (! smoothersMayMove)
        return;

    smoothersMovedSinceEvaluation = true;
    for (auto& smoother : smoothers)
        smoother.skip (count);
    for (auto& smoother : multiplicativeSmoothers)
        smoother.skip (count);
    smoothersMayMove = anySmootherMoving();
}

// The LFO, smooth random, drift and beat run freely, read or not; the LFO and beat are read as
// the last of the count samples sees them.
template <typename Count>
void VoiceControl::advancePeriodicSources (Count count) noexcept
{
    auto phase = lfoPhase, beat = beatPhase;
    const auto step = [&]
    {
        if (stepPhase (phase, lfoIncrement) && lfoShape == (int) LfoShape::sampleAndHold)
            lfoSampleHold = nextSampleHoldValue();
        stepPhase (beat, beatIncrement);
    };

    for (int i = 0; i < count - 1; ++i)
        step();
    periodicReading = { phase, lfoPhaseOffset, lfoSampleHold, beat, lfoShape };
    step();
    lfoPhase = phase;
    beatPhase = beat;

    smoothRandom.step (count);
    if (driftRunning)
        drift.step (count);
}

float VoiceControl::lfoReading() const noexcept
{
    const auto& reading = periodicReading;
    const auto p = reading.lfoPhase + reading.lfoPhaseOffset - std::floor (reading.lfoPhase + reading.lfoPhaseOffset);
    return lfoShapeValue ((LfoShape) reading.lfoShape, p, reading.lfoSampleHold);
}

// A note event inside a segment: the modulation state goes back to the event's sample, and the
// next chunk starts a fresh segment there. Events fall on the same samples whatever the host's
// block size, so the sound does not depend on it.
void VoiceControl::rewind() noexcept
{
    // The event moves the envelopes.
    envelopesHeld = false;
    if (! controlRestart && current.position < controlInterval && controlSaved)
    {
        static_cast<VoiceControlState&> (*this) = stateAtEvaluation;
        smoothersMayMove = true;
        advanceControl (0, current.position);
    }

    controlRestart = true;
}
} // namespace lantern::dsp
