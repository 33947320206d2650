#pragma once

#include "dsp/DriveStage.h"
#include "dsp/DspTypes.h"
#include "dsp/Envelope.h"
#include "dsp/HalfBandDownsampler.h"
#include "dsp/Lfo.h"
#include "dsp/ModFx.h"
#include "dsp/Modulation.h"
#include "dsp/MultibandDrive.h"
#include "dsp/NoiseGenerator.h"
#include "dsp/OnePole.h"
#include "dsp/PdOscillator.h"
#include "dsp/PostEq.h"
#include "dsp/VoiceFilter.h"
#include "dsp/VoiceParameterSource.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace lantern::dsp
{
// Sub oscillator record; the voice renders it (sine, or a phase-distortion waveform).
struct SubOscillator
{
    double sampleRate = 44100.0;
    float inverseSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    std::int32_t mode = 0;
    std::int32_t waveform = 0;
    float dcw = 0.0f;
    float gain = 1.0f;
    std::int32_t fadeLength = 1, fadeRemaining = 0;
    float oldPhase = 0.0f, oldPhaseIncrement = 0.0f;
    std::int32_t oldMode = 0, oldWaveform = 0;
    float oldDcw = 0.0f, oldGain = 1.0f;

    // The phase-distortion constants of waveform at shapeDcw, kept while neither moves.
    WaveShape shape;
    float shapeDcw = 0.0f;
};

struct EnvelopeParameterGroup
{
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* decay = nullptr;
    std::atomic<float>* sustain = nullptr;
    std::atomic<float>* release = nullptr;
};

// The single monophonic voice: oscillators, sub, noise, drive, filter, feedback and multiband
// drive at twice the sample rate; voice effects and the output stage at the base rate. Envelopes,
// LFO, random sources and the matrix form the control stage, evaluated every controlInterval
// samples; the audio stages ramp between its evaluations.
class MonoVoice
{
public:
    explicit MonoVoice (VoiceParameterSource* source);

    void prepare (double newSampleRate, int maxBlockSize);
    void reset() noexcept;
    int getLatencySamples() const noexcept;

    void noteOn (int note, float noteVelocity, bool legato) noexcept;
    void releaseAll() noexcept;
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    bool isSilent() const noexcept;
    int getChunkLength() const noexcept { return chunkLength; }
    const LiveModulation& getLiveModulation() const noexcept { return liveModulation; }
    // How many chunks the runaway guard has silenced: a bounded loop never trips it.
    int getRunawayCount() const noexcept { return runawayCount; }

    // Controller values. The wheel and pressure are written by the engine with an atomic exchange.
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };
    float pitchBendSemitones = 0.0f;
    float bpm = 0.0f;
    std::int32_t currentNote = -1;
    // Macro values 0..1, handed over by the engine once per block.
    std::array<float, 4> macroValues {};

    MonoVoice (const MonoVoice&) = delete;
    MonoVoice& operator= (const MonoVoice&) = delete;

    // Parameter pointers resolved in prepare, in binding order.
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
        postEqEnable, postEqTilt, postEqNotchHz, postEqNotchDepth,
        numParams
    };

    static const char* const parameterIds[numParams];

    // The loudest gain the output destination's routes may set: the output parameter's maximum.
    static constexpr float maxOutputRouteDb = 6.0f;

    // The feedback tap passes unchanged up to the knee, +36 dB over full scale: the factory
    // programs give it at most about 3, the heavy patch with its stages toggled about 54. Beyond
    // the knee it approaches the ceiling, so that no make-up can grow the loop without bound.
    static constexpr float tapKnee = 64.0f;
    static constexpr float tapCeiling = 128.0f;

    // Slope 1 at the knee, then a rational curve towards the ceiling: the knee plus w·u/(u + w),
    // u the distance over the knee and w the ceiling's. Within the knee the clamp returns the tap
    // itself, bit for bit.
    static float boundTap (float tap) noexcept
    {
        constexpr auto width = tapCeiling - tapKnee;
        const auto over = std::max (std::abs (tap) - tapKnee, 0.0f);
        const auto limit = tapKnee + over * width / (over + width);
        return std::clamp (tap, -limit, limit);
    }

