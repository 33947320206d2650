#pragma once

#include "dsp/VoiceParameterSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class LanternAudioProcessor;

namespace lantern::dsp
{
// The one object through which the processor drives the synthesizer: it owns the parameter
// source, the voice, the master effects, the scope and the output level.
class SynthEngine
{
public:
    SynthEngine (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor);

    void bindFxParameters (juce::AudioProcessorValueTreeState& state);

    void prepare (double sampleRate, int maximumBlockSize);
    void reset();
    int getLatencySamples() const noexcept;

    void noteOn (int note, float velocity, bool legato) noexcept;
    void releaseAll() noexcept;
    int getCurrentNote() const noexcept { return currentNote; }

    void setPitchBend (int wheel) noexcept;
    void setModWheel (float value) noexcept;
    void setAftertouch (float value) noexcept;
    void setBpm (float newBpm) noexcept { bpm = newBpm; }

    float getPitchBendSemitones() const noexcept { return pitchBendSemitones; }
    float getModWheel() const noexcept { return modWheel.load(); }
    float getAftertouch() const noexcept { return aftertouch.load(); }
    float getBpm() const noexcept { return bpm; }

    void renderVoice (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    float processMasterFx (juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;

    float getOutputLevelDb() const noexcept { return outputLevelDb.load (std::memory_order_relaxed); }

    JUCE_DECLARE_NON_COPYABLE (SynthEngine)
    JUCE_DECLARE_NON_MOVEABLE (SynthEngine)

private:
    ApvtsVoiceParameterSource apvtsSource;
    LanternAudioProcessor& owner;

    // Voice controller state; moves into the voice when it lands.
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };
    float pitchBendSemitones = 0.0f;
    float bpm = 120.0f;
    int currentNote = -1;

    std::atomic<float> outputLevelDb { -120.0f };
};
} // namespace lantern::dsp
