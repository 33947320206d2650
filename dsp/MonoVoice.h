#pragma once

#include "dsp/DriveStage.h"
#include "dsp/DspTypes.h"
#include "dsp/HalfBandDownsampler.h"
#include "dsp/ModFx.h"
#include "dsp/Modulation.h"
#include "dsp/MultibandDrive.h"
#include "dsp/NoiseGenerator.h"
#include "dsp/OnePole.h"
#include "dsp/PdOscillator.h"
#include "dsp/PostEq.h"
#include "dsp/VoiceFilter.h"
#include "dsp/VoiceParameterSource.h"
#include "dsp/voice/ControlSegment.h"
#include "dsp/voice/VoiceControl.h"
#include "dsp/voice/VoiceParameters.h"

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

// The single monophonic voice: oscillators, sub, noise, drive, filter, feedback and multiband
// drive at twice the sample rate; voice effects and the output stage at the base rate. The control
// unit (VoiceControl) hands the audio stages one ControlSegment at a time; the voice keeps note
// handling, prepare and reset, and the order the units run in.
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

    static constexpr const char* const (&parameterIds)[VoiceParameters::numParams] = VoiceParameters::ids;

    // The loudest gain the output destination's routes may set: the output parameter's maximum.
    static constexpr float maxOutputRouteDb = VoiceControl::maxOutputRouteDb;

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
    using Param = VoiceParameters::Param;
    static constexpr int controlInterval = ControlSegment::length;

    // Far beyond any level a stable patch reaches inside the voice (about +100 dB over full scale).
    static constexpr float runawayLimit = 1.0e5f;

    // The controls each hand-over reads.
    static constexpr std::uint32_t oscillatorControlBits = controls::bits ({ controls::cOsc1Hz, controls::cOsc2aHz, controls::cOsc2bHz,
                                                                          controls::cSubIncrement, controls::cDcw1, controls::cDcw2,
                                                                          controls::cMorph, controls::cSubDcw, controls::cPw1, controls::cPw2 });
    static constexpr std::uint32_t driveFilterControlBits = controls::bits ({ controls::cDriveDb, controls::cCutoff, controls::cPhaseStereo,
                                                                           controls::cResonance, controls::cPhaseMix, controls::cPhaseNotch });

    struct RoutingFade
    {
        std::int32_t remaining = 0;
        std::int32_t length = 1;
        bool running() const noexcept { return remaining > 0; }
    };

    void prepareOscillators (double rate2x, int fadeLength2x) noexcept;
    float read (Param p, float fallback = 0.0f) const noexcept { return parameters.read (p, fallback); }
    int readInt (Param p, int fallback = 0) const noexcept { return parameters.readInt (p, fallback); }
    bool readSwitch (Param p, bool fallback = false) const noexcept { return parameters.readSwitch (p, fallback); }
    ControllerValues controllerValues() const noexcept;

    void updateDiscreteSettings() noexcept;
    void applyWaveforms() noexcept;
    void requestDriveMode() noexcept;
    void requestFilterModel() noexcept;
    void applyEnvelopeAndWaveSettings() noexcept;
    void handOverDcwEnvelopes() noexcept;
    void applyMultiband (const MultibandSettings& settings) noexcept;
    void resetOscillatorPhases (float osc2PhaseCycles) noexcept;
    std::array<float, 2> tickPair (int pair, bool heard) noexcept;
    void updateSyncSources() noexcept;
    void swapDriveFilterPairs() noexcept;
    void recoverFromRunaway (float* upLeft, float* upRight, int numSamples2x) noexcept;
    void clearCrossfadePair() noexcept;
    void applyEffectSettings (const VoiceEffectSettings& settings) noexcept;

    // The chunk, in signal order: settings, the oversampled voice in control segments, the
    // voice effects and the output stage.
    void renderChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void prepareChunk() noexcept;
    void renderVoice (juce::dsp::AudioBlock<float>& chunkBlock, int numSamples) noexcept;
    void beginSegment (int samplesLeftInChunk) noexcept;
    void renderOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, bool sounding) noexcept;
    void renderMonoLowAndOutput (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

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
        const auto& c = segment.controls;
        vcaGain[k] = c[controls::cOutput][i] * segment.amp[i];
        postNoiseLeft[k] = noiseRun[0][(size_t) (3 * n)] * c[controls::cPostNoise][i];
        postNoiseRight[k] = noiseRun[1][(size_t) (3 * n)] * c[controls::cPostNoise][i];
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
        const auto level1 = segment.controls[controls::cLevel1][i], level2 = segment.controls[controls::cLevel2][i];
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
        if (index == 0 || (segment.moving & oscillatorControlBits) != 0)
            handOverOscillatorControls (index);
    }
    void applyDriveFilterControls (int index) noexcept
    {
        if (index == 0 || (segment.moving & driveFilterControlBits) != 0 || drivePositionFade.running())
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
    HalfBandDownsampler downsampler;

    VoiceParameters parameters;
    VoiceControl control;
    const ControlSegment& segment = control.segment();

    double sampleRate = 44100.0;
    int chunkLength = 0;
    std::array<float, 2> feedbackTap {}, feedbackToneState {};
    std::int32_t drivePositionCurrent = 0, drivePositionFrom = 0;
    std::int32_t subRoutingCurrent = 0, subRoutingFrom = 0;
    bool feedbackPostCurrent = false, feedbackPostFrom = false;
    RoutingFade drivePositionFade, subRoutingFade, feedbackPositionFade;
    std::int32_t fadeInLength = 1, fadeInRemaining = 0;

    LiveModulation liveModulation;

    float monoLowCutoff = -1.0f;
    float lastStageDb = 0.0f, lastResonance = 0.0f, lastPhaseMix = 0.0f, lastPhaseNotch = 0.0f, lastPhaseStereo = 0.0f;

    // Flat settings of the last segment are already in the oscillators, drive and filter.
    bool flatControlsApplied = false;
    // The drive and filter take every setting at the next hand-over, not only those that moved.
    bool driveFilterSettingsStale = true;
    // What the source stages hand on, per sample at twice the rate, for one segment.
    struct SegmentSignals
    {
        static constexpr size_t size = 2 * controlInterval;
        std::array<std::array<float, size>, 2> osc1 {}, osc2 {}, noise {}, mixed {};
        std::array<float, size> subSignal {}, sendSub {}, cleanSub {}, postShare {};
        int firstParted = 0;   // the first sample whose sides differ while they are linked
    };
    SegmentSignals segmentSignals;
    // While the two sides have had identical input since the last reset only the left one runs.
    bool sidesLinked = false;
    bool ringMode = false;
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

    // The multiband drive's settings as last handed to both bands.
    MultibandSettings appliedMultiband;
    bool runaway = false;
    int runawayCount = 0;

    juce::AudioBuffer<float> workBuffer;
    std::vector<float> vcaGain, postNoiseLeft, postNoiseRight;
};
} // namespace lantern::dsp
