#pragma once

#include "dsp/MasterFxChain.h"
#include "dsp/MonoVoice.h"
#include "dsp/ScopeRingBuffer.h"
#include "dsp/VoiceParameterSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace lantern::dsp
{
// The one object through which the processor drives the synthesizer: it owns the parameter
// source, the voice, the master effects, the scope and the output level.
class SynthEngine
{
public:
    explicit SynthEngine (juce::AudioProcessorValueTreeState& state);

    void bindFxParameters (juce::AudioProcessorValueTreeState& state) { masterFx.bindParameters (state); }

    void prepare (double sampleRate, int maximumBlockSize);
    void reset();
    int getLatencySamples() const noexcept { return voice.getLatencySamples(); }

    void noteOn (int note, float velocity, bool legato) noexcept { voice.noteOn (note, velocity, legato); }
    void releaseAll() noexcept { voice.releaseAll(); }
    int getCurrentNote() const noexcept { return voice.currentNote; }

    void setPitchBend (int wheel) noexcept;
    void setModWheel (float value) noexcept { voice.modWheel.exchange (juce::jlimit (0.0f, 1.0f, value)); }
    void setAftertouch (float value) noexcept { voice.aftertouch.exchange (juce::jlimit (0.0f, 1.0f, value)); }
    void setBpm (float newBpm) noexcept { voice.bpm = newBpm; }
    // Once per block, before the voice renders: the macro values its matrix reads.
    void setMacroValues (const std::array<float, 4>& values) noexcept { voice.macroValues = values; }

    float getPitchBendSemitones() const noexcept { return voice.pitchBendSemitones; }
    float getModWheel() const noexcept { return voice.modWheel.load (std::memory_order_relaxed); }
    float getAftertouch() const noexcept { return voice.aftertouch.load (std::memory_order_relaxed); }
    float getBpm() const noexcept { return voice.bpm; }

    void renderVoice (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
    {
        voice.render (buffer, startSample, numSamples);
    }
    float processMasterFx (juce::AudioBuffer<float>& buffer, double sampleRate) noexcept;

    // Polled by the editor; a relaxed atomic so the cross-thread read is well defined.
    float getOutputLevelDb() const noexcept { return outputLevelDb.load (std::memory_order_relaxed); }
    const LiveModulation& getLiveModulation() const noexcept { return voice.getLiveModulation(); }

    ScopeRingBuffer& getScope() noexcept { return scope; }
    MonoVoice& getVoice() noexcept { return voice; }

    JUCE_DECLARE_NON_COPYABLE (SynthEngine)
    JUCE_DECLARE_NON_MOVEABLE (SynthEngine)

private:
    ApvtsVoiceParameterSource apvtsSource;
    MonoVoice voice;
    MasterFxChain masterFx;
    ScopeRingBuffer scope;
    std::atomic<float> outputLevelDb { -120.0f };
};
} // namespace lantern::dsp
