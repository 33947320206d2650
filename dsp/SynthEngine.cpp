/*
 * Sets up and clears the voice, master effects, scope and output meter, turns the pitch wheel into
 * semitones, and runs the master effects over each block: parameters first, then processing, the
 * scope push and the level measurement.
 */
#include "dsp/SynthEngine.h"

#include <cmath>

namespace lantern::dsp
{
namespace
{
constexpr float levelFloorDb = -120.0f;
constexpr float levelReleaseDbPerSecond = 24.0f;
} // namespace

SynthEngine::SynthEngine (juce::AudioProcessorValueTreeState& state)
    : apvtsSource (state), voice (&apvtsSource)
{
}

void SynthEngine::prepare (double sampleRate, int maximumBlockSize)
{
    voice.prepare (sampleRate, maximumBlockSize);
    masterFx.prepare (sampleRate);
    scope.reset();
    outputLevelDb.store (levelFloorDb, std::memory_order_relaxed);
}

void SynthEngine::reset()
{
    voice.reset();
    masterFx.reset();
    scope.reset();
    outputLevelDb.store (levelFloorDb, std::memory_order_relaxed);
}

void SynthEngine::setPitchBend (int wheel) noexcept
{
    const auto clamped = (float) juce::jlimit (0, 16383, wheel);
    // The centre, 8192, gives 0 and the span is ±2 semitones, so 0 gives -2 and 16383 about
    // +1.9998.
    voice.pitchBendSemitones = (clamped - 8192.0f) * (1.0f / 8192.0f) * 2.0f;
}

float SynthEngine::processMasterFx (juce::AudioBuffer<float>& buffer, double sampleRate) noexcept
{
    masterFx.updateParameters();
    masterFx.process (buffer);
    scope.push (buffer);

    const auto numSamples = buffer.getNumSamples();
    const auto peak = buffer.getMagnitude (0, numSamples);

    const auto blockLevel = peak > 0.0f ? std::max (levelFloorDb, 20.0f * std::log10 (peak)) : levelFloorDb;
    // The meter holds the block peak or falls 24 dB per second: 512 samples at 48 kHz lower it by
    // at most 0.256 dB; a rate that is not positive falls 1 dB per block.
    const auto release = sampleRate > 0.0 ? (float) (levelReleaseDbPerSecond * numSamples / sampleRate) : 1.0f;
    const auto level = std::max (levelFloorDb,
                                 std::max (outputLevelDb.load (std::memory_order_relaxed) - release, blockLevel));
    outputLevelDb.store (level, std::memory_order_relaxed);
    return level;
}
} // namespace lantern::dsp
