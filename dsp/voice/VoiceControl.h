#pragma once

#include "dsp/Envelope.h"
#include "dsp/Lfo.h"
#include "dsp/voice/ControlSegment.h"
#include "dsp/voice/ModulationMatrix.h"
#include "dsp/voice/VoiceParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace lantern::dsp
{
// The controllers as the engine last handed them over.
struct ControllerValues
{
    float modWheel = 0.0f, aftertouch = 0.0f, pitchBendSemitones = 0.0f, bpm = 0.0f;
    std::array<float, 4> macros {};
};

// The voice effects' settings as one evaluation leaves them.
struct VoiceEffectSettings
{
    bool modFxOn = false;
    int modFxMode = 0;
    float rate = 0.0f, depth = 0.0f, feedback = 0.0f, mix = 0.0f;
    bool eqOn = false;
    float tilt = 0.0f, notchHz = 800.0f, notchDepth = 0.0f;
};

// A value in -1..1 that draws a new target every period and glides towards it (the drift, the
// smooth random source).
struct RandomWalk
{
    RandomWalk (juce::int64 seedToUse, double periodSecondsToUse, double glideSecondsToUse) noexcept
        : seed (seedToUse), periodSeconds (periodSecondsToUse), glideSeconds (glideSecondsToUse)
    {
    }

    void prepare (double sampleRate) noexcept
    {
        period = std::max (1, (int) std::floor (periodSeconds * sampleRate + 0.5));
        coefficient = sampleRate > 0.0 ? (float) (1.0 - std::exp (-1.0 / (glideSeconds * sampleRate))) : 1.0f;
        restart();
    }

    void restart() noexcept
    {
        random.setSeed (seed);
        value = target = 0.0f;
        countdown = 0;
    }

    template <typename Count>
    void step (Count count) noexcept
    {
        auto v = value, t = target;
        auto left = countdown;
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
        value = v;
        target = t;
        countdown = left;
    }

    float value = 0.0f, target = 0.0f, coefficient = 1.0f;
    std::int32_t countdown = 0, period = 1;
    juce::Random random;
    juce::int64 seed = 0;
    double periodSeconds = 1.0, glideSeconds = 1.0;
};

// What the control unit moves on sample by sample between its evaluations. A segment that may
// meet a note event keeps a copy of it, so that the event can wind it back to its own sample.
struct VoiceControlState
{
    // Linear smoothers; the four multiplicative ones (cutoff, crossovers, notch) are separate.
    enum Smoother
    {
        sOsc1Level, sOsc2Level, sSubLevel, sDrive, sOsc2Detune, sOsc2DetuneHz, sStereoWidth,
        sOsc1Dcw, sOsc2Dcw, sDrift, sSubDcw, sResonance, sFilterEnvAmount, sModWheel, sAftertouch,
        sPitchBend, sLfoRate, sLfoDepth, sLfoPhase, sNoiseLevel, sNoiseRouting, sOsc1Pw, sOsc2Pw,
        sOsc1Pitch, sOsc2Pitch, sDriveGain, sDriveMix, sFilterEnable, sSubDriveSend,
        sMonoLowEnable, sMonoLowFreq, sReeseBeat, sReeseSpread, sPdMorph, sPhaseMix, sPhaseStereo,
        sPhaseNotch, sFeedbackAmount, sFeedbackTone, sMbdMix, sMbdLow, sMbdMid, sMbdHigh,
        sModFxRate, sModFxDepth, sModFxFeedback, sModFxMix, sPostEqTilt, sNotchDepth,
        numLinearSmoothers
    };

    enum MultiplicativeSmoother { mCutoff, mLowCross, mHighCross, mNotchHz, numMultiplicativeSmoothers };

    // The LFO and the beat as a segment's last sample sees them, for the next evaluation to read.
    struct PeriodicReading
    {
        float lfoPhase = 0.0f, lfoPhaseOffset = 0.0f, lfoSampleHold = 0.0f, beatPhase = 0.0f;
        std::int32_t lfoShape = 0;
    };

    std::array<juce::SmoothedValue<float>, numLinearSmoothers> smoothers;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>, numMultiplicativeSmoothers> multiplicativeSmoothers;
    Envelope ampEnvelope, filterEnvelope, dcwEnvelope1, dcwEnvelope2;
    float glidedNote = 0.0f;
    float lfoPhase = 0.0f, lfoSampleHold = 0.0f, beatPhase = 0.0f;
    PeriodicReading periodicReading;
    juce::Random lfoRandom { 0xC0FFEE };
    RandomWalk drift { 0x5A0D1234, 0.22, 0.035 }, smoothRandom { 0x5A771CE, 0.125, 0.05 };
};

// The voice's control unit: envelopes, LFO, random sources, glide, matrix and smoothers. Every
// ControlSegment::length samples its state moves on by a segment, the matrix runs once and every
// derived setting is worked out for the segment's last sample; the segment it hands on ramps from
// the previous segment's values. Its counter never restarts at block boundaries.
class VoiceControl : private VoiceControlState
{
public:
    void prepare (double newSampleRate, const VoiceParameters& voiceParameters, const VoiceParameterSource* source,
                  const ControllerValues& controllers);
    void reset() noexcept;

    // A note event. The state winds back to the event's sample first; returns whether the voice
    // was idle before it.
    bool noteOn (int note, float noteVelocity, bool legato, const ControllerValues& controllers) noexcept;
    void noteOff() noexcept;
    // The LFO starts its cycle again (a phase reset, a retrigger).
    void restartLfo() noexcept;
    bool isActive() const noexcept { return ampEnvelope.isActive(); }

    // Once per chunk, before its segments: the parameters' targets, the matrix's routes.
    void beginChunk (const ControllerValues& controllers, int currentNote) noexcept;
    bool needsSegment() const noexcept { return controlRestart || current.position >= ControlSegment::length; }
    // samplesLeftInChunk: a segment running past the chunk's end keeps its state for a note event;
    // mainDriveMode: the drive's shape, which the make-up and the band modes follow.
    const ControlSegment& beginSegment (int samplesLeftInChunk, int mainDriveMode) noexcept;
    const ControlSegment& segment() const noexcept { return current; }
    void moveOn (int count) noexcept { current.position += count; }
    // The next chunk starts a fresh segment (the voice fell silent).
    void restart() noexcept { controlRestart = true; }
    // After the chunk's segments: the voice effects take the last evaluation's settings.
    const VoiceEffectSettings& finishChunk() noexcept;

    // A silent voice's tail: the effects' settings from the smoothers, one sample on.
    VoiceEffectSettings nextTailEffectSettings() noexcept;
    // The smoothers only the chunk's start reads move on with its samples.
    void skipChunkSmoothers (int numSamples) noexcept;
    juce::SmoothedValue<float>& monoLowShare() noexcept { return smoothers[sMonoLowEnable]; }
    juce::SmoothedValue<float>& monoLowHz() noexcept { return smoothers[sMonoLowFreq]; }

    // The multiband drive's settings of each evaluation in the last segment's making that found
    // they may have moved, in order (a fresh segment evaluates twice).
    int multibandUpdates() const noexcept { return multibandUpdateCount; }
    const MultibandSettings& multibandUpdate (int index) const noexcept { return multibandSettings[(size_t) index]; }

    // The oscillators' own DCW envelopes take the DCW envelope settings: which of the two sets
    // changed since the last call (bit 0, bit 1), and the settings.
    std::uint32_t takeDcwEnvelopeChanges() noexcept
    {
        const auto changed = changedDcwEnvelopes;
        changedDcwEnvelopes = 0;
        return changed;
    }
    Envelope::Parameters dcwEnvelopeParameters (int oscillator) const noexcept { return appliedEnvelopes[oscillator == 0 ? 2u : 3u]; }
    // The second oscillator's phase offset the routes add, in degrees.
    float osc2PhaseOffsetModulation() const noexcept { return osc2PhaseOffsetMod; }

    // Every source's value and the slots' amounts, for the editor.
    void publish (LiveModulation& live) noexcept;

    VoiceControl() = default;
    VoiceControl (const VoiceControl&) = delete;
    VoiceControl& operator= (const VoiceControl&) = delete;

private:
    using Param = VoiceParameters::Param;
    using ControlValues = std::array<float, controls::numControls>;

    // The frequencies updateNoteFrequencies worked out last, before the drift and the transpositions.
    struct NoteFrequencies
    {
        float glidedNote = std::numeric_limits<float>::quiet_NaN();
        float f0 = 0.0f, f2a = 0.0f, f2b = 0.0f;
    };

    float read (Param p, float fallback = 0.0f) const noexcept { return parameters->read (p, fallback); }
    int readInt (Param p, int fallback = 0) const noexcept { return parameters->readInt (p, fallback); }
    bool readSwitch (Param p, bool fallback = false) const noexcept { return parameters->readSwitch (p, fallback); }
    float smoothed (Smoother s) const noexcept { return smoothers[(size_t) s].getCurrentValue(); }

    // A destination's value: its absolute route's (through the destination's scale) or else its
    // smoother's (or base's, when given), plus its routes' sum.
    template <typename Scale>
    float routed (ModDestination d, Smoother s, Scale&& scale, const float* base = nullptr) const noexcept
    {
        const auto& t = matrix.getTargets();
        return (t.hasAbsolute (d) ? scale (t.absolute (d)) : base != nullptr ? *base : smoothed (s)) + t.sum (d);
    }
    // What the routes add to a knob read elsewhere: an absolute route stands in for the knob.
    template <typename Scale>
    float routedOffset (ModDestination d, Smoother s, Scale&& scale) const noexcept
    {
        const auto& t = matrix.getTargets();
        return (t.hasAbsolute (d) ? scale (t.absolute (d)) - smoothed (s) : 0.0f) + t.sum (d);
    }

    void updateClampedTargets() noexcept;
    void updateSmootherTargets (const ControllerValues& controllers) noexcept;
    void jumpSmoothersToTargets() noexcept;
    static Envelope::Parameters withOffsets (Envelope::Parameters values, const float* offsets) noexcept;
    Envelope::Parameters envelopeValues (Param attack, const float* offsets) const noexcept;
    void setEnvelopeSet (int set, const Envelope::Parameters& values) noexcept;
    void updateEnvelopeParameters() noexcept;
    float nextSampleHoldValue() noexcept;
    void updateLfoRate() noexcept;
    void setTargetNote (int note) noexcept;
    void updateGlideCoefficient() noexcept;

    const ControlSegment& holdSegment() noexcept;
    std::uint32_t movedControls (const ControlValues& from) const noexcept;
    void rampControls (const ControlValues& from, int firstRamped) noexcept;
    bool controlIsSettled() const noexcept;
    bool anySmootherMoving() const noexcept;
    void advanceControl (int first, int end) noexcept;
    template <typename Count>
    void advanceBy (int first, Count count) noexcept;
    template <typename Count>
    void advancePeriodicSources (Count count) noexcept;
    float lfoReading() const noexcept;
    void readChunkSettings() noexcept;
    void evaluateControl (ControlValues& out, bool held) noexcept;
    void gatherSources() noexcept;
    void applyMatrix() noexcept;
    void updateNoteFrequencies() noexcept;
    void pitchControls (ControlValues& out, bool held) noexcept;
    void toneControls (ControlValues& out, bool held) noexcept;
    void driveAndFilterControls (ControlValues& out, bool held) noexcept;
    void multibandControls (bool held) noexcept;
    void effectControls() noexcept;
    float routedLevel (ModDestination d, Smoother s, float scale, float offset) const noexcept;
    float routedUnit (ModDestination d, Smoother s) const noexcept;
    float updateDriftRunning() noexcept;
    void rewind() noexcept;

    const VoiceParameters* parameters = nullptr;
    double sampleRate = 44100.0;
    float inverseRate = 0.0f;

    // The filter envelope's settings, smoothed; only a chunk's start reads them.
    std::array<juce::SmoothedValue<float>, 4> filterEnvelopeSmoothers;
    std::array<Envelope::Parameters, 4> appliedEnvelopes;
    std::array<bool, 4> appliedValid {};
    std::uint32_t changedDcwEnvelopes = 0;
    std::array<float, 16> envelopeOffsets {};

    // The LFO's rate and shape; its phase is part of the state.
    juce::NormalisableRange<float> lfoRateRange { 0.05f, 20.0f };
    float lastRateKnobHz = -1.0f, lfoSyncBeats = 0.5f, bpm = 120.0f;
    float lfoIncrement = 0.0f, lfoPhaseOffset = 0.0f;
    std::int32_t lfoShape = 0;
    float lfoRateOffset = 0.0f, lfoDepthOffset = 0.0f, osc2PhaseOffsetMod = 0.0f;

    float targetNote = 0.0f;
    float glideCoefficient = 1.0f;
    float velocity = 1.0f;
    float keyValue = 0.5f;
    float velocityFilterEnvScale = 1.0f, velocityDriveScale = 1.0f;

    juce::Random noteRandomGenerator { 0x51A7E11 };
    float noteRandom = 0.0f;
    float beatIncrement = 0.0f;
    bool driftRunning = false;

    ModulationMatrix matrix;
    std::array<float, numModSources> sources {};

    NoteFrequencies noteFrequencies;

    ControlSegment current;
    bool controlRestart = true, controlSaved = false, controlDirty = true;
    ControlValues controlTo {};
    VoiceControlState stateAtEvaluation;
    // Whether a smoother may still move since the last targets (false once all had arrived), and
    // whether a route reads the LFO, smooth random or beat phase; both keep settled segments cheap.
    bool smoothersMayMove = true, routesReadMovingSources = false;
    // Whether a smoother stepped since the last evaluation: while none did, an evaluation in the
    // same chunk sees the last one's inputs but for the routes and the moving sources.
    bool smoothersMovedSinceEvaluation = true;
    // All four envelopes were steady through a whole segment since anything could move them: their
    // levels and the segment's amp values hold.
    bool envelopesHeld = false;

    // Settings read once per chunk for its evaluations.
    bool hzDetune = false, followMode = false, autoMakeupOn = false, reeseLocked = false, multibandEnabled = false;
    float subOctaves = 0.0f;
    std::array<std::int32_t, 3> multibandModeChoices {};
    std::int32_t mainDriveMode = 0;        // the drive's shape at this evaluation
    std::int32_t makeupDriveMode = -1;     // the drive's shape the make-up was last worked out for
    std::int32_t multibandMainMode = -1;   // the drive's shape at the last multiband evaluation

    std::array<MultibandSettings, 2> multibandSettings;
    int multibandUpdateCount = 0;

    // The voice effects' settings of the chunk's last evaluation, handed over after the chunk.
    bool effectControlsPending = false;
    VoiceEffectSettings effectSettings;
};
} // namespace lantern::dsp
