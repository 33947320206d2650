#pragma once

#include "dsp/DspTypes.h"
#include "dsp/HalfBandDownsampler.h"
#include "dsp/ModFx.h"
#include "dsp/Modulation.h"
#include "dsp/NoiseGenerator.h"
#include "dsp/OnePole.h"
#include "dsp/PdOscillator.h"
#include "dsp/PostEq.h"
#include "dsp/VoiceParameterSource.h"
#include "dsp/voice/ControlSegment.h"
#include "dsp/voice/RoutingFade.h"
#include "dsp/voice/SegmentSignals.h"
#include "dsp/voice/VoiceControl.h"
#include "dsp/voice/VoiceCore.h"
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
    // The core's strategies in use (VoiceCore::Strategy): all of them, or fewer to test them.
    void setCoreStrategies (std::uint32_t mask) noexcept { core.setStrategies (mask); }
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

private:
    using Param = VoiceParameters::Param;
    static constexpr int controlInterval = ControlSegment::length;

    // The controls each hand-over reads.
    static constexpr std::uint32_t oscillatorControlBits = controls::bits ({ controls::cOsc1Hz, controls::cOsc2aHz, controls::cOsc2bHz,
                                                                          controls::cSubIncrement, controls::cDcw1, controls::cDcw2,
                                                                          controls::cMorph, controls::cSubDcw, controls::cPw1, controls::cPw2 });

    void prepareOscillators (double rate2x, int fadeLength2x) noexcept;
    float read (Param p, float fallback = 0.0f) const noexcept { return parameters.read (p, fallback); }
    int readInt (Param p, int fallback = 0) const noexcept { return parameters.readInt (p, fallback); }
    bool readSwitch (Param p, bool fallback = false) const noexcept { return parameters.readSwitch (p, fallback); }
    ControllerValues controllerValues() const noexcept;

    void updateDiscreteSettings() noexcept;
    void applyWaveforms() noexcept;
    void applyEnvelopeAndWaveSettings() noexcept;
    void handOverDcwEnvelopes() noexcept;
    void resetOscillatorPhases (float osc2PhaseCycles) noexcept;
    std::array<float, 2> tickPair (int pair, bool heard) noexcept;
    void updateSyncSources() noexcept;
    void recoverFromRunaway (float* upLeft, float* upRight, int numSamples2x) noexcept;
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
    // Within a segment flat ramps repeat what its first sample handed over.
    void applyOscillatorControls (size_t index) noexcept
    {
        if (index == 0 || (segment.moving & oscillatorControlBits) != 0)
            handOverOscillatorControls (index);
    }
    void handOverOscillatorControls (size_t index) noexcept;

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
    std::array<NoiseGenerator, 2> noise;
    std::array<ModFx, 2> modFx;
    std::array<PostEq, 2> postEq;
    HalfBandDownsampler downsampler;

    VoiceParameters parameters;
    VoiceControl control;
    const ControlSegment& segment = control.segment();
    VoiceCore core;

    double sampleRate = 44100.0;
    int chunkLength = 0;
    std::int32_t subRoutingCurrent = 0, subRoutingFrom = 0;
    bool feedbackPostCurrent = false, feedbackPostFrom = false;
    RoutingFade subRoutingFade, feedbackPositionFade;
    std::int32_t fadeInLength = 1, fadeInRemaining = 0;

    LiveModulation liveModulation;

    float monoLowCutoff = -1.0f;

    // Flat settings of the last segment are already in the oscillators, drive and filter.
    bool flatControlsApplied = false;
    SegmentSignals segmentSignals;
    // While the two sides have had identical input since the last reset only the left one runs.
    bool sidesLinked = false;
    bool ringMode = false;
    int runawayCount = 0;

    juce::AudioBuffer<float> workBuffer;
    std::vector<float> vcaGain, postNoiseLeft, postNoiseRight;
};
} // namespace lantern::dsp