private:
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
        sFilterAttack, sFilterDecay, sFilterSustain, sFilterRelease,
        numLinearSmoothers
    };

    enum MultiplicativeSmoother { mCutoff, mLowCross, mHighCross, mNotchHz, numMultiplicativeSmoothers };

    static constexpr int controlInterval = 4;

    // Far beyond any level a stable patch reaches inside the voice (about +100 dB over full scale).
    static constexpr float runawayLimit = 1.0e5f;

    // The settings the audio stages read per sample, ramped across a control segment.
    enum Control
    {
        cOsc1Hz, cOsc2aHz, cOsc2bHz, cSubIncrement, cDcw1, cDcw2, cMorph, cSubDcw, cPw1, cPw2,
        cLevel1, cLevel2, cLevelSub, cPreNoise, cPostNoise, cDriveDb, cMakeup, cDriveMix, cFilterShare,
        cCutoff, cPhaseStereo, cResonance, cPhaseMix, cPhaseNotch, cSubSend, cFeedbackGain, cTone, cOutput,
        numControls
    };
    using ControlValues = std::array<float, numControls>;
    static_assert (numControls <= 32, "one bit per control");

    // The controls each hand-over reads.
    static constexpr std::uint32_t oscillatorControlBits = 1u << cOsc1Hz | 1u << cOsc2aHz | 1u << cOsc2bHz | 1u << cSubIncrement
                                                         | 1u << cDcw1 | 1u << cDcw2 | 1u << cMorph | 1u << cSubDcw | 1u << cPw1 | 1u << cPw2;
    static constexpr std::uint32_t driveFilterControlBits = 1u << cDriveDb | 1u << cCutoff | 1u << cPhaseStereo | 1u << cResonance
                                                          | 1u << cPhaseMix | 1u << cPhaseNotch;

    static constexpr bool rampsGeometrically (Control c) noexcept
    {
        return c == cOsc1Hz || c == cOsc2aHz || c == cOsc2bHz || c == cSubIncrement || c == cCutoff || c == cMakeup
            || c == cLevel1 || c == cLevel2 || c == cLevelSub || c == cPreNoise || c == cPostNoise || c == cOutput;
    }

    // The LFO and the beat as a segment's last sample sees them. Their sines are worked out only
    // when something reads them: a route, or the editor once per chunk.
    struct PeriodicReading
    {
        float lfoPhase = 0.0f, lfoPhaseOffset = 0.0f, lfoSampleHold = 0.0f, beatPhase = 0.0f;
        std::int32_t lfoShape = 0;
        float lfoValue = 0.0f, beatValue = 0.0f;
        bool lfoStale = false, beatStale = false;
    };

    // What the control stage moves on between evaluations, kept at each evaluation so that a note
    // event inside a segment can wind it back to the event's sample.
    struct ControlState
    {
        std::array<juce::SmoothedValue<float>, 49> smoothers;
        std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>, 4> multiplicativeSmoothers;
        Envelope amp, filter, dcw1, dcw2;
        PeriodicReading reading;
        float glidedNote, lfoPhase, lfoSampleHold, smoothRandom, smoothRandomTarget, driftValue, driftTarget, beatPhase;
        std::int32_t smoothRandomCountdown, driftCountdown;
        juce::Random lfoRandom, smoothRandomGenerator, driftRandom;
    };

    struct RoutingFade
    {
        std::int32_t remaining = 0;
        std::int32_t length = 1;
        bool running() const noexcept { return remaining > 0; }
    };

    struct EnvelopeValues
    {
        float attack, decay, sustain, release;
    };

    void prepareOscillators (double rate2x, int fadeLength2x) noexcept;
    void prepareRandomSources (double newSampleRate) noexcept;
    void bindParameters();
    void bindModulationParameters();
    void bindEnvelopeParameters (EnvelopeParameterGroup& group, const juce::String& prefix);
    void bindLfoParameters();

    float read (Param p, float fallback = 0.0f) const noexcept
    {
        const auto* value = parameters[(size_t) p];
        return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
    }
    int readInt (Param p, int fallback = 0) const noexcept { return (int) read (p, (float) fallback); }
    bool readSwitch (Param p, bool fallback = false) const noexcept { return read (p, fallback ? 1.0f : 0.0f) > 0.5f; }
    bool isFollow() const noexcept { return read (oscRelation) >= 1.5f; }

    void updateSmootherTargets() noexcept;
    void jumpSmoothersToTargets() noexcept;
    void updateDiscreteSettings() noexcept;
    void applyWaveforms() noexcept;
    void requestDriveMode() noexcept;
    void requestFilterModel() noexcept;
    void applyEnvelopeAndWaveSettings() noexcept;
    EnvelopeValues envelopeValues (const EnvelopeParameterGroup& group, const float* offsets, EnvelopeValues fallback) const noexcept;
    EnvelopeValues filterEnvelopeValues() const noexcept;
    void setEnvelopeSet (int set, const EnvelopeValues& values) noexcept;
    void updateEnvelopeParameters() noexcept;
    void updateLfoRate (float rateHz, float rateKnobHz, float phaseDegrees) noexcept;
    void updateGlideCoefficient() noexcept;
    void refreshModulationSlots() noexcept;
    void compactModulationRoutes() noexcept;
    void resetOscillatorPhases (float osc2PhaseCycles) noexcept;
    std::array<float, 2> tickPair (int pair, bool heard) noexcept;
    void updateSyncSources() noexcept;
    float nextSampleHoldValue() noexcept;
    void runMatrix (const std::array<float, numModSources>& sources) noexcept;
    void swapDriveFilterPairs() noexcept;
    void recoverFromRunaway (float* upLeft, float* upRight, int numSamples2x) noexcept;
    void clearCrossfadePair() noexcept;
    void applyEffectSettings (bool modFxOn, int modFxModeValue, float rate, float depth, float feedback, float mix,
                              bool eqOn, float tilt, float notchHz, float notchDepth) noexcept;

    // The chunk, in signal order: settings, the oversampled voice in control segments, the
    // voice effects and the output stage.
    void renderChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void prepareChunk() noexcept;
    void renderVoice (juce::dsp::AudioBlock<float>& chunkBlock, int numSamples) noexcept;
    void renderOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, bool sounding) noexcept;
    void renderMonoLowAndOutput (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // Control stage: every controlInterval samples the modulation state moves on by a segment, the
    // matrix runs once and every derived setting is worked out for the segment's last sample; the
    // audio stages ramp linearly from the previous segment's values.
    void runControl (int samplesLeftInChunk) noexcept;
    void rampControls (const ControlValues& from, int firstRamped) noexcept;
    bool controlIsSettled() noexcept;
    bool routesReadSourcesThatMove() const noexcept;
    bool anySmootherMoving() const noexcept;
    void advanceControl (int first, int end, bool settled = false) noexcept;
    void advancePeriodicSources (int first, int end) noexcept;
    float lfoReading() noexcept;
    float beatReading() noexcept;
    void readChunkSettings() noexcept;
    void evaluateControl (ControlValues& out, bool held) noexcept;
    void gatherSources (bool everySource = true) noexcept;
    void applyMatrix() noexcept;
    void pitchControls (ControlValues& out, bool held) noexcept;
    void toneControls (ControlValues& out, bool held) noexcept;
    void driveAndFilterControls (ControlValues& out, bool held) noexcept;
    void multibandControls (bool held) noexcept;
    void effectControls() noexcept;
    float routedLevel (ModDestination d, Smoother s, float scale, float offset) const noexcept;
    float routedUnit (ModDestination d, Smoother s) const noexcept;
    float updateDriftRunning() noexcept;
    void rewindControl() noexcept;
    void exchangeControlState (bool save) noexcept;

    // Audio stages over a segment's samples.
    void renderSegment (float* upLeft, float* upRight, int chunkOffset, int count) noexcept;
    void renderSources (int chunkOffset, int count, bool applyControls) noexcept;
    // Each base sample's three noise samples per side: one after the VCA, two before the drive.
    using NoiseRuns = std::array<std::array<float, 3 * controlInterval>, 2>;
    bool sourcesRunAlone() const noexcept;
    void renderSteadySources (int chunkOffset, int count, const NoiseRuns& noiseRun) noexcept;
    // Base sample n of the segment (i in the segment's controls, k in the chunk): its output gain,
    // its noise after the filter, and its two samples of noise into the filter.
    LANTERN_FORCE_INLINE void takeGainAndNoise (size_t k, size_t i, int n, const NoiseRuns& noiseRun) noexcept
    {
        const auto& c = segmentControls;
        vcaGain[k] = c[cOutput][i] * segmentAmp[i];
        postNoiseLeft[k] = noiseRun[0][(size_t) (3 * n)] * c[cPostNoise][i];
        postNoiseRight[k] = noiseRun[1][(size_t) (3 * n)] * c[cPostNoise][i];
        for (size_t side = 0; side < 2; ++side)
        {
            segmentSignals.noise[side][(size_t) (2 * n)] = noiseRun[side][(size_t) (3 * n + 1)];
            segmentSignals.noise[side][(size_t) (2 * n + 1)] = noiseRun[side][(size_t) (3 * n + 2)];
        }
    }

    // Whether each oscillator pair can be heard at control point i: an oscillator at level 0, or
    // ring-modulated by a silent one, only moves on.
    std::array<bool, 2> heardPairs (size_t i) const noexcept
    {
        const auto level1 = segmentControls[cLevel1][i], level2 = segmentControls[cLevel2][i];
        return { level1 != 0.0f && (! ringMode || level2 != 0.0f), level2 != 0.0f && (! ringMode || level1 != 0.0f) };
    }
    bool sourcesRunApart (int count) const noexcept;
    void renderMovingSources (int chunkOffset, int count, const NoiseRuns& noiseRun) noexcept;
    // The sub's increment and DCW amount at each of the segment's count base samples.
    void renderMovingSub (int count, const float* subIncrement, const float* subDcw) noexcept;
    // flat: the settings hold through the segment.
    void mixSources (int count, bool flat) noexcept;
    template <bool flat>
    void mixSourcesWithoutFades (int count) noexcept;
    void renderCore (float* upLeft, float* upRight, int count, bool applyControls) noexcept;
    // Within a segment flat ramps repeat what its first sample handed over; a drive-position fade
    // hands the drive and filter settings to its crossfade pair on every sample.
    void applyOscillatorControls (size_t index) noexcept
    {
        if (index == 0 || (movingControls & oscillatorControlBits) != 0)
            handOverOscillatorControls (index);
    }
    void applyDriveFilterControls (int index) noexcept
    {
        if (index == 0 || (movingControls & driveFilterControlBits) != 0 || drivePositionFade.running())
            handOverDriveFilterControls (index);
    }
    void handOverOscillatorControls (size_t index) noexcept;
    void handOverDriveFilterControls (int index) noexcept;
    void handOverEveryDriveFilterControl (int index) noexcept;
    void partSides() noexcept;
    // The feedback tap follows the output y through its tone filter. The loop's gain is above 1
    // wherever the make-up outweighs the feedback's 0.35 (the drive shapes pass large signals at
    // up to 0.9 of their input), so beyond the knee the tap bends (boundTap): such a loop settles
    // at a level instead of growing.
    LANTERN_FORCE_INLINE void followTap (float& toneState, float& tap, float y, float tone) noexcept
    {
        toneState += (y - toneState) * tone;
        tap = toneState;
        if (! (std::abs (tap) <= tapKnee))
            tap = toneState = settleTap (tap);
    }

    // A tap beyond the knee, bent (boundTap); one that is no longer finite (or beyond the runaway
    // limit, which the bent loop never reaches) starts again from silence.
    float settleTap (float tap) noexcept
    {
        if (std::abs (tap) <= runawayLimit)
            return boundTap (tap);
        runaway = true;
        return 0.0f;
    }
    float processSide (size_t side, float x, int index, float postShare, bool positionFading, float positionTheta) noexcept;
    float crossfadeDrivePosition (size_t side, float x, size_t index, float positionTheta) noexcept;
    void renderBothSides (float (&x)[2], size_t index, float postShare) noexcept;
    int renderBothSidesInLanes (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept;
    template <size_t numSides, bool fedBack>
    void renderCoreSamples (float* upLeft, float* upRight, int from, int to, bool applyControls) noexcept;
    template <size_t numSides>
    void driveAndFilterRuns (size_t firstSide, float* const* samples, int count, const float* makeup, const float* driveShare,
                             const float* filterShare) noexcept;
    void renderCoreStages (size_t side, float* out, int from, int to) noexcept;
    template <bool keepsZeroTerm>
    bool renderStagesThroughOpenDrive (size_t side, float* out, int from, int to) noexcept;
    void renderLinkedInPairs (float* upLeft, int from, int to) noexcept;
    void renderBothSidesInPairs (float* upLeft, float* upRight, int from, int to) noexcept;
    template <int fixedCount>
    void renderBothSidesRun (float* upLeft, float* upRight, int from, int to) noexcept;
    void renderMultiband (float* upLeft, float* upRight, int numSamples2x, bool startedLinked) noexcept;
    void flushMultiband() noexcept;
    float feedBack (size_t side, float y, size_t index, float postShare) noexcept;

    VoiceParameterSource* parameterSource;
    const float* gains;

    std::array<PdOscillator, 4> oscillators;
    // A left/right pair stays linked while both instances have seen identical input since the last
    // reset; a linked pair is computed once, and only its left oscillator's state moves on until
    // the right one takes it over when the pair parts.
    std::array<bool, 2> oscillatorPairLinked { true, true };
    SubOscillator subOscillator;   // centred: both sides hear the same sub
    std::array<OnePole, 2> dcBlockers2x;
    std::array<OnePole, 2> dcBlockers;
    OnePole monoLowFilter;
    std::array<DriveStage, 2> driveStages;
    std::array<VoiceFilter, 2> filters;
    std::array<NoiseGenerator, 2> noise;
    std::array<MultibandDrive, 2> multiband;
    // Parted samples at twice the rate that the multiband drive has yet to run over, [from, to) of
    // the chunk, and the clean sub that joins them after it: while its settings hold, one run over
    // many segments costs less than a run per segment.
    int multibandFrom = 0, multibandTo = 0;
    std::vector<float> pendingCleanSub;
    std::array<ModFx, 2> modFx;
    std::array<PostEq, 2> postEq;
    std::array<DriveStage, 2> crossfadeDriveStages;
    std::array<VoiceFilter, 2> crossfadeFilters;
    std::array<VoiceFilter::Coefficients, 2> filterCoefficients;   // left, right: shared by both pairs
    Envelope ampEnvelope, filterEnvelope, dcwEnvelope1, dcwEnvelope2;
    Lfo lfo;
    juce::Random lfoRandom { 0xC0FFEE };
    HalfBandDownsampler downsampler;

    std::array<juce::SmoothedValue<float>, numLinearSmoothers> smoothers;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>, numMultiplicativeSmoothers> multiplicativeSmoothers;
    std::array<std::atomic<float>*, numParams> parameters {};

    double sampleRate = 44100.0;
    int chunkLength = 0;
    float glidedNote = 0.0f, targetNote = 0.0f;
    float glideCoefficient = 1.0f;
    float velocity = 1.0f;
    float keyValue = 0.5f;
    float velocityFilterEnvScale = 1.0f, velocityDriveScale = 1.0f;

    juce::Random driftRandom { 0x5A0D1234 };
    float driftValue = 0.0f, driftTarget = 0.0f, driftCoefficient = 0.0f;
    std::int32_t driftCountdown = 0, driftPeriod = 1;
    juce::Random noteRandomGenerator { 0x51A7E11 };
    juce::Random smoothRandomGenerator { 0x5A771CE };
    float noteRandom = 0.0f, smoothRandom = 0.0f, smoothRandomTarget = 0.0f;
    float smoothRandomCoefficient = 0.0f;
    std::int32_t smoothRandomCountdown = 0, smoothRandomPeriod = 1;
    float beatPhase = 0.0f;

    std::array<float, 2> feedbackTap {}, feedbackToneState {};
    std::int32_t drivePositionCurrent = 0, drivePositionFrom = 0;
    std::int32_t subRoutingCurrent = 0, subRoutingFrom = 0;
    bool feedbackPostCurrent = false, feedbackPostFrom = false;
    RoutingFade drivePositionFade, subRoutingFade, feedbackPositionFade;
    std::int32_t fadeInLength = 1, fadeInRemaining = 0;

    std::array<ModulationSlot, 8> matrixSlots {};
    std::array<ModulationSlotBinding, 8> matrixSlotBindings {};
    struct MacroSlotBinding
    {
        std::array<std::atomic<float>*, 8> destinations {};
        std::array<std::atomic<float>*, 8> depths {};
    };
    std::array<MacroSlotBinding, 4> macroSlotBindings {};
    std::array<ModulationSlot, 4> macroSlots {};
    // The routes of the slots above that can act (source, destination and depth not 0), compacted
    // once per chunk so the per-sample matrix touches only those; macro slots carry slot -1.
    struct ActiveRoute
    {
        std::int32_t destination;
        float depth;                            // negated for a down slot
        std::int32_t sumIndex, absoluteIndex;   // the entries the route can write, -1 for none
        float scale;                            // the destination's units per unit of amount
    };
    struct ActiveSlot
    {
        std::int32_t slot, source, mode, curve, firstRoute, routeCount;
        bool bipolar;                           // its source swings -1..1
    };
    std::array<ActiveRoute, 96> activeRoutes {};
    std::array<ActiveSlot, 12> activeSlots {};
    int activeSlotCount = 0;
    // One bit per destination (and sum entry) a route can write this chunk, follow copies included.
    std::uint64_t routedDestinations = 0;
    // The sum and absolute entries the routes write, cleared before every run of the matrix.
    std::array<std::int32_t, 96> writtenSums {}, writtenAbsolutes {};
    int writtenSumCount = 0, writtenAbsoluteCount = 0;
    static_assert (numModDestinations <= 64, "one bit per destination");
    bool routed (ModDestination d) const noexcept { return (routedDestinations >> toInt (d) & 1u) != 0; }
    ModulationTargets targets;
    std::array<float, 8> slotAmounts {};

    std::atomic<float>* lfoShapeValue = nullptr;
    std::atomic<float>* lfoSyncValue = nullptr;
    juce::NormalisableRange<float> lfoRateRange { 0.05f, 20.0f };
    float lastRateKnobHz = -1.0f;
    float lfoRateOffset = 0.0f, lfoDepthOffset = 0.0f, osc2PhaseOffsetMod = 0.0f;
    std::array<float, 16> envelopeOffsets {};

    LiveModulation liveModulation;

    EnvelopeParameterGroup ampParameters, filterParameters, osc1DcwParameters, osc2DcwParameters;
    std::array<EnvelopeValues, 4> appliedEnvelopes;
    std::array<bool, 4> appliedValid {};

    float monoLowCutoff = -1.0f;
    float lastStageDb = 0.0f, lastResonance = 0.0f, lastPhaseMix = 0.0f, lastPhaseNotch = 0.0f, lastPhaseStereo = 0.0f;

    // Remembers the last argument and result of a costly per-sample function that mostly sees the
    // same argument (settled glides, static detune, tone).
    struct Memo
    {
        float argument = std::numeric_limits<float>::quiet_NaN();
        float result = 0.0f;

        template <typename Function>
        float operator() (float x, Function&& function) noexcept
        {
            if (! (x == argument))
            {
                argument = x;
                result = function (x);
            }
            return result;
        }
    };

    // The frequencies pitchControls worked out last, before the drift and the transpositions.
    struct NoteFrequencies
    {
        float glidedNote = std::numeric_limits<float>::quiet_NaN();
        float f0 = 0.0f, f2a = 0.0f, f2b = 0.0f;
    };
    NoteFrequencies noteFrequencies;

    Memo noteRatioMemo, bendRatioMemo, detuneRatioMemo, mirrorRatioMemo, subRatioMemo, toneMemo, makeupMemo;

    // Control segments: the position in the current one, the ramped settings and the amp
    // envelope per sample, the state at its evaluation.
    int segmentPosition = controlInterval;
    bool controlRestart = true, controlSaved = false, controlDirty = true, rampsFlat = false;
    ControlValues controlTo {};
    std::array<std::array<float, controlInterval>, numControls> segmentControls {};
    std::array<float, controlInterval> segmentAmp {};
    // One bit per control whose ramp moves in the current segment.
    std::uint32_t movingControls = ~std::uint32_t { 0 };
    ControlState controlAtEvaluation;
    // Flat settings of the last segment are already in the oscillators, drive and filter.
    bool flatControlsApplied = false;
    // The drive and filter take every setting at the next hand-over, not only those that moved.
    bool driveFilterSettingsStale = true;
    // Whether a smoother may still move since the last targets (false once all had arrived), and
    // whether a route reads the LFO, smooth random or beat phase; both keep settled segments cheap.
    bool smoothersMayMove = true, routesReadMovingSources = false;
    // Whether a smoother stepped since the last evaluation: while none did, an evaluation in the
    // same chunk sees the last one's inputs but for the routes and the moving sources.
    bool smoothersMovedSinceEvaluation = true;

    // What the source stages hand on, per sample at twice the rate, for one segment.
    struct SegmentSignals
    {
        static constexpr size_t size = 2 * controlInterval;
        std::array<std::array<float, size>, 2> osc1 {}, osc2 {}, noise {}, mixed {};
        std::array<float, size> subSignal {}, sendSub {}, cleanSub {}, postShare {};
        int firstParted = 0;   // the first sample whose sides differ while they are linked
    };
    SegmentSignals segmentSignals;
    std::array<float, numModSources> sources {};
    PeriodicReading periodicReading;
    float beatIncrement = 0.0f;
    // Whether a route reads the LFO or the beat (their sines are needed at every evaluation then).
    bool routesReadLfo = false, routesReadBeat = false;
    // Settled segments have stepped the steady envelopes once since anything could move them, and
    // segmentAmp holds the amp envelope's level throughout.
    bool envelopesHeld = false;
    bool driftRunning = false;
    // While the two sides have had identical input since the last reset only the left one runs.
    bool sidesLinked = false;
    bool ringMode = false, followMode = false, autoMakeupOn = false, hzDetune = false;
    float lastCutoff = -1.0f;
    // The coefficient sets' cutoff parts for the segment's clamped cutoffs, worked out together when
    // the cutoff ramp is made, at the given rate; a hand-over of a cutoff found here copies its part.
    struct SegmentCutoffs
    {
        std::array<float, controlInterval> hz;
        VoiceFilter::Coefficients::CutoffPart parts[controlInterval];
        double rate = 0.0;
    };
    SegmentCutoffs segmentCutoffs {};
    void workOutSegmentCutoffs() noexcept;
    void handOverCutoff (float cutoff, size_t index) noexcept;
    void handCutoffTo (VoiceFilter::Coefficients& set, float cutoff, size_t index) noexcept
    {
        if (cutoff == segmentCutoffs.hz[index] && set.getSampleRate() == segmentCutoffs.rate)
            set.setCutoff (segmentCutoffs.parts[index]);
        else
            set.setCutoff (cutoff);
    }

    // Settings read once per chunk for its evaluations.
    bool reeseLocked = false, multibandEnabled = false;
    float subOctaves = 0.0f, inverseRate = 0.0f, inverseRate2x = 0.0f;
    std::array<std::int32_t, 3> multibandModeChoices {};

    // The multiband drive's settings as last handed to both bands.
    struct MultibandSettings
    {
        float mix = std::numeric_limits<float>::quiet_NaN(), lowCross = 0.0f, highCross = 0.0f;
        std::array<float, 3> drives {};
        std::array<std::int32_t, 3> modes {};

        bool operator== (const MultibandSettings& o) const noexcept
        {
            return mix == o.mix && lowCross == o.lowCross && highCross == o.highCross && drives == o.drives && modes == o.modes;
        }
    };
    MultibandSettings appliedMultiband;
    std::int32_t multibandMainMode = -1;   // the main drive's shape at the last evaluation
    std::int32_t makeupDriveMode = -1;     // the main drive's shape the make-up was last worked out for

    // The voice effects' settings of the chunk's last evaluation, handed over after the chunk.
    bool effectControlsPending = false;
    bool modFxOn = false, eqOn = false;
    int modFxModeValue = 0;
    float fxRate = 0.0f, fxDepth = 0.0f, fxFeedback = 0.0f, fxMix = 0.0f, eqTilt = 0.0f, eqNotch = 800.0f, eqNotchDepth = 0.0f;
    bool runaway = false;
    int runawayCount = 0;

    juce::AudioBuffer<float> workBuffer;
    std::vector<float> vcaGain, postNoiseLeft, postNoiseRight;
};
} // namespace lantern::dsp
