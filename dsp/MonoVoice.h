#pragma once

#include "dsp/DspTypes.h"
#include "dsp/HalfBandDownsampler.h"
#include "dsp/ModFx.h"
#include "dsp/Modulation.h"
#include "dsp/OnePole.h"
#include "dsp/PostEq.h"
#include "dsp/VoiceParameterSource.h"
#include "dsp/voice/ControlSegment.h"
#include "dsp/voice/VoiceControl.h"
#include "dsp/voice/VoiceCore.h"
#include "dsp/voice/VoiceParameters.h"
#include "dsp/voice/VoiceSources.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace lantern::dsp
{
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

private:
    static constexpr int controlInterval = ControlSegment::length;

    ControllerValues controllerValues() const noexcept;

    void updateDiscreteSettings (bool fresh) noexcept;
    void handOverDcwEnvelopes() noexcept;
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

    VoiceParameterSource* parameterSource;
    std::array<OnePole, 2> dcBlockers;
    OnePole monoLowFilter;
    std::array<ModFx, 2> modFx;
    std::array<PostEq, 2> postEq;
    HalfBandDownsampler downsampler;

    VoiceParameters parameters;
    VoiceControl control;
    const ControlSegment& segment = control.segment();
    VoiceSources sources;
    VoiceCore core;

    int chunkLength = 0;
    std::int32_t fadeInLength = 1, fadeInRemaining = 0;

    LiveModulation liveModulation;

    // Flat settings of the last segment are already in the oscillators, drive and filter.
    bool flatControlsApplied = false;
    int runawayCount = 0;

    juce::AudioBuffer<float> workBuffer;
    std::vector<float> vcaGain, postNoiseLeft, postNoiseRight;
};
} // namespace lantern::dsp
